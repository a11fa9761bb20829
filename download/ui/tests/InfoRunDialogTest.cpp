// The run list dialog: opening with and without runs, a download on the
// simulated logger, saving the chosen runs with nothing partial recorded as
// saved, and the run-list file kept between sessions (also when damaged).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/RunFileNames.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/Dlg_NamingZoz.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Profile.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/UnopenableFile.h"
#include "tools/imagegen/ImageFiles.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"
#include "tools/simlogger/SimulatedLogger.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

// One run-list pair as the file holds it (test-side builder).
std::vector<unsigned char> Pair(const std::string& driver, std::uint32_t version = 60221) {
    std::vector<unsigned char> b(26 + 848, 0);
    b[0] = 'R';
    b[1] = 'I';
    platform::le::PutU32(b.data(), 2, version);
    for (int i = 0; i < 5; ++i)
        platform::le::PutU32(b.data(), 6 + 4 * i, 0xFFFFFFFFu);
    unsigned char* r = b.data() + 26;
    r[0] = 'I';
    r[1] = 'R';
    platform::le::PutU32(r, 2, version);
    platform::le::PutU32(r, 6, 44);   // logger id
    platform::le::PutU32(r, 10, 101); // model
    platform::le::PutU32(r, 22, 2020);
    platform::le::PutU32(r, 26, 2);
    platform::le::PutU32(r, 30, 3);
    std::memcpy(r + 309, driver.data(), std::min<std::size_t>(driver.size(), 255));
    platform::le::PutU32(r, 564, 3);
    return b;
}

// What a download leaves of a run's memory image.
enum class LeftImage { Valid, Refused, Missing };

// A download worker that leaves each queued run's memory image as chosen (a
// valid one unless told otherwise; a refused one is one the run-file builder
// does not accept) and reports success.
DownloadWorkerProc ImageWorker(const std::string& folder,
                               std::function<LeftImage(const CInfoRun&)> choose = nullptr) {
    return [folder, choose](CThreadDwldMsg& s) {
        s.SetWorkerStarted(1);
        for (const auto& [key, value] : g_mapDownloadQueue->GetItems()) {
            const auto& run = *static_cast<CInfoRun*>(value);
            const LeftImage image = choose ? choose(run) : LeftImage::Valid;
            if (image == LeftImage::Valid)
                imagegen::WriteImageFile(imagegen::BuildLoggerMemory(imagegen::DefaultSession(301)),
                                         MakeRunImdPath(folder, run));
            else if (image == LeftImage::Refused)
                std::ofstream(MakeRunImdPath(folder, run), std::ios::binary) << std::string(4096, 'Z');
        }
        RecordWorkerResult(s, kWorkerOk);
    };
}

// Unticks the run of a driver in the grid, with the clicks a user makes.
void UntickRun(CGridInfoRun& g, const std::string& driver) {
    int row = -1;
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, 3) == driver) row = r;
    ASSERT_GT(row, 0) << driver;
    g.UserClick(row, 1);
    g.UserClick(row, 1);
    EXPECT_FALSE(g.GetCellCheck(row, 1)) << driver;
}

class InfoRunTest : public dlui::ProgramFolderTest {
protected:
    void SetUp() override {
        platform::SimulatedUsbBus::DetachAll();
        MakeTestsDb();
        fs::create_directories(Folder() + "DATA");
    }
    void TearDown() override {
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
        platform::SimulatedUsbBus::DetachAll();
    }
    // Serves the progress control's timers until a result arrives or the dialog ends.
    static void DriveDownload(CDlg_InfoRun& dlg) { dlui::DriveInfoRunDownload(dlg); }
    std::vector<tagPROVA_DB> Rows() { return dlui::ReadTestRows(Folder() + "DATABASE/"); }
    static std::vector<std::string> Files(const std::string& dir) { return dlui::FilesIn(dir); }
    std::vector<std::string> BoxTexts() { return testsupport::BoxTexts(boxes); }
    // Downloads the chosen runs and saves them with OK, which ends the dialog.
    void DownloadChosenAndSave(CDlg_InfoRun& dlg) {
        dlg.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded()) << ::testing::PrintToString(BoxTexts());
    }
};

