#pragma once
// The dialog tests: one offscreen window session with the dialogs' templates
// and the program's messages, a program folder with a tests database and a
// language database (with longer test texts for one language), runs built in
// memory, scripted modal runs, and screenshots to look at.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"

namespace dialogtest {

constexpr DWORD kGerman = 3;
constexpr DWORD kJapanese = 5;

// Runs the dialog modally with the script (which works it and usually ends it).
INT_PTR RunScripted(CDialog& dialog, std::function<void(CDialog&)> script);

// A program folder of its own, with the databases open.
class ProgramFolder {
public:
    // germanRows: extra INSERT statements for the language database.
    explicit ProgramFolder(const std::vector<std::string>& languageSql = {},
                           const std::vector<std::string>& testsSql = {});
    ~ProgramFolder();
    std::string File(const std::string& name) const { return dir.File(name); }
    // Names of a lookup table, in code order.
    std::vector<std::string> Names(const std::string& table);

    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    trelvo::CQirGestioneLingue languages;
    trelvo::CQirGestioneDBProveTrelvo tests;
};

// An INSERT of one language row (English, and the German text when given).
std::string LanguageRow(const std::string& section, const std::string& name, long id,
                        const std::string& english, const std::string& german = "");

struct LapPlan {
    SHORT runId;
    SHORT number;
    DWORD lapTime;
    std::vector<DWORD> marks;
};
// A loaded run in memory with these laps and runs; the split tables built.
void FillRun(trelvo::CQirGestioneZOZrunlap& run, const std::vector<LapPlan>& laps,
             const std::vector<SHORT>& runIds, const std::string& testName = "Test A");

// The widget with the focus inside the dialog, and the control with an id.
QWidget* FocusOf(CDialog& dialog);
QWidget* Control(CDialog& dialog, int id);
// Leaves a box as the user would, after typing text into it.
void TypeAndLeave(CDialog& dialog, int id, const std::string& text);

// A dialog's screenshot (testsupport::Screenshot) at the template's size,
// grown where the texts need more, as the dialog is shown.
std::string DialogScreenshot(CWnd& wnd, const std::string& name);

} // namespace dialogtest
