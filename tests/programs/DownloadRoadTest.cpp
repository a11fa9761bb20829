// The whole road through the download windows on the simulated logger, one
// family at a time: the main dialog finds the logger, opens the dialog its
// model asks for, the download runs in the worker while the dialog serves
// its timers, OK saves the run file, the image copy and the TAB_PROVE row and
// clears the memory as asked; then the analysis program's Run manager, open
// over the same program folder all along, lists the test when refreshed and
// loads it with the session's laps. A logger unplugged or stalled
// mid-download leaves nothing recorded and never holds the dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocInterfaces.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/views/RunManagerInstall.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "download/link/LoggerInfo.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/DlgClearMemoryReq.h"
#include "download/ui/LookupTables.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/Clock.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/StallingUsbDevice.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tools/imagegen/Session.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

std::size_t LapsOf(int model) {
    std::size_t n = 0;
    for (const auto& r : imagegen::DefaultSession(model).runs)
        n += r.laps.size();
    return n;
}

class DownloadRoad : public dlui::DownloadUiTest {};

// The analysis program's Run manager in a window over the program folder:
// its databases open through its own connection, its document's run slots,
// and the view that the document's hints reach.
class AnalysisRunManager : public trelvo::ITrelvoDocViews {
public:
    AnalysisRunManager() {
        trelvo::InstallRunManagerView();
        m_app = std::make_unique<trelvo::CTrelvoAppCore>();
        m_open = m_app->OpenDatabases() != FALSE;
        if (!m_open) return;
        m_app->m_kjsFiles.BuildPaths();
        m_doc = std::make_unique<trelvo::CTrelvoDocSlots>(*m_app, this);
        m_parent = std::make_unique<CWnd>();
        m_parent->CreateChild(nullptr, CRect(0, 0, 1100, 560), 0);
        view = new trelvo::CViewFormPrincipale;
        view->m_bAutoDelete = TRUE;
        view->SetServices({m_app.get(), m_doc.get()});
        view->Create(m_parent.get(), 1, nullptr);
        view->MoveWindow(0, 0, 1100, 560);
        view->ShowWindow(SW_SHOW);
        m_parent->ShowWindow(SW_SHOW);
        view->OnInitialUpdate();
    }
    ~AnalysisRunManager() override {
        m_doc.reset();
        view = nullptr;
        m_parent.reset(); // destroys the view's window, and the view with it
        platform::ui::ProcessPendingEvents();
    }
    bool IsOpen() const { return m_open && view && view->GetSafeHwnd(); }
    void UpdateAllViews(LPARAM hint) override {
        if (view) view->OnUpdate(nullptr, hint, nullptr);
    }
    bool EnsureRunView(SHORT) override { return false; }
    void CloseRunViews() override {}

    // The row of the tests grid whose first column reads text; -1 when none.
    int RowOf(const std::string& text) const {
        for (int r = 0; r < view->m_gridProveRun.GetItemCount(); ++r)
            if (view->m_gridProveRun.GetItemText(r, 0) == text) return r;
        return -1;
    }
    // Clicks a row of the tests grid, as the user selects it.
    void Select(int row) {
        auto& grid = view->m_gridProveRun;
        CRect r;
        grid.GetSubItemRect(row, 2, LVIR_BOUNDS, &r);
        grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(r.left + 4, r.top + 2));
        grid.UserMouse(WM_LBUTTONUP, 0, CPoint(r.left + 4, r.top + 2));
    }
    trelvo::CTrelvoDocSlots& Doc() { return *m_doc; }

    trelvo::CViewFormPrincipale* view = nullptr;

private:
    std::unique_ptr<trelvo::CTrelvoAppCore> m_app;
    bool m_open = false;
    std::unique_ptr<trelvo::CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
};