TEST_F(InfoRunTest, OpeningWithoutRunsListsNothingAndStartsNothing) {
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_EQ(dlg.Grid().GetRowCount(), 1);
        for (int id : {IDC_IR_SELECT_ALL, IDC_IR_UNSELECT_ALL, IDC_IR_DOWNLOAD_SEL, IDC_IR_ERASE_SEL, IDOK})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        for (int id : {IDC_IR_SORT, IDC_IR_SORT_LABEL, IDC_IR_REMOVE_SAVED, IDC_IR_ICON, IDC_IR_FIELD})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
        EXPECT_FALSE(dlg.Process().IsRunning());
        // Nothing downloads, and the list says so.
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_STATUS), "Nothing is being downloaded.");
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_PERCENT), "");
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_FOLDER), Folder() + "DATA/");
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_NAME_PATTERN),
                  "<Track> <Driver> <Day>-<Month>-<Year> <Logger type>.zoz");
        EXPECT_NE(d.GetWindowText().find("2.20.20 build 060330"), std::string::npos);
        // The chosen folder is shown with its trailing separator; a cancelled choice changes nothing.
        platform::ui::ScriptedCommonDialogs common;
        platform::ui::SetCommonDialogs(&common);
        common.AddFolder(Folder() + "runs");
        common.AddFolder("");
        d.GetDlgItemAs<CButton>(IDC_IR_CHOOSE_FOLDER)->Click();
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_FOLDER), Folder() + "runs/");
        d.GetDlgItemAs<CButton>(IDC_IR_CHOOSE_FOLDER)->Click();
        EXPECT_EQ(dlg.RunFolder(), Folder() + "runs/");
        platform::ui::SetCommonDialogs(nullptr);
        // The window cannot be made smaller than its opening size.
        CRect before, after;
        d.GetWindowRect(&before);
        d.MoveWindow(0, 0, 200, 150);
        d.GetWindowRect(&after);
        EXPECT_GE(after.Width(), before.Width());
        EXPECT_GE(after.Height(), before.Height());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun dlg("");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(BoxTexts().empty());
    // The naming settings were written on closing.
    EXPECT_EQ(GetPrivateProfileString("ZOZ_Path_Folder", "path", "", Folder() + "QIR_scaricocentraline.ini"),
              Folder() + "runs/");

    // A memory card lists no runs, whatever runs it is given; recovery mode starts nothing.
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_EQ(dlg.LoggerRunIds().GetCount(), 2u);
        EXPECT_EQ(dlg.Runs().GetCount(), 0u);
        EXPECT_EQ(dlg.Grid().GetRowCount(), 1);
        for (int id : {IDC_IR_SELECT_ALL, IDC_IR_DOWNLOAD_SEL, IDOK})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(dlg.Process().IsRunning());
        EXPECT_NE(d.GetWindowText().find(" - IMD RECOVER"), std::string::npos);
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_STATUS), "IMD file loaded");
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_PERCENT), "100 %");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun card("/media/card/");
    InfoRunAppFlags flags;
    flags.normalMode = 0;
    card.SetAppFlags(flags);
    card.SetLoggerRuns({dlui::RunTableEntry("A", "T", 1, 101, 1), dlui::RunTableEntry("B", "T", 2, 101, 2)});
    EXPECT_EQ(card.DoModal(), IDCANCEL);
}

// The run-list models' download on the simulated logger ends as a failure:
// the dialog closes through Cancel and nothing is recorded as saved.
TEST_F(InfoRunTest, OneRunDownloadsAtOnceOnTheSimulatedLoggerAndSavesNothingOnFailure) {
    auto session = imagegen::DefaultSession(398);
    session.model = 101;
    platform::SimulatedUsbBus::Attach(
        std::make_shared<simlogger::SimulatedLogger>(imagegen::BuildLoggerMemory(session)));
    testsupport::ScopedEnv sim{"FENNO_SIMULATED_LOGGER", ""};
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        ASSERT_EQ(dlg.Runs().GetCount(), 1u);
        auto* run = static_cast<CInfoRun*>(dlg.Runs().GetItems().begin()->second);
        EXPECT_EQ(run->m_selected, 1);
        EXPECT_EQ(run->m_driver, "Anna");
        EXPECT_EQ(run->m_laps, 5);
        EXPECT_TRUE(dlg.Process().IsRunning());
        for (int id : {IDC_IR_SELECT_ALL, IDC_IR_DOWNLOAD_SEL})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled());
        DriveDownload(dlg);
        EXPECT_TRUE(dlg.IsEnded());
    });
    CDlg_InfoRun dlg("");
    dlg.SetLoggerRuns({dlui::RunTableEntry("Anna", "Lonato", 3, 101, 4)});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Named as the command line names it: the run-list download reads no memory image.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Error on download operation.\nThe logger's memory could not be read."});
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Files(Folder() + "DATA").empty());
    EXPECT_EQ(fs::file_size(Folder() + "dwld.irf"), 0u);
}

