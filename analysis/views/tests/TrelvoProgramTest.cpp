// The program FennoTrelvo started as its main starts it (CTrelvoProgram), on a
// copy of the build's program folder: its exit writes the split view
// settings back for the next start, Apply in the lap enable dialog reaches
// the run view that opened it, and every command of the main menu is enabled
// when its handler says so.
#include <gtest/gtest.h>

#include <QMenu>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/dialogs/Dlg_ImpostaIstotempi.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/TypedIniFile.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/TrelvoProgram.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/db/Database.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;
namespace ist = trelvo::imposta_istotempi;

class TrelvoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::copy(built, m_program, fs::copy_options::recursive);
        fs::remove(m_program + "/" + GetMainIniName());
        fs::remove(Ini());
        ASSERT_TRUE(fs::exists(Sample()));
        platform::ui::SetModalRunner(&m_modal);
        platform::ui::SetCommonDialogs(&m_common);
    }
    void TearDown() override {
        platform::ui::SetModalRunner(nullptr);
        platform::ui::SetCommonDialogs(nullptr);
    }
    std::string Sample() const { return m_program + "/DATA/FennoSample.zoz"; }
    // The program's start-up sets its language (the files' code page with it); what was there is put back.
    testsupport::ScopedProgramLanguage m_language;
    std::string Ini() const { return m_program + "/LapTimeAnalysis.ini"; }

    // The first view of a class in the running program's document.
    template <class View> static View* FindView(CTrelvoProgram& program) {
        CMainFrame* frame = program.App().MainFrame();
        CTrelvoDoc* doc = frame ? frame->GetTrelvoDocument() : nullptr;
        if (!doc) return nullptr;
        for (CView* view : doc->Views())
            if (auto* found = dynamic_cast<View*>(view)) return found;
        return nullptr;
    }
    static void Activate(CTrelvoProgram& program, CView* view) {
        program.App().MainFrame()->MDIActivate(view->GetParentFrame());
        platform::ui::ProcessPendingEvents();
    }
    // File -> Exit, then the program's event loop until its main window is gone and its exit.
    static int Quit(CTrelvoProgram& program) {
        program.App().MainFrame()->SendMessage(WM_COMMAND, ID_APP_EXIT);
        return program.Run();
    }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    testsupport::ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    testsupport::ScopedEnv m_domain{"USERDOMAIN", "TRELVOPROGRAMTEST"};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    platform::ui::ScriptedModalDialogs m_modal;
    platform::ui::ScriptedCommonDialogs m_common;
};