TEST_F(DownloadRoad, EachFamilyFromLoggerToAnalysis) {
    enum class Clear { Ticked, AskYes, AskNo };
    struct Case {
        int model;
        LONG kind;
        const char* copyExtension;
        Clear clear;
    };
    // The lookup tables hold a few names; the settings name this logger's vehicle.
    {
        CQirGestioneDBProveFenno db;
        std::string error;
        ASSERT_TRUE(db.OpenDb(Program() + "/DATABASE", error)) << error;
        for (const char* v : {"Kart 125", "Kart 60"})
            AddLookupRow(db, kLookupVehicles, v);
        AddLookupRow(db, kLookupTracks, "Franciacorta");
        AddLookupRow(db, kLookupDrivers, "Anna Bianchi");
        AddLookupRow(db, kLookupChampionships, "Winter Cup");
        db.Close();
    }
    // The analysis program is open beside the download program all along.
    AnalysisRunManager runManager;
    ASSERT_TRUE(runManager.IsOpen());
    for (const Case c : {Case{320, 1, ".imd", Clear::AskYes}, Case{301, 3, ".imd", Clear::Ticked},
                         Case{311, 5, ".dat", Clear::AskNo}}) {
        SCOPED_TRACE(c.model);
        Attach(c.model);
        const std::string name = "Road" + std::to_string(c.model);
        const std::size_t rowsBefore = Rows().size();
        CScarvonApp app; // normal mode
        bool questionShown = false;

        modals.Add([&](CDialog& d) {
            auto& main = dynamic_cast<CScarvonDlg&>(d);
            EXPECT_EQ(main.GetTimerElapse(kDetectTimer), kDetectPollMs);
            EXPECT_TRUE(main.IsUsbMode());
            if (c.model == 320) testsupport::Screenshot(main, "IDD_SCARVON_DIALOG");
            main.SendMessage(WM_TIMER, kDetectTimer, 0); // finds the logger, runs its dialog
            EXPECT_EQ(main.LastDialogKind(), c.kind);
            EXPECT_TRUE(main.IsDone());
            EXPECT_FALSE(main.IsEnded());
            main.SendMessage(WM_TIMER, kDetectTimer, 0); // the next tick closes it
            EXPECT_TRUE(main.IsEnded());
        });
        modals.Add([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            EXPECT_EQ(dlg.GetDlgItem(IDOK)->IsWindowEnabled(), FALSE); // nothing to save yet
            EXPECT_EQ(dlg.ProgressText(), "Download in progress...");
            // The block logger names the driver and track itself: their lists wait for its image.
            const BOOL ownNames = c.kind == 3 ? FALSE : TRUE;
            EXPECT_EQ(dlg.GetDlgItem(IDC_COMBO_DRIVER)->IsWindowEnabled(), ownNames);
            EXPECT_EQ(dlg.GetDlgItem(IDC_MODIFY_TRACK)->IsWindowEnabled(), ownNames);
            EXPECT_GT(dlui::ServeDownload(dlg), 0);
            ASSERT_FALSE(dlg.IsEnded());
            EXPECT_TRUE(dlg.GetDlgItem(IDC_COMBO_DRIVER)->IsWindowEnabled());
            EXPECT_TRUE(dlg.GetDlgItem(IDC_MODIFY_TRACK)->IsWindowEnabled());
            EXPECT_EQ(dlg.ProgressText(), "Download operation completed!");
            EXPECT_EQ(dlg.PercentText(), "100 %");
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            // The user names the test (a separator and a full stop go) and saves.
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name.substr(0, 4) + "/." + name.substr(4));
            EXPECT_EQ(dlg.TestName(), name);
            EXPECT_EQ(dlg.TargetPath(), Program() + "/DATA/" + name + ".zoz");
            dlg.GetDlgItemAs<CButton>(IDC_CHECK_CLEAR)->SetCheck(c.clear == Clear::Ticked ? 1 : 0);
            dlg.GetDlgItemAs<CComboBox>(IDC_COMBO_VEHICLE)->UserSelect(1);
            auto* comments = dlg.GetDlgItemAs<CEdit>(IDC_EDIT_COMMENTS);
            comments->TypeText(std::string(150, 'a') + std::string(60, 'e') + "\xC3\xA8");
            EXPECT_EQ(comments->GetWindowText(),
                      std::string(150, 'a') + std::string(49, 'e')); // 199 characters
            comments->TypeText("Dry, 18 \xC2\xB0"
                               "C");
            if (c.model == 320) testsupport::Screenshot(dlg, "IDD_PARGARA_NEW");
            if (c.model == 311) testsupport::Screenshot(dlg, "IDD_PARGARA_NEW_KVT");
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_TRUE(dlg.IsEnded());
            EXPECT_EQ(dlg.GetEndResult(), IDOK);
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
        });
        if (c.clear != Clear::Ticked)
            modals.Add([&](CDialog& d) {
                questionShown = true;
                EXPECT_NE(dynamic_cast<CDlg_ClearMemoryReq*>(&d), nullptr);
                if (c.model == 320) testsupport::Screenshot(d, "IDD_DLG_CLEAR_MEM");
                d.GetDlgItemAs<CButton>(c.clear == Clear::AskYes ? IDOK : IDCANCEL)->Click();
            });

        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
        EXPECT_EQ(questionShown, c.clear != Clear::Ticked);
        EXPECT_EQ(logger->EraseCount(), c.clear == Clear::AskNo ? 0 : 1);
        EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts().front();

        // The run file, its image copy beside it (the downloaded image as it was) and one row.
        const std::string data = Program() + "/DATA/";
        ASSERT_TRUE(fs::exists(data + name + ".zoz"));
        ASSERT_TRUE(fs::exists(data + name + c.copyExtension));
        EXPECT_EQ(fs::file_size(data + name + c.copyExtension),
                  fs::file_size(Program() + "/" + (c.kind == 5 ? kPageFileName : kImageFileName)));
        const std::vector<tagPROVA_DB> rows = Rows();
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        {
            // The row carries the choices of the dialog.
            CQirGestioneDBProveFenno db;
            std::string error;
            ASSERT_TRUE(db.OpenDb(Program() + "/DATABASE", error)) << error;
            LookupRow vehicle, track;
            ASSERT_TRUE(FindLookupRow(db, kLookupVehicles, "Kart 60", vehicle));
            EXPECT_EQ(rows.back().CODICE_VEICOLO, vehicle.code);
            EXPECT_EQ(rows.back().COMMENTO, "Dry, 18 \xC2\xB0"
                                            "C");
            // The first table row, then the block logger's own track, kept in the settings for the next.
            const std::string trackName =
                c.model == 320 ? "Franciacorta" : imagegen::DefaultSession(301).track;
            ASSERT_TRUE(FindLookupRow(db, kLookupTracks, trackName, track)) << trackName;
            EXPECT_EQ(rows.back().CODICE_PISTA, track.code);
            db.Close();
        }

        // The analysis side's own connection reads the row as the download wrote it.
        trelvo::CQirGestioneDBProveTrelvo analysisDb;
        std::string error;
        ASSERT_EQ(analysisDb.OpenTestDatabase(Program() + "/DATABASE", error), 1) << error;
        trelvo::tagPROVA_DB listed;
        bool found = false;
        for (int r = analysisDb.m_pDbProve->FindRecord(&listed, trelvo::find_code::kFirst, nullptr);
             r == 1 && !found;
             r = analysisDb.m_pDbProve->FindRecord(&listed, trelvo::find_code::kNext, nullptr))
            found = listed.NOME_FILE == name + ".zoz";
        analysisDb.CloseTestDatabase();
        ASSERT_TRUE(found);
        EXPECT_EQ(listed.NOME_PROVA, name);
        EXPECT_EQ(listed.NUMERO_GIRI_PROVA, static_cast<LONG>(LapsOf(c.model)));

        // The Run manager lists the new test once refreshed, newest first, and loads it
        // with the session's laps.
        EXPECT_EQ(runManager.RowOf(name), -1) << "listed before the refresh";
        runManager.UpdateAllViews(trelvo::kHintDatabaseChanged);
        const int row = runManager.RowOf(name);
        ASSERT_EQ(row, 0);
        runManager.Select(row);
        EXPECT_TRUE(runManager.view->IsCommandEnabled(trelvo::ID_DATA_LOAD));
        runManager.view->OnLoad();
        int slot = -1;
        ASSERT_TRUE(runManager.Doc().FindLoadedRun(Program() + "/DATA/", name + ".zoz", &slot, -1));
        EXPECT_EQ(runManager.Doc().GetLoadedCount(), 1);
        const trelvo::CQirGestioneZOZrunlap& run = runManager.Doc().Slot(slot);
        EXPECT_EQ(run.GetRunData().header.lapCount, static_cast<SHORT>(LapsOf(c.model)));
        EXPECT_GT(run.GetRunData().header.lapCount, 0);
        // Every run of the session is there with its laps, their times to the 10 ms the loggers keep.
        const imagegen::SessionDescription session = imagegen::DefaultSession(c.model);
        EXPECT_EQ(runManager.Doc().GetTotalLapCount(), static_cast<int>(session.runs.size())); // runs loaded
        ASSERT_EQ(run.GetRunData().laps.size(), LapsOf(c.model));
        std::size_t lap = 0;
        for (const imagegen::RunDescription& sessionRun : session.runs)
            for (const imagegen::LapDescription& sessionLap : sessionRun.laps) {
                SCOPED_TRACE(lap);
                EXPECT_EQ(run.GetRunData().laps[lap].runId, sessionRun.runId);
                EXPECT_NEAR(static_cast<double>(run.GetRunData().laps[lap].lapTime), sessionLap.timeMs, 10.0);
                ++lap;
            }
        EXPECT_EQ(trelvo::ZozText(run.GetRunData().testInfo.testName), name);
        if (c.model == 301) {
            // The block logger's stored driver is the test's.
            EXPECT_EQ(trelvo::ZozText(run.GetRunData().testInfo.driver), session.driver);
        }
        if (c.model == 320) {
            platform::ui::ProcessPendingEvents();
            testsupport::Screenshot(*runManager.view, "RunManagerAfterDownload");
        }
        runManager.Doc().UnloadRun(static_cast<UINT>(slot), -1);
        EXPECT_EQ(runManager.Doc().GetLoadedCount(), 0);
        EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts().front();
        WaitForDownloadWorker(testsupport::kWaitBoundMs);
        platform::SimulatedUsbBus::DetachAll();
    }
}

