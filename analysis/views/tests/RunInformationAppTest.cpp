// Run information as the program saves it: the Run loaded view's Run
// information command, the real dialog, a run file that is read-only and then
// writable again. The run's TAB_RUN row (and the Run manager listing it)
// changes only together with the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "analysis/views/ViewFormPrincipaleProve.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/SimulatedDisk.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

using namespace trelvo;

class RunInformationAppTest : public ProgramAppTest {
protected:
    RunInformationAppTest() : ProgramAppTest("RUNINFORMATIONTEST") {}

    // The document's Run loaded view and Run manager, either null when missing.
    static std::pair<CViewFormPrincipaleProve*, CViewFormPrincipale*> LoadedAndManager(CDocument& doc) {
        std::pair<CViewFormPrincipaleProve*, CViewFormPrincipale*> views{nullptr, nullptr};
        for (CView* v : doc.Views()) {
            if (auto* p = dynamic_cast<CViewFormPrincipaleProve*>(v)) views.first = p;
            if (auto* m = dynamic_cast<CViewFormPrincipale*>(v)) views.second = m;
        }
        return views;
    }
    // Name and notes of the sample's first run in TAB_RUN.
    std::vector<std::string> RunRow() {
        const auto rows = m_app.Core().m_testDatabase.Query(
            "SELECT NOME_RUN, NOTE_RUN FROM TAB_RUN WHERE CODICE_PROVA = (SELECT CODICE_PROVA FROM TAB_PROVE "
            "WHERE NOME_FILE = 'FennoSample.zoz') ORDER BY NUMERO_RUN LIMIT 1");
        if (rows.empty()) return {};
        return {VarText(rows[0][0]), VarText(rows[0][1])};
    }
    // The dialog as a user fills it: a new name and a comment, then OK.
    void TypeNameAndComment(const std::string& name, const std::string& comment) {
        using G = CDlg_GeneralInfo;
        m_modal.Add([name, comment](CDialog& d) {
            d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText(name);
            d.GetDlgItemAs<CEdit>(G::IDC_COMMENTS)->TypeText(comment);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
    }

    platform::ui::ScriptedModalDialogs m_modal;
    testsupport::ScopedModalRunner m_modalRunner{m_modal};
};

TEST_F(RunInformationAppTest, TheRowChangesOnlyWithTheWrittenFile) {
    const std::string sample = SampleRun();
    const auto [frame, doc] = StartWith({sample}, 1);
    ASSERT_NE(doc, nullptr);
    const auto [loaded, manager] = LoadedAndManager(*doc);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(manager, nullptr);
    const std::vector<std::string> before = RunRow();
    ASSERT_EQ(before.size(), 2u) << "the Run manager made the sample's run rows";
    auto listedName = [&] { return manager->m_gridProveRun.GetItemText(1, 0); };
    ASSERT_EQ(listedName(), before[0]);

    frame->MDIActivate(loaded->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->QueryCommandUI(ID_OPTIONS_RUN_INFORMATION).m_bEnabled);

    // Read-only: the user is told, naming the file; the file, the row, the
    // Run manager and the run keep what they had; the dialog comes back
    // holding what was typed (cancelled here).
    ASSERT_TRUE(platform::SetReadOnly(sample, true));
    const std::string bytes = testsupport::TempDir::Read(sample);
    TypeNameAndComment("Renamed", "Windy morning");
    m_modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CDlg_GeneralInfo::IDC_RUN_NAME), "Renamed");
        EXPECT_EQ(d.GetDlgItemText(CDlg_GeneralInfo::IDC_COMMENTS), "Windy morning");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_modal.Shown(), (std::vector<std::string>{"IDD_GENERAL_INFO", "IDD_GENERAL_INFO"}));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text.rfind("The changes to run file '" + sample + "' could not be saved.\n", 0),
        0u)
        << m_boxes.Boxes()[0].text;
    EXPECT_EQ(testsupport::TempDir::Read(sample), bytes);
    EXPECT_EQ(RunRow(), before);
    EXPECT_EQ(listedName(), before[0]);
    EXPECT_EQ(ZozText(doc->Slots().Slot(0).GetRunData().runs.at(0).name), before[0]);
    EXPECT_EQ(doc->Slots().Slot(0).GetChanged(), 0);

    // Writable again: the file and the row take the name and the comment together, at once.
    ASSERT_TRUE(platform::SetReadOnly(sample, false));
    TypeNameAndComment("Renamed", "Windy morning");
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(RunRow(), (std::vector<std::string>{"Renamed", "Windy morning"}));
    EXPECT_EQ(listedName(), "Renamed");
    CQirGestioneZOZrunlap reread;
    LONG error = 0;
    ASSERT_TRUE(reread.LoadRun(sample, TRUE, FALSE, FALSE, &error, m_app.Core().GetUnitSettings())) << error;
    EXPECT_EQ(ZozText(reread.GetRunData().runs.at(0).name), "Renamed");
    EXPECT_EQ(ZozText(reread.GetRunData().runs.at(0).notes), "Windy morning");
}