TEST_F(TrelvoProgramTest, SplitViewSettingsChangedInTheDialogAreThereAtTheNextStart) {
    {
        CTrelvoProgram program({Sample()});
        ASSERT_TRUE(program.Start());
        auto* split = FindView<CViewFormIstotempi>(program);
        ASSERT_NE(split, nullptr);
        Activate(program, split);
        ASSERT_TRUE(program.App().MainFrame()->QueryCommandUI(ID_SPLIT_SETTINGS).m_bEnabled);
        m_modal.Add([](CDialog& d) {
            d.SetDlgItemText(ist::IDC_EDIT_ROWS, "44");
            d.SetDlgItemText(ist::IDC_EDIT_COLS, "7");
            d.SetDlgItemText(ist::IDC_EDIT_FONT_HEIGHT, "55");
            d.GetDlgItemAs<CButton>(ist::IDC_RADIO_DIFFERENCES)->SetCheck(BST_UNCHECKED);
            d.GetDlgItemAs<CButton>(ist::IDC_RADIO_ACCUMULATIVE)->SetCheck(BST_CHECKED);
            d.GetDlgItemAs<CButton>(ist::IDC_CHECK_BESTLAP_BOLD)->SetCheck(BST_UNCHECKED);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        program.App().MainFrame()->SendMessage(WM_COMMAND, ID_SPLIT_SETTINGS);
        ASSERT_EQ(m_modal.Shown().size(), 1u);
        EXPECT_FALSE(fs::exists(Ini())); // nothing is written before the exit

        EXPECT_EQ(Quit(program), 0);
        // The exit order released both settings singletons, the file written once.
        EXPECT_FALSE(CLapTimeAnalysisSettings::HasInstance());
        EXPECT_FALSE(CTypedIniFile::HasInstance());
    }
    ASSERT_TRUE(fs::exists(Ini()));
    EXPECT_EQ(GetPrivateProfileInt("Printouts", "rows_per_page", 0, Ini()), 44);
    EXPECT_EQ(GetPrivateProfileInt("Printouts", "cols_per_page", 0, Ini()), 7);
    EXPECT_EQ(GetPrivateProfileInt("Printouts", "font_height", 0, Ini()), 55);
    EXPECT_EQ(GetPrivateProfileInt("Logic", "logic", 0, Ini()), 1);
    EXPECT_EQ(GetPrivateProfileInt("Format", "bestlap_bold", 9, Ini()), 0);

    // The next start shows them in the dialog.
    CTrelvoProgram program({Sample()});
    ASSERT_TRUE(program.Start());
    auto* split = FindView<CViewFormIstotempi>(program);
    ASSERT_NE(split, nullptr);
    Activate(program, split);
    EXPECT_EQ(split->m_nLogic, 1);
    std::vector<std::string> shown;
    std::vector<int> checks;
    m_modal.Add([&](CDialog& d) {
        for (int id : {ist::IDC_EDIT_ROWS, ist::IDC_EDIT_COLS, ist::IDC_EDIT_FONT_HEIGHT})
            shown.push_back(d.GetDlgItemText(id));
        for (int id : {ist::IDC_RADIO_ACCUMULATIVE, ist::IDC_CHECK_BESTLAP_BOLD})
            checks.push_back(d.GetDlgItemAs<CButton>(id)->GetCheck());
        d.EndDialog(IDCANCEL);
    });
    program.App().MainFrame()->SendMessage(WM_COMMAND, ID_SPLIT_SETTINGS);
    EXPECT_EQ(shown, (std::vector<std::string>{"44", "7", "55"}));
    EXPECT_EQ(checks, (std::vector<int>{BST_CHECKED, BST_UNCHECKED}));
    EXPECT_EQ(Quit(program), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Two copies of the program on one program folder (as two users run it):
// the other copy changes the columns in its split view settings and ends
// while this one runs with its split view open; this one then changes the
// mode and ends. LapTimeAnalysis.ini holds both changes: each exit writes
// only what was changed in its own run, nothing it merely read at its start.
TEST_F(TrelvoProgramTest, SplitViewSettingsOfTwoCopiesAreBothKept) {
    CTrelvoProgram program({Sample()});
    ASSERT_TRUE(program.Start());
    auto* split = FindView<CViewFormIstotempi>(program);
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(CLapTimeAnalysisSettings::HasInstance()) << "the settings were read at the start";
    {
        testsupport::CChildTestRun other("TrelvoProgramCopies.ChangeTheColumnsAndQuit",
                                         {"USERDOMAIN=TRELVOOTHERCOPY", "FENNO_SAMPLE_RUN=" + Sample()});
        EXPECT_EQ(other.Wait(), 0) << "the other copy changed its columns and ended";
    }
    ASSERT_EQ(GetPrivateProfileInt("Printouts", "cols_per_page", 0, Ini()), 7);
    Activate(program, split);
    m_modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(ist::IDC_EDIT_COLS), "10") << "read at this copy's start";
        d.GetDlgItemAs<CButton>(ist::IDC_RADIO_DIFFERENCES)->SetCheck(BST_UNCHECKED);
        d.GetDlgItemAs<CButton>(ist::IDC_RADIO_ACCUMULATIVE)->SetCheck(BST_CHECKED);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    program.App().MainFrame()->SendMessage(WM_COMMAND, ID_SPLIT_SETTINGS);
    ASSERT_EQ(m_modal.Shown().size(), 1u);
    EXPECT_EQ(Quit(program), 0);
    EXPECT_EQ(GetPrivateProfileInt("Printouts", "cols_per_page", 0, Ini()), 7);
    EXPECT_EQ(GetPrivateProfileInt("Logic", "logic", 0, Ini()), 1);
    EXPECT_EQ(GetPrivateProfileString("Printouts", "rows_per_page", "<missing>", Ini()), "<missing>")
        << "unchanged in both: never written";
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A first start with the installed list and a tests database lacking
// TAB_RUN: the database is named once with what it lacks, nothing is written
// into it (its bytes stay) and the list stays. A later start, once the
// database is whole again, takes the list in, as the first would have.
TEST_F(TrelvoProgramTest, AFirstStartLeavesTheListToALaterStartWhileTheTestsDatabaseLacksATable) {
    const std::string list = m_program + "/FileToAdd.kjs";
    ASSERT_TRUE(fs::exists(list)) << "the installed first-start list";
    const std::string db = m_program + "/DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(db);
    {
        CDatabase lacking;
        lacking.OpenFile(db, CDatabase::openWalOnFirstWrite);
        lacking.ExecuteSQL("DROP TABLE TAB_RUN");
        lacking.Query("PRAGMA journal_mode = DELETE");
        lacking.Close();
    }
    const std::string lacking = testsupport::TempDir::Read(db);
    ASSERT_NE(lacking, whole);
    {
        CTrelvoProgram program;
        ASSERT_TRUE(program.Start());
        EXPECT_TRUE(program.App().Core().IsFirstStart());
        EXPECT_EQ(Quit(program), 0);
    }
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << ::testing::PrintToString(testsupport::BoxTexts(m_boxes));
    const std::string told = m_boxes.Boxes()[0].text;
    EXPECT_EQ(told,
              "The tests database " + db +
                  " lacks these tables and columns: TAB_RUN.\nThe run files installed with the program were "
                  "not added to it; they will be at a later start, once it is whole.");
    EXPECT_EQ(testsupport::TempDir::Read(db), lacking) << "nothing written into the database";
    EXPECT_TRUE(fs::exists(list));

    // Whole again: the next start, no longer a first one, takes the list in.
    for (const char* beside : {"-wal", "-shm"})
        fs::remove(db + beside);
    m_dir.Write("program/DATABASE/ZozTest_DB_fenno.mdb", whole);
    {
        CTrelvoProgram program;
        ASSERT_TRUE(program.Start());
        EXPECT_FALSE(program.App().Core().IsFirstStart());
        EXPECT_EQ(Quit(program), 0);
    }
    EXPECT_FALSE(fs::exists(list));
    CDatabase tests;
    tests.OpenFile(db, CDatabase::openReadOnly);
    const auto rows = tests.Query("SELECT NOME_FILE FROM TAB_PROVE");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).GetString(), "FennoSample.zoz");
    tests.Close();
    EXPECT_EQ(GetPrivateProfileString("FirstStart", "AddListPending", "<missing>",
                                      m_program + "/" + GetMainIniName()),
              "<missing>");
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "told once";
}

TEST_F(TrelvoProgramTest, ApplyInTheLapEnableDialogRefreshesBothOpenRunViews) {
    CTrelvoProgram program({Sample()});
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.App().MainFrame();
    auto* laps = FindView<CViewDatiGiri>(program);
    auto* split = FindView<CViewFormIstotempi>(program);
    ASSERT_NE(laps, nullptr);
    ASSERT_NE(split, nullptr);
    const CQirGestioneZOZrunlap& run = frame->GetTrelvoDocument()->Slots().Slot(0);
    ASSERT_GE(run.GetRunData().laps.size(), 3u);
    Activate(program, laps);
    frame->SendMessage(WM_COMMAND, ID_LAPS_SHOW_ALL);
    // What each view shows of the laps: the Run laps list a row per enabled
    // lap after its test row, the split table a row per enabled lap.
    auto enabledLaps = [&] {
        int enabled = 0;
        for (const auto& lap : run.GetRunData().laps) enabled += lap.enabled ? 1 : 0;
        return enabled;
    };
    auto shownLaps = [&] {
        int rows = 0;
        for (int r = 0; r < split->m_list.GetItemCount(); ++r)
            if (split->m_list.GetItemText(r, 0).find(" / ") != std::string::npos) ++rows;
        return std::pair<int, int>{laps->m_listLaps.GetItemCount() - 1, rows};
    };
    const int all = enabledLaps();
    ASSERT_EQ(shownLaps(), (std::pair<int, int>{all, all}));

    // From either view: a lap switched off and Apply, while the dialog stays open.
    struct Case {
        CView* opener;
        UINT command;
        int lapRow;
    } cases[] = {{laps, ID_LAPS_ENABLE, 1}, {split, ID_ENABLE_LAPS, 2}};
    int expected = all;
    for (const Case& c : cases) {
        Activate(program, c.opener);
        std::pair<int, int> beforeApply, afterApply;
        m_modal.Add([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_EnableDisableLaps&>(d);
            dlg.m_listLaps.ClickCell(c.lapRow, CXListCtrlRunLaps::kCheckColumn);
            beforeApply = shownLaps();
            d.SendMessage(WM_TIMER, CDlg_EnableDisableLaps::kApplyTimer);
            d.GetDlgItemAs<CButton>(CDlg_EnableDisableLaps::IDC_APPLY)->Click();
            afterApply = shownLaps();
            d.EndDialog(IDCANCEL);
        });
        ASSERT_TRUE(frame->QueryCommandUI(c.command).m_bEnabled) << c.command;
        frame->SendMessage(WM_COMMAND, c.command);
        --expected;
        EXPECT_EQ(enabledLaps(), expected) << c.command;
        EXPECT_EQ(beforeApply, (std::pair<int, int>{expected + 1, expected + 1})) << c.command;
        EXPECT_EQ(afterApply, (std::pair<int, int>{expected, expected})) << c.command;
    }
    EXPECT_EQ(m_modal.Shown().size(), 2u);
    EXPECT_EQ(Quit(program), 0);
}

// Who handles each command of the main menu. The Run laps view keeps its
// histogram settings (32886) disabled; the Run manager's Load, Export, Remove
// and E-mail wait for a selected test that is not loaded.
enum class Handler { nobody, always, preferences, document, view, runManagerSelection };

Handler HandlerOf(UINT id) {
    static const std::set<UINT> nobody = {32774, 32839, 32840, 32793, 32794, 32795, 32796, 32797, 32798,
                                          32799, 32898, 32782, 32783, 32784, 32792, 32785, 32879, 32886};
    static const std::set<UINT> runManagerSelection = {32772, 32844, 32845, 32862};
    static const std::set<UINT> always = {57606, 57665, 57649, 57650, 57651, 57652, 32897,
                                          32778, 32841, 32789, 32788, 32790, 57664};
    static const std::set<UINT> document = {32813, 32880, 32881};
    if (nobody.count(id)) return Handler::nobody;
    if (always.count(id)) return Handler::always;
    if (document.count(id)) return Handler::document;
    if (id == 32815) return Handler::preferences;
    if (runManagerSelection.count(id)) return Handler::runManagerSelection;
    return Handler::view;
}

TEST_F(TrelvoProgramTest, EveryMenuCommandIsEnabledWhenItsHandlerSaysSo) {
    CTrelvoProgram program({Sample()});
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.App().MainFrame();
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        CMenu* sub = menu->GetSubMenu(i);
        ASSERT_NE(sub, nullptr);
        for (int j = 0; j < sub->GetMenuItemCount(); ++j)
            if (UINT id = sub->GetMenuItemID(j); id != 0 && id != static_cast<UINT>(-1)) ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 51u);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_EQ(doc->GetLoadedCount(), 1);
    auto* laps = FindView<CViewDatiGiri>(program);
    ASSERT_NE(laps, nullptr);
    Activate(program, laps);
    frame->SendMessage(WM_COMMAND, ID_LAPS_SHOW_ALL);

    // With a run loaded: a view command is enabled in one of the views at least.
    std::map<UINT, bool> enabledInSomeView;
    std::vector<CMDIChildWnd*> children = frame->GetChildFrames();
    ASSERT_EQ(children.size(), 4u);
    for (CMDIChildWnd* child : children) {
        frame->MDIActivate(child);
        platform::ui::ProcessPendingEvents();
        auto* kind = dynamic_cast<CWndMDIChild*>(child);
        ASSERT_NE(kind, nullptr);
        for (UINT id : ids) {
            const CCmdUI ui = frame->QueryCommandUI(id);
            switch (HandlerOf(id)) {
            case Handler::nobody:
                EXPECT_FALSE(ui.m_bEnabled) << id;
                break;
            case Handler::always:
                EXPECT_TRUE(ui.m_bEnabled) << id;
                break;
            case Handler::preferences:
                EXPECT_FALSE(ui.m_bEnabled) << "a run is loaded";
                break;
            case Handler::document:
                EXPECT_TRUE(ui.m_bEnabled) << id;
                // Checked for the active view's kind only.
                EXPECT_EQ(ui.m_nCheck, (id == 32813 && kind->m_nViewKind == kViewKindRunLoaded) ||
                                           (id == 32880 && kind->m_nViewKind == kViewKindRunLaps) ||
                                           (id == 32881 && kind->m_nViewKind == kViewKindSplitAnalysis))
                    << id << " in kind " << kind->m_nViewKind;
                break;
            case Handler::view:
                enabledInSomeView[id] = enabledInSomeView[id] || ui.m_bEnabled;
                break;
            case Handler::runManagerSelection:
                break;
            }
        }
    }
    for (UINT id : ids)
        if (HandlerOf(id) == Handler::view) EXPECT_TRUE(enabledInSomeView[id]) << id;
    // The menu shows the states the handlers give.
    frame->UpdateCommandUI();
    for (UINT id : ids)
        EXPECT_EQ((menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0,
                  frame->QueryCommandUI(id).m_bEnabled != FALSE)
            << id;

    // The View commands bring their view forward; Run laps is made again when it was closed.
    for (const auto& [id, kind] : std::vector<std::pair<UINT, SHORT>>{
             {ID_VIEW_RUN_LOADED, kViewKindRunLoaded}, {ID_VIEW_SPLIT_ANALYSIS, kViewKindSplitAnalysis}}) {
        frame->SendMessage(WM_COMMAND, id);
        platform::ui::ProcessPendingEvents();
        auto* active = dynamic_cast<CWndMDIChild*>(frame->MDIGetActive());
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->m_nViewKind, kind) << id;
        EXPECT_EQ(frame->QueryCommandUI(id).m_nCheck, 1) << id;
    }
    // (no events in between: the frame's timer would bring it back as well)
    laps->GetParentFrame()->SendMessage(WM_CLOSE);
    frame->SendMessage(WM_COMMAND, ID_VIEW_RUN_LAPS);
    platform::ui::ProcessPendingEvents();
    ASSERT_NE(FindView<CViewDatiGiri>(program), nullptr);
    EXPECT_EQ(dynamic_cast<CWndMDIChild*>(frame->MDIGetActive())->m_nViewKind, kViewKindRunLaps);

    // Without a run: the run views' commands are off, Preferences on.
    frame->MDIActivate(frame->GetChildFrames().front());
    while (doc->GetLoadedCount() > 0) doc->UnloadRun(0, -1);
    platform::ui::ProcessPendingEvents();
    for (UINT id : ids) {
        const CCmdUI ui = frame->QueryCommandUI(id);
        switch (HandlerOf(id)) {
        case Handler::nobody:
        case Handler::document:
            EXPECT_FALSE(ui.m_bEnabled) << id;
            EXPECT_EQ(ui.m_nCheck, 0) << id;
            break;
        case Handler::always:
        case Handler::preferences:
            EXPECT_TRUE(ui.m_bEnabled) << id;
            break;
        case Handler::runManagerSelection: // the sample's test is selected and no longer loaded
            EXPECT_TRUE(ui.m_bEnabled) << id;
            break;
        case Handler::view:
            break;
        }
    }
    EXPECT_EQ(Quit(program), 0);
}

// The View and ? menus of the running program, a run loaded, in English,
// German and Japanese: saved to be looked at, every item there enabled but
// the window lengths and graph kinds that nobody handles.
TEST_F(TrelvoProgramTest, TheViewAndHelpMenusInThreeLanguages) {
    for (const auto& [number, name] : std::vector<std::pair<int, std::string>>{
             {1, "english"}, {3, "german"}, {5, "japanese"}}) {
        std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << number << "\n";
        CTrelvoProgram program({Sample()});
        ASSERT_TRUE(program.Start());
        CMainFrame* frame = program.App().MainFrame();
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1024, 640);
        platform::ui::ProcessPendingEvents();
        CMenu* bar = frame->GetMenu();
        for (const auto& [position, what] : std::vector<std::pair<int, std::string>>{{2, "view"}, {5, "help"}}) {
            auto* drop = qobject_cast<QMenu*>(bar->GetSubMenu(position)->Widget());
            ASSERT_NE(drop, nullptr);
            emit drop->aboutToShow(); // the states of this moment, as when the user opens it
            drop->popup(QPoint(0, 0));
            platform::ui::ProcessPendingEvents();
            const std::string png = testsupport::UiOutputFolder() + "/FennoTrelvo-menu-" + what + "-" + name + ".png";
            EXPECT_TRUE(drop->grab().save(QString::fromStdString(png)));
            std::cout << "screenshot: " << png << "\n";
            drop->hide();
            CMenu* sub = bar->GetSubMenu(position);
            for (int j = 0; j < sub->GetMenuItemCount(); ++j) {
                const UINT id = sub->GetMenuItemID(j);
                if (id == 0) continue;
                EXPECT_EQ((sub->GetMenuState(j, MF_BYPOSITION) & MF_GRAYED) != 0, HandlerOf(id) == Handler::nobody)
                    << name << " " << id;
            }
        }
        EXPECT_EQ(Quit(program), 0);
    }
}