// Three runs downloaded; the second one's image is missing. The first is saved
// with its row, the save stops, the dialog stays open; after unticking the
// second, OK saves the third only and closes. The run-list file keeps both.
TEST_F(InfoRunTest, SavingChosenRunsRecordsOnlyWhatWasWhollySaved) {
    const std::string folder = Folder();
    DownloadWorkerProc worker = ImageWorker(folder, [](const CInfoRun& run) {
        return run.m_driver == "Bea" ? LeftImage::Missing : LeftImage::Valid; // Bea's never downloaded
    });
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        ASSERT_EQ(dlg.Grid().GetRowCount(), 4);
        EXPECT_TRUE(d.GetDlgItem(IDC_IR_SELECT_ALL)->IsWindowEnabled());
        d.GetDlgItemAs<CButton>(IDC_IR_ERASE_SEL)->Click();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"OnBnClickedButtonEraseSel: WIP"});
        testsupport::Screenshot(d, "run-list-dialog");
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        ASSERT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_STATUS), "Download operation completed!");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        auto texts = BoxTexts();
        // One box for the fault: its cause.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1],
                  "IMD file not found, it is impossible to create the ZOZ file.\nTry to download data "
                  "from your logger again.");
        // Only Anna's run is saved so far.
        EXPECT_EQ(Files(folder + "DATA"), (std::vector<std::string>{"Lonato Anna 1-6-2000 logger.imd",
                                                                    "Lonato Anna 1-6-2000 logger.zoz"}));
        // Untick Bea and save again.
        UntickRun(dlg.Grid(), "Bea");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded());
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns({dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1),
                       dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2),
                       dlui::RunTableEntry("Carla", "Lonato", 3, 101, 3)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].NOME_FILE, "Lonato Anna 1-6-2000 logger.zoz");
    EXPECT_EQ(rows[0].PATH_FILE, folder + "DATA/");
    EXPECT_EQ(rows[1].NOME_PROVA, "Lonato Carla 3-6-2000 logger");
    EXPECT_GT(rows[1].NUMERO_GIRI_PROVA, 0);
    EXPECT_EQ(Files(folder + "DATA").size(), 4u);
    EXPECT_EQ(fs::file_size(folder + "dwld.irf"), 2u * (26 + 848));

    // The next session reads both saved runs back and keeps them.
    dialogs.Add([&](CDialog& d) {
        auto& next = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_EQ(next.SavedRuns().GetCount(), 2u);
        auto* first = static_cast<CInfoRun*>(next.SavedRuns().GetItems().begin()->second);
        EXPECT_EQ(first->m_driver, "Anna");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun next("");
    next.DoModal();
    EXPECT_EQ(fs::file_size(folder + "dwld.irf"), 2u * (26 + 848));
}

// The rows are keyed by their logger run ids' keys, and a save marks and
// appends each run under its own id: runs supplied by the program (whose ids
// are keyed by their records' numbers, so the grid finds them too), an id
// under a key of its own, and an id already saved, which gets no row.
TEST_F(InfoRunTest, RunsAreKeyedSavedAndAppendedByTheirLoggerRunIds) {
    const std::string folder = Folder();
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    std::vector<LONG> supplied;
    for (const auto& [key, value] : dlg.LoggerRunIds().GetItems()) {
        EXPECT_EQ(static_cast<CInfoRunId*>(value)->m_key, key);
        supplied.push_back(key);
    }
    ASSERT_EQ(supplied.size(), 2u);
    constexpr LONG kOwnKey = 900000, kSavedKey = 900001;
    auto* own = new CInfoRunId;
    own->m_key = kOwnKey;
    dlg.LoggerRunIds().Add(kOwnKey, own);
    auto* saved = new CInfoRunId;
    saved->m_key = kSavedKey;
    saved->m_saved = 1;
    dlg.LoggerRunIds().Add(kSavedKey, saved);

    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        std::vector<LONG> keys;
        for (const auto& [key, value] : dlg.Runs().GetItems())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<LONG>{supplied[0], supplied[1], kOwnKey}));
        // A supplied run's record carries its key as its number: its row finds it.
        for (std::size_t i = 0; i < supplied.size(); ++i) {
            auto* run = static_cast<CInfoRun*>(dlg.Runs().GetItems().at(supplied[i]));
            EXPECT_EQ(run->m_id, supplied[i]);
            EXPECT_EQ(run->m_driver, i == 0 ? "Anna" : "Bea");
        }
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded()) << ::testing::PrintToString(BoxTexts());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    for (const auto& [key, value] : dlg.LoggerRunIds().GetItems()) {
        EXPECT_EQ(static_cast<CInfoRunId*>(value)->m_key, key); // no id was re-keyed
        EXPECT_EQ(static_cast<CInfoRunId*>(value)->m_saved, 1) << key;
    }
    EXPECT_EQ(Rows().size(), 3u);
    // One pair per saved run, each with its own run.
    ASSERT_EQ(fs::file_size(folder + "dwld.irf"), 3u * (26 + 848));
    dialogs.Add([&](CDialog& d) {
        std::multiset<std::string> drivers;
        for (const auto& [key, value] : dynamic_cast<CDlg_InfoRun&>(d).SavedRuns().GetItems())
            drivers.insert(static_cast<CInfoRun*>(value)->m_driver);
        EXPECT_EQ(drivers, (std::multiset<std::string>{"", "Anna", "Bea"}));
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun next("");
    next.DoModal();
}

// A downloaded image the run-file builder refuses: no run file and no row,
// the dialog stays open, and the copy of the image beside the run file stays
// (the user's only copy of that download).
TEST_F(InfoRunTest, ARefusedImageLeavesNothingUnderItsName) {
    const std::string folder = Folder();
    DownloadWorkerProc worker = ImageWorker(folder, [](const CInfoRun&) { return LeftImage::Refused; });
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        DriveDownload(dlg); // one run: its download started by itself
        const std::size_t before = BoxTexts().size();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        // One box for the fault: the builder's, naming the image refused.
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_EQ(BoxTexts().back().rfind("The memory image ", 0), 0u) << BoxTexts().back();
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns({dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1)});
    dlg.DoModal();
    // The copy is taken back with the run file, so that the next OK gets the
    // same name; the downloaded image stays in the program folder.
    EXPECT_TRUE(Files(folder + "DATA").empty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(fs::file_size(folder + "dwld.irf"), 0u);
}

// The run-list file after two runs are saved by one OK: a pair per run in the
// runs' order, each run record as the dialog built it (never downloaded by
// this save: its "downloaded" byte stays 0) with its run file's name.
TEST_F(InfoRunTest, SavedRunsAreAppendedAsTheirRecordsStand) {
    const std::string folder = Folder();
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) { DownloadChosenAndSave(dynamic_cast<CDlg_InfoRun&>(d)); });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Rows().size(), 2u);

    const std::string bytes = testsupport::TempDir::Read(folder + "dwld.irf");
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    constexpr std::size_t kPair = 26 + 848;
    ASSERT_EQ(bytes.size(), 2 * kPair);
    const struct {
        const char* driver;
        const char* runFile;
        std::uint32_t loggerId;
    } expected[] = {{"Anna", "Lonato Anna 1-6-2000 logger.zoz", 7001},
                    {"Bea", "Lonato Bea 2-6-2000 logger.zoz", 7002}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].driver);
        const unsigned char* id = file + i * kPair;
        const unsigned char* run = id + 26;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(id), 2), "RI");
        EXPECT_EQ(platform::le::U32(id, 2), 60221u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(run), 2), "IR");
        EXPECT_EQ(platform::le::U32(run, 2), 60221u);
        EXPECT_EQ(platform::le::U32(run, 6), expected[i].loggerId);
        EXPECT_EQ(platform::le::U32(run, 10), 101u);
        EXPECT_STREQ(reinterpret_cast<const char*>(run + 54), "Lonato");
        EXPECT_STREQ(reinterpret_cast<const char*>(run + 309), expected[i].driver);
        EXPECT_EQ(platform::le::U32(run, 568), 5u); // laps 5 to 9
        EXPECT_EQ(run[572], 0) << "downloaded";
        EXPECT_STREQ(reinterpret_cast<const char*>(run + 573), expected[i].runFile);
    }
}