// Browse answered with a name that has the image copy's extension (or the
// other family's): the run file is still "<name>.zoz" beside its copy, the
// copy keeps the downloaded image whole, the row names the run file, and the
// Run manager opens the test from that row.
TEST_F(DownloadRoad, BrowsedNameWithAnotherExtensionOpensInTheRunManager) {
    struct Case {
        int model;
        const char* chosen;
        const char* copyExtension;
    };
    AnalysisRunManager runManager;
    ASSERT_TRUE(runManager.IsOpen());
    for (const Case c : {Case{320, "Heat2.dat", ".imd"}, Case{320, "Heat4.imd", ".imd"},
                         Case{311, "Heat5.dat", ".dat"}, Case{311, "Heat6.imd", ".dat"}}) {
        SCOPED_TRACE(c.chosen);
        Attach(c.model);
        const std::string name = fs::path(c.chosen).stem().string();
        const std::string runs = temp.File("runs") + "/";
        CScarvonApp app;
        modals.Add([&](CDialog& d) {
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
        });
        modals.Add([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            EXPECT_GT(dlui::ServeDownload(dlg), 0);
            ASSERT_FALSE(dlg.IsEnded());
            common.AddSaveFile(runs + c.chosen);
            dlg.GetDlgItemAs<CButton>(IDC_BROWSE)->Click();
            EXPECT_EQ(dlg.TestName(), name);
            dlg.GetDlgItemAs<CButton>(IDC_CHECK_CLEAR)->SetCheck(1);
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_TRUE(dlg.IsEnded());
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
        });
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
        WaitForDownloadWorker(testsupport::kWaitBoundMs);
        EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts().front();

        // Two files: the run file and the whole image beside it.
        const std::string image = Program() + "/" + (c.model == 311 ? kPageFileName : kImageFileName);
        ASSERT_TRUE(fs::exists(runs + name + ".zoz"));
        ASSERT_TRUE(fs::exists(runs + name + c.copyExtension));
        EXPECT_EQ(fs::file_size(runs + name + c.copyExtension), fs::file_size(image));
        const std::vector<tagPROVA_DB> rows = Rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().NOME_FILE, name + ".zoz");
        EXPECT_EQ(rows.back().PATH_FILE, runs);
        EXPECT_TRUE(fs::exists(rows.back().PATH_FILE + rows.back().NOME_FILE));

        // The Run manager lists the row and loads the run file it names.
        runManager.UpdateAllViews(trelvo::kHintDatabaseChanged);
        const int row = runManager.RowOf(name);
        ASSERT_EQ(row, 0);
        runManager.Select(row);
        runManager.view->OnLoad();
        int slot = -1;
        ASSERT_TRUE(runManager.Doc().FindLoadedRun(runs, name + ".zoz", &slot, -1));
        EXPECT_EQ(runManager.Doc().Slot(slot).GetRunData().header.lapCount,
                  static_cast<SHORT>(LapsOf(c.model)));
        runManager.Doc().UnloadRun(static_cast<UINT>(slot), -1);
        EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts().front();
        platform::SimulatedUsbBus::DetachAll();
    }
}