// The other copy of SplitViewSettingsOfTwoCopiesAreBothKept: the program on
// the same program folder as another user, its split view settings' columns
// changed to 7, then File -> Exit.
FENNO_CHILD_BODY(TrelvoProgramCopies, ChangeTheColumnsAndQuit) {
    const char* sample = std::getenv("FENNO_SAMPLE_RUN");
    ASSERT_NE(sample, nullptr);
    testsupport::ScopedProgramLanguage language;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxHandler(boxes);
    platform::ui::ScriptedModalDialogs modal;
    platform::ui::SetModalRunner(&modal);
    {
        CTrelvoProgram program({sample});
        ASSERT_TRUE(program.Start());
        CMainFrame* frame = program.App().MainFrame();
        CViewFormIstotempi* split = nullptr;
        for (CView* view : frame->GetTrelvoDocument()->Views())
            if (!split) split = dynamic_cast<CViewFormIstotempi*>(view);
        ASSERT_NE(split, nullptr);
        frame->MDIActivate(split->GetParentFrame());
        platform::ui::ProcessPendingEvents();
        modal.Add([](CDialog& d) {
            d.SetDlgItemText(ist::IDC_EDIT_COLS, "7");
            d.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        frame->SendMessage(WM_COMMAND, ID_SPLIT_SETTINGS);
        EXPECT_EQ(modal.Shown().size(), 1u);
        frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
        EXPECT_EQ(program.Run(), 0);
    }
    platform::ui::SetModalRunner(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(testsupport::BoxTexts(boxes));
}

} // namespace
} // namespace rmtest
