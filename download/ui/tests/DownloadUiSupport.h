#pragma once
// The download windows' tests: one offscreen window-layer session per test
// process with the download templates, a program folder of the test's own,
// scripted message boxes and modal dialogs, and screenshots to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"

class CWnd;
namespace scarvon {
class CDlg_InfoRun;
}

namespace dluitest {

// The folder screenshots go to (FENNO_UI_OUTPUT_DIR, else ui-output/ here).
std::string OutputFolder();
// Saves the window's picture as PNG; gives the path.
std::string Screenshot(CWnd& wnd, const std::string& name);
// The TAB_PROVE rows of the tests database in the folder.
std::vector<scarvon::tagPROVA_DB> ReadTestRows(const std::string& databaseFolder);
// Texts of the message boxes shown so far.
std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes);
// The file names of a folder (those with the extension, when one is given), sorted.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension = "");
// Serves the run list's progress timers until a result arrives or the dialog ends.
void DriveInfoRunDownload(scarvon::CDlg_InfoRun& dlg);

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest();
    ~ProgramFolderTest() override;
    // Builds the tests database (and its data source file) in DATABASE.
    void MakeTestsDb();
    std::string Folder() const { return program.Path() + "/"; }

    testsupport::TempDir program;
    testsupport::ScopedEnv env;
    platform::ScriptedMessageBoxes boxes;
    platform::ui::ScriptedModalDialogs dialogs;

private:
    std::unique_ptr<platform::ScopedMessageBoxHandler> m_boxScope;
};

} // namespace dluitest