// Model 48 asks for no download dialog: the main dialog finds it, opens
// nothing and closes on its next tick, half a second later. Nothing is read
// from the logger's memory, saved or erased.
TEST_F(DownloadRoad, Model48OpensNoDialogAndTheProgramEnds) {
    Attach(48);
    CScarvonApp app;
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_EQ(main.LoggerInfo().ModelCode(), 48u);
        EXPECT_EQ(main.LastDialogKind(), 2);
        EXPECT_TRUE(main.IsDone());
        EXPECT_FALSE(main.IsEnded());
        EXPECT_EQ(main.GetTimerElapse(kDetectTimer), kDetectPollMs);
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_TRUE(main.IsEnded());
    });
    CScarvonDlg main;
    main.SetDriveRoots({temp.File("no-card")});
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_EQ(modals.Shown().size(), 1u); // the main dialog alone
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts().front();
    EXPECT_EQ(logger->EraseCount(), 0);
    EXPECT_FALSE(fs::exists(Program() + "/" + kImageFileName));
    EXPECT_TRUE(FilesWith(Program() + "/DATA", ".zoz").empty());
    EXPECT_TRUE(Rows().empty());
    platform::SimulatedUsbBus::DetachAll();
}

// Unplugged after a few commands of the download, or stalled in a transfer:
// the dialog keeps serving its timers without waiting for the worker, the
// user leaves with Cancel (bounded), and nothing is saved or recorded.
TEST_F(DownloadRoad, UnpluggedOrStalledLoggerRecordsNothing) {
    enum class Mode { Unplugged, StalledCancel, StalledLeave };
    for (const Mode mode : {Mode::Unplugged, Mode::StalledCancel, Mode::StalledLeave}) {
        const bool stall = mode != Mode::Unplugged;
        SCOPED_TRACE(static_cast<int>(mode));
        const std::size_t boxesBefore = boxes.Boxes().size();
        // Leaving through OK waits for the worker on the platform clock: a
        // manual one shows the bound without the test waiting it out.
        std::unique_ptr<platform::ManualClock> manual;
        std::unique_ptr<platform::ScopedClock> scopedClock;
        if (mode == Mode::StalledLeave) {
            manual = std::make_unique<platform::ManualClock>();
            scopedClock = std::make_unique<platform::ScopedClock>(*manual);
        }
        Attach(320);
        // The transfers of one identification: the main dialog's and the worker's come first.
        CloseLoggerDevice();
        ASSERT_NE(CheckUsbDriver(), nullptr);
        tagZOZ_LOGGERINFO info;
        ASSERT_EQ(ReadLoggerHeader(info), 320u);
        CloseLoggerDevice();
        const int headerCommands = logger->CommandCount(), headerReads = logger->ReadCount();
        logger->Reset();
        std::shared_ptr<testsupport::StallingUsbDevice> stalling;
        if (stall) {
            stalling = std::make_shared<testsupport::StallingUsbDevice>(logger, 2 * headerReads + 4);
            platform::SimulatedUsbBus::DetachAll();
            platform::SimulatedUsbBus::Attach(stalling);
        } else {
            logger->Faults().unplugAfterCommands = 2 * headerCommands + 4;
        }
        const std::size_t rowsBefore = Rows().size();
        CScarvonApp app;
        modals.Add([&](CDialog& d) {
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
        });
        modals.Add([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            if (stall) {
                ASSERT_TRUE(stalling->WaitStalled());
                // Ticks while the worker hangs (until released, which comes
                // later) return: the dialog stays responsive. The wall-time
                // bound only keeps a broken run from hanging.
                const auto before = std::chrono::steady_clock::now();
                EXPECT_EQ(dlui::ServeDownload(dlg, 0, 5), 5);
                EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
                EXPECT_FALSE(dlg.IsEnded());
                EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
                if (mode == Mode::StalledCancel) {
                    // Cancel asks nothing (no data yet) and returns after its
                    // bound although the worker still hangs.
                    dlg.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                    EXPECT_LT(std::chrono::steady_clock::now() - before,
                              std::chrono::milliseconds(60000 + CScaricoDatiProcess::kDefaultCancelWaitMs));
                    EXPECT_EQ(dlg.GetEndResult(), IDCANCEL);
                } else {
                    // OK asks the leave question; Yes waits for the worker at most its bound.
                    boxes.Answer(IDYES);
                    const auto tick = manual->TickMs();
                    dlg.OnOK();
                    EXPECT_LE(manual->TickMs() - tick, kDownloadStopWaitMs + 200u);
                    EXPECT_GE(manual->TickMs() - tick, kDownloadStopWaitMs);
                    EXPECT_EQ(dlg.GetEndResult(), IDOK);
                    ASSERT_EQ(BoxTexts().size(), boxesBefore + 1); // the question only
                    EXPECT_EQ(BoxTexts().back(),
                              "You have NOT SAVED data!\n\nDo you really want to exit now?\n");
                }
                EXPECT_TRUE(dlg.IsEnded());
                stalling->Release();
            } else {
                dlui::ServeDownload(dlg);
                EXPECT_TRUE(dlg.IsEnded()); // the failure ended it
                EXPECT_EQ(dlg.GetEndResult(), IDCANCEL);
            }
        });
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
        WaitForDownloadWorker(testsupport::kWaitBoundMs);
        EXPECT_TRUE(main.IsEnded());
        if (!stall) {
            ASSERT_FALSE(boxes.Boxes().empty());
            // Named as the command line names it.
            EXPECT_EQ(BoxTexts().front(), "The logger was disconnected during the download.");
        }
        // Nothing saved: no run file, no image under its own name, no row, no erase.
        EXPECT_TRUE(FilesWith(Program() + "/DATA", ".zoz").empty());
        EXPECT_FALSE(fs::exists(Program() + "/" + kImageFileName));
        EXPECT_EQ(Rows().size(), rowsBefore);
        EXPECT_EQ(logger->EraseCount(), 0);
        platform::SimulatedUsbBus::DetachAll();
    }
}

} // namespace