// A save that fails for one run appends nothing, though another run was
// saved with its files and row; the next OK that succeeds records that run
// once.
TEST_F(InfoRunTest, AFailedSaveAppendsNothing) {
    const std::string folder = Folder();
    DownloadWorkerProc worker = ImageWorker(folder, [](const CInfoRun& run) {
        return run.m_driver == "Anna" ? LeftImage::Refused : LeftImage::Valid;
    });
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        const std::size_t before = BoxTexts().size();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_EQ(BoxTexts().back().rfind("The memory image ", 0), 0u) << BoxTexts().back();
        EXPECT_EQ(Files(folder + "DATA"), (std::vector<std::string>{"Lonato Bea 2-6-2000 logger.imd",
                                                                    "Lonato Bea 2-6-2000 logger.zoz"}));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].NOME_FILE, "Lonato Bea 2-6-2000 logger.zoz");
        EXPECT_EQ(fs::file_size(folder + "dwld.irf"), 0u);
        // Anna unticked: the next OK saves nothing new and succeeds.
        UntickRun(dlg.Grid(), "Anna");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded());
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Rows().size(), 1u);
    const std::string file = testsupport::TempDir::Read(folder + "dwld.irf");
    ASSERT_EQ(file.size(), 26u + 848u);
    EXPECT_STREQ(file.c_str() + 26 + 309, "Bea");
}