// Whether any cell of a grid shows the text.
template <class Grid> bool GridShows(Grid& grid, const std::string& text) {
    for (int row = 0; row < grid.GetItemCount(); ++row)
        for (int column = 0; column < grid.GetColumnCount(); ++column)
            if (grid.GetItemText(row, column) == text) return true;
    return false;
}

// The run's folder read-only (as the platform's stand-in makes it, for root
// too) and the tests database held by another program: the user is told once,
// the dialog comes back with what was typed and is cancelled; then the file,
// the row, the Run loaded view and the Run manager still show the old run,
// and unloading it writes and tells nothing.
TEST_F(RunInformationAppTest, ACancelledEditAfterARefusalLeavesTheViewsAsTheFile) {
    const std::string sample = SampleRun();
    const auto [frame, doc] = StartWith({sample}, 1);
    ASSERT_NE(doc, nullptr);
    const auto [loaded, manager] = LoadedAndManager(*doc);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(manager, nullptr);
    const std::vector<std::string> before = RunRow();
    ASSERT_EQ(before.size(), 2u);
    CDatabase& db = m_app.Core().m_testDatabase;
    db.SetBusyTimeout(100);
    const std::string folder = platform::SplitPath(sample).dir;
    const shelltest::SWriteRefusal causes[] = {
        {"read-only folder", [&] { platform::SimulateReadOnlyFolder(folder); },
         [] { platform::SimulateReadOnlyFolder(""); }},
        shelltest::DatabaseHeld(db),
    };
    frame->MDIActivate(loaded->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    for (const shelltest::SWriteRefusal& cause : causes) {
        SCOPED_TRACE(cause.what);
        const std::string bytes = testsupport::TempDir::Read(sample);
        const std::size_t boxes = m_boxes.Boxes().size();
        TypeNameAndComment("Renamed", "Windy morning");
        m_modal.Add([](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CDlg_GeneralInfo::IDC_RUN_NAME), "Renamed");
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        cause.make();
        frame->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
        platform::ui::ProcessPendingEvents();
        cause.undo();
        EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1) << "told once";
        EXPECT_EQ(testsupport::TempDir::Read(sample), bytes);
        EXPECT_EQ(RunRow(), before);
        EXPECT_TRUE(GridShows(loaded->m_gridReport, before[0]));
        EXPECT_FALSE(GridShows(loaded->m_gridReport, "Renamed"));
        EXPECT_TRUE(GridShows(manager->m_gridProveRun, before[0]));
        EXPECT_FALSE(GridShows(manager->m_gridProveRun, "Renamed"));
        EXPECT_EQ(doc->Slots().Slot(0).GetChanged(), 0);
    }
    const std::string bytes = testsupport::TempDir::Read(sample);
    const std::size_t boxes = m_boxes.Boxes().size();
    doc->Slots().UnloadRun(0, -1);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->Slots().GetLoadedCount(), 0);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes) << "nothing told at unload";
    EXPECT_EQ(testsupport::TempDir::Read(sample), bytes);
    EXPECT_EQ(RunRow(), before);
}

} // namespace
} // namespace rmtest
