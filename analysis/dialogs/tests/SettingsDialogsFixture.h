#pragma once
// Test-side helpers of the settings, language, manuals, About and Database
// manager dialogs: a program folder of its own with the tests and language
// databases built from their SQL (the language database gets German texts,
// longer than the English ones, for the screenshots), scripted modal
// dialogs, common dialogs, message boxes and shell. Screenshots through
// dialogtest::DialogScreenshot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/db/Database.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"

class CDialog;
class CWnd;

namespace dialogstest {

// The language numbers used by the tests.
inline constexpr DWORD kEnglish = 1;
inline constexpr DWORD kGerman = 3;
inline constexpr DWORD kJapanese = 5;

class DialogFixture : public ::testing::Test {
protected:
    DialogFixture();
    ~DialogFixture() override;

    // Opens the language database of the program folder in the given language.
    void OpenLanguages(DWORD language);
    // Opens the tests database of the program folder, with a second plain
    // connection on the same file for the fixture rows and the checks.
    void OpenTestsDb();
    long long Int(const std::string& sql, const std::vector<CDBVariant>& params = {});
    std::vector<std::vector<CDBVariant>> Query(const std::string& sql,
                                               const std::vector<CDBVariant>& params = {});
    int Exec(const std::string& sql, const std::vector<CDBVariant>& params = {});

    // The next modal dialog runs this script.
    void Script(std::function<void(CDialog&)> script);
    std::vector<std::string> BoxTexts() const;

    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard{boxes};
    platform::RecordingShell shell;
    platform::ScopedShell shellGuard{shell};
    platform::ui::ScriptedModalDialogs modal;
    platform::ui::ScriptedCommonDialogs common;
    trelvo::CQirGestioneLingue languages;
    trelvo::CQirGestioneDBProveTrelvo tests;
    CDatabase raw;
};

} // namespace dialogstest