// A tests database that cannot be opened: the runs are listed and
// downloaded, but OK saves none of them: one box names the database and its
// cause, nothing is written into DATA nor appended to the run-list file, and
// the dialog stays open.
TEST_F(InfoRunTest, ATestsDatabaseThatCannotBeOpenedSavesNoRun) {
    const std::string folder = Folder();
    testsupport::UnopenableFile damaged(folder + "DATABASE/ZozTest_DB_fenno.mdb",
                                        testsupport::Unopenable::Damaged);
    ASSERT_TRUE(damaged.Made());
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_FALSE(dlg.TestsDb().IsOpen());
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        const std::size_t before = BoxTexts().size();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(BoxTexts().size(), before + 1);
        const std::string told = BoxTexts().back();
        EXPECT_NE(
            told.find("The tests database " + folder + "DATABASE/ZozTest_DB_fenno.mdb cannot be opened"),
            std::string::npos)
            << told;
        EXPECT_NE(told.find("file is not a database"), std::string::npos) << told;
        EXPECT_EQ(Files(folder + "DATA"), std::vector<std::string>{});
        EXPECT_EQ(fs::file_size(folder + "dwld.irf"), 0u);
        d.EndDialog(IDCANCEL);
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A tests database without its tables (an empty file): OK saves no run and
// names the database and what it lacks, the file stays as it was; once the
// file is a tests database again, the next OK of the same dialog saves the
// downloaded runs, without a new download.
TEST_F(InfoRunTest, ATestsDatabaseWithoutItsTablesIsAskedAgainAtEachOk) {
    const std::string folder = Folder();
    const std::string database = folder + "DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database);
    { std::ofstream(database, std::ios::binary | std::ios::trunc); }
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_FALSE(dlg.TestsDb().IsOpen());
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        const std::size_t before = BoxTexts().size();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_NE(BoxTexts().back().find("The tests database " + database + " cannot be opened"),
                  std::string::npos)
            << BoxTexts().back();
        EXPECT_NE(BoxTexts().back().find("holds none of the tests database's tables"), std::string::npos)
            << BoxTexts().back();
        EXPECT_EQ(testsupport::TempDir::Read(database), "");
        EXPECT_EQ(Files(folder + "DATA"), std::vector<std::string>{});
        // The file made a tests database again while the dialog is open.
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded()) << ::testing::PrintToString(BoxTexts());
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Rows().size(), 2u);
}

// A tests database with one page of a table lost: OK saves no run and tells
// it once, with the error icon, naming the database and the damage (never
// the layer's raw record-set text); the file is not written. Put back whole,
// the next OK of the same dialog saves the downloaded runs.
TEST_F(InfoRunTest, ATestsDatabaseWithAPageLostIsToldOnceAndAskedAgainAtOk) {
    const std::string folder = Folder();
    const std::string database = folder + "DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database);
    std::string why;
    ASSERT_TRUE(testsupport::ZeroTableRootPage(database, "TAB_PROVE", &why)) << why;
    const std::string damaged = testsupport::TempDir::Read(database);
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_FALSE(dlg.TestsDb().IsOpen());
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        DriveDownload(dlg);
        const std::size_t before = boxes.Boxes().size();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_NE(shown.back().text.find("The tests database " + database + " cannot be opened"),
                  std::string::npos)
            << shown.back().text;
        EXPECT_NE(shown.back().text.find("The file is damaged: "), std::string::npos) << shown.back().text;
        EXPECT_EQ(shown.back().text.find("ERROR opening recordset"), std::string::npos) << shown.back().text;
        EXPECT_TRUE(testsupport::TempDir::Read(database) == damaged) << "the file was written";
        EXPECT_EQ(Files(folder + "DATA"), std::vector<std::string>{});
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(dlg.IsEnded()) << ::testing::PrintToString(BoxTexts());
    });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns(
        {dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Bea", "Lonato", 2, 101, 2)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Rows().size(), 2u);
}

// The run-list file damaged: counts of pairs, letters, versions and lengths
// tampered; the good pairs before the damage are read, the file is cut there
// so that a pair appended later reads back.
TEST_F(InfoRunTest, ADamagedRunListFileKeepsItsGoodPairs) {
    std::mt19937 rng(20261214);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int pairs = static_cast<int>(rng() % 4);
        std::vector<unsigned char> file;
        for (int i = 0; i < pairs; ++i) {
            auto p = Pair("D" + std::to_string(i));
            file.insert(file.end(), p.begin(), p.end());
        }
        int good = pairs;
        auto damaged = Pair(std::string(300, 'z')); // a text filling its whole field
        switch (round % 6) {
        case 0:
            damaged[26] = 'X';
            break; // run letters
        case 1:
            damaged[0] = 'r';
            break; // id letters
        case 2:
            damaged.resize(26 + rng() % 848);
            break; // cut short
        case 3:
            platform::le::PutU32(damaged.data(), 26 + 22, 1);
            break; // impossible year
        case 4:
            platform::le::PutU32(damaged.data(), 26 + 2, 60220);
            break; // an old version: no fields
        default:
            ++good;
            break; // whole, with a full text
        }
        file.insert(file.end(), damaged.begin(), damaged.end());
        if (round % 6 == 4) file.push_back(0x55); // and garbage where the next pair should be
        program.Write("dwld.irf", file);
        std::size_t read = 0;
        dialogs.Add([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
            read = dlg.SavedRuns().GetCount();
            // Save one run as if downloaded and saved: its pair is appended.
            auto* id = static_cast<CInfoRunId*>(dlg.LoggerRunIds().GetItems().begin()->second);
            id->m_saved = 1;
            dlg.AppendSavedRuns();
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        CDlg_InfoRun dlg("");
        dlg.SetLoggerRuns(
            {dlui::RunTableEntry("New", "T", 1, 101, 1), dlui::RunTableEntry("Other", "T", 2, 101, 2)});
        dlg.DoModal();
        const std::size_t expected = static_cast<std::size_t>(good) + (round % 6 == 4 ? 1 : 0);
        EXPECT_EQ(read, expected);
        // An old-version run record is its letters and version only (6 of its 848 bytes).
        EXPECT_EQ(fs::file_size(Folder() + "dwld.irf"),
                  (expected + 1) * (26 + 848) - (round % 6 == 4 ? 842 : 0));
        // Reopened, the appended pair is there after the good ones.
        std::size_t again = 0;
        dialogs.Add([&](CDialog& d) {
            again = dynamic_cast<CDlg_InfoRun&>(d).SavedRuns().GetCount();
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        CDlg_InfoRun reopened("");
        reopened.DoModal();
        EXPECT_EQ(again, expected + 1);
    }
}

// A composed name too long for its run file's name field is shortened where
// the list shows it (with room for a number); a naming list whose names do
// not fit is refused at OK with the command line's message and leaves the
// list as it was; one that fits is taken.
TEST_F(InfoRunTest, ComposedNamesFitTheirRunFiles) {
    const std::string track = "Autodromo Internazionale Mugello"; // the 32 bytes a logger holds
    auto clickItem = [](CDialog& naming, int index, int button) {
        naming.GetDlgItemAs<CListBox>(IDC_NZ_ITEMS)->SetCurSel(index);
        naming.GetDlgItemAs<CButton>(button)->Click();
    };
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        const auto* run = static_cast<CInfoRun*>(dlg.Runs().GetItems().begin()->second);
        // "<track> Anna 3-6-2000 <logger type>" as composed, whole: the grid
        // shows what the file would get, and a save refuses it as too long.
        EXPECT_EQ(run->m_runFileName.rfind(track + " Anna 3-6-2000 ", 0), 0u) << run->m_runFileName;
        bool shown = false;
        for (int r = 1; r < dlg.Grid().GetRowCount(); ++r)
            shown = shown || dlg.Grid().GetItemText(r, 16) == run->m_runFileName;
        EXPECT_TRUE(shown);

        // The track and the driver do not fit: refused at OK, the naming dialog stays open.
        dialogs.Add([&](CDialog& naming) {
            naming.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
            clickItem(naming, 0, IDC_NZ_ADD);
            clickItem(naming, 1, IDC_NZ_ADD);
            naming.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(naming.IsEnded());
            testsupport::Screenshot(naming, "naming-dialog-refused");
            naming.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        d.GetDlgItemAs<CButton>(IDC_IR_ZOZ_NAME)->Click();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{TestNameTooLongText(track + " Anna")});

        // The driver and the day fit.
        dialogs.Add([&](CDialog& naming) {
            naming.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
            clickItem(naming, 1, IDC_NZ_ADD);
            clickItem(naming, 4, IDC_NZ_ADD);
            naming.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_TRUE(naming.IsEnded());
        });
        d.GetDlgItemAs<CButton>(IDC_IR_ZOZ_NAME)->Click();
        EXPECT_EQ(run->m_runFileName, "Anna 3.zoz");
        EXPECT_EQ(BoxTexts().size(), 1u);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun dlg("");
    dlg.SetLoggerRuns({dlui::RunTableEntry("Anna", track.c_str(), 3, 101, 3),
                       dlui::RunTableEntry("Bea", "Monza", 4, 101, 4)});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// One naming rule for the naming dialog, the run list and the command line:
// a composed name that fits its field is kept whole (35 characters here); the
// leading blank of an empty first item stays; a taken name whose numbered
// form would not fit is refused everywhere with the same text, which says it
// is taken and shows the name given.
TEST_F(InfoRunTest, TheNamingRuleIsOneForTheDialogTheRunListAndTheCommandLine) {
    const std::string name = "Lonato Karting Mario Rossi 3-6-2000"; // 35 characters
    const std::string ini = Folder() + "QIR_scaricocentraline.ini";
    const int items[] = {1, 2, 5, 4, 3};
    for (int i = 0; i < 5; ++i)
        WritePrivateProfileString("ZOZ_Name_Items", "item" + std::to_string(i), std::to_string(items[i]),
                                  ini);
    WritePrivateProfileString("ZOZ_Name_Items", "item5", "0", ini);
    auto clickItem = [](CDialog& naming, int index, int button) {
        naming.GetDlgItemAs<CListBox>(IDC_NZ_ITEMS)->SetCurSel(index);
        naming.GetDlgItemAs<CButton>(button)->Click();
    };
    const std::string taken = RunNameTakenText(name, name + "_001");
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        CInfoRun* lonato = nullptr;
        CInfoRun* alpha = nullptr;
        for (const auto& [key, value] : dlg.Runs().GetItems()) {
            auto* run = static_cast<CInfoRun*>(value);
            (run->m_track == "Alpha" ? alpha : lonato) = run;
        }
        ASSERT_TRUE(lonato && alpha);
        EXPECT_EQ(lonato->m_runFileName, name + ".zoz");
        ZozTarget target;
        ASSERT_TRUE(BuildTarget(dlg.Composer(), dlg.RunFolder(), *lonato, target));
        EXPECT_EQ(target.title, name);

        // Taken: the naming dialog refuses the list at OK ...
        std::ofstream(Folder() + "DATA/" + name + ".zoz") << "x";
        dialogs.Add([&](CDialog& naming) {
            naming.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
            for (int code : items)
                clickItem(naming, code - 1, IDC_NZ_ADD);
            naming.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(naming.IsEnded());
            naming.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        d.GetDlgItemAs<CButton>(IDC_IR_ZOZ_NAME)->Click();
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], taken);
        // ... the run list's save refuses the run with the same text ...
        EXPECT_FALSE(BuildTarget(dlg.Composer(), dlg.RunFolder(), *lonato, target));
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[1], taken);
        // ... and the command line too, before anything is downloaded.
        DownloadAndSaveRequest request;
        request.folder = Folder() + "DATA";
        request.testName = name;
        request.loggerWaitMs = 0;
        const DownloadAndSaveOutcome outcome = DownloadAndSave(request);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, taken);

        // An empty driver first: the name keeps its leading blank.
        dialogs.Add([&](CDialog& naming) {
            naming.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
            clickItem(naming, 1, IDC_NZ_ADD);
            clickItem(naming, 0, IDC_NZ_ADD);
            naming.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_TRUE(naming.IsEnded());
        });
        d.GetDlgItemAs<CButton>(IDC_IR_ZOZ_NAME)->Click();
        EXPECT_EQ(alpha->m_runFileName, " Alpha.zoz");
        ASSERT_TRUE(BuildTarget(dlg.Composer(), dlg.RunFolder(), *alpha, target));
        EXPECT_EQ(target.title, " Alpha");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_InfoRun dlg("");
    dlg.SetLoggerRuns({dlui::RunTableEntry("Mario Rossi", "Lonato Karting", 3, 101, 3),
                       dlui::RunTableEntry("", "Alpha", 4, 101, 4)});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The run list saves each run through the marked save step of every save:
// its marker is there while the run is saved and gone after, and a save into
// the folder that a kill interrupted (a marker, its run file, the run file
// being written and the copy, no row) is finished first, nothing of it left,
// before any run is named: a killed save of a run's own name leaves the run
// its name.
TEST_F(InfoRunTest, RunListSavesAreMarkedAndFinishAKilledSave) {
    const std::string folder = Folder();
    const std::string data = folder + "DATA/";
    // The marker names the tests database the save records into and each
    // file the save made, with its identity (a JSON record a line).
    for (const std::string title : {"old", "Lonato Anna 1-6-2000 logger"}) {
        std::string marker = R"({"version":2,"run":")" + title + R"(.zoz","copy":")" + title +
                             R"(.imd","folder":")" + data + R"(","database":")" + folder + "DATABASE\"}\n";
        for (const std::string name : {title + ".zoz", title + ".zoz.part", title + ".imd"}) {
            std::ofstream(data + name) << "half";
            platform::FileIdentity made;
            ASSERT_TRUE(platform::GetFileIdentity(data + name, made));
            if (!made.bornNs) GTEST_SKIP() << "this file system keeps no birth times: a killed save's files stay";
            marker += R"({"made":")" + name + R"(","device":")" + std::to_string(made.device) +
                      R"(","inode":")" + std::to_string(made.inode) + R"(","size":)" +
                      std::to_string(made.size) + R"(,"born":)" + std::to_string(*made.bornNs) + "}\n";
        }
        std::ofstream(data + title + kSaveMarkerExtension) << marker;
    }
    std::vector<std::string> marked;
    int steps = 0;
    SetSaveStepObserver([&](SaveStep step) {
        ++steps;
        if (step != SaveStep::MarkerWritten) return;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().extension() == kSaveMarkerExtension) marked.push_back(entry.path().stem().string());
    });
    DownloadWorkerProc worker = ImageWorker(folder);
    CThreadDwldMsg status;
    dialogs.Add([&](CDialog& d) { DownloadChosenAndSave(dynamic_cast<CDlg_InfoRun&>(d)); });
    CDlg_InfoRun dlg("", nullptr, worker, &status);
    dlg.SetLoggerRuns({dlui::RunTableEntry("Anna", "Lonato", 1, 101, 1), dlui::RunTableEntry("Carla", "Lonato", 3, 101, 3)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    SetSaveStepObserver(nullptr);
    EXPECT_EQ(steps, 8); // four steps for each of the two runs
    EXPECT_EQ(marked, (std::vector<std::string>{"Lonato Anna 1-6-2000 logger", "Lonato Carla 3-6-2000 logger"}));
    EXPECT_EQ(Files(data), (std::vector<std::string>{"Lonato Anna 1-6-2000 logger.imd", "Lonato Anna 1-6-2000 logger.zoz",
                                                     "Lonato Carla 3-6-2000 logger.imd",
                                                     "Lonato Carla 3-6-2000 logger.zoz"}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].PATH_FILE, data);
}

} // namespace

