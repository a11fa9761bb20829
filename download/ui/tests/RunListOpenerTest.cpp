// The run list as the program opens it: the run table of a run-list logger
// on the simulated USB bus, from the main dialog through the download to the
// saved run files and rows, and a memory card, which lists no runs; the main
// dialog's icon buttons and busy bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/RunListOpener.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ByteOrder.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tools/imagegen/ImageFiles.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"
#include "tools/simlogger/SimulatedLogger.h"
#include "tests/support/UiTestSupport.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

// One run-table entry: run number, laps, driver; logger id and model left 0
// unless given.
std::vector<std::uint8_t> EntryBytes(std::uint16_t run, const char* driver, std::uint32_t id = 0,
                                     std::uint32_t model = 0) {
    std::vector<std::uint8_t> e(kLoggerRunSize, 0);
    platform::le::PutU16(e.data(), 0, run);
    platform::le::PutU16(e.data(), 2, 1);
    platform::le::PutU16(e.data(), 4, 4);
    e[14] = 3;
    e[16] = 7;
    std::copy(driver, driver + std::strlen(driver), e.begin() + 18);
    platform::le::PutU32(e.data(), 120, id);
    platform::le::PutU32(e.data(), 124, model);
    return e;
}

class RunListOpenerTest : public dlui::ProgramFolderTest {
protected:
    void SetUp() override {
        platform::SimulatedUsbBus::DetachAll();
        MakeTestsDb();
        fs::create_directories(Folder() + "DATA");
        InstallRunListOpener();
    }
    void TearDown() override {
        SetRunListOpener(nullptr);
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
        platform::SimulatedUsbBus::DetachAll();
    }
    // A run-list logger (model 101) whose run table holds the entries (the
    // rest of the table reads as erased memory).
    std::shared_ptr<simlogger::SimulatedLogger>
    AttachRunListLogger(const std::vector<std::vector<std::uint8_t>>& entries) {
        auto session = imagegen::DefaultSession(398);
        session.model = 101;
        imagegen::LoggerMemory memory = imagegen::BuildLoggerMemory(session);
        std::vector<std::uint8_t> table;
        for (const auto& e : entries)
            table.insert(table.end(), e.begin(), e.end());
        memory.WriteRegion(kLoggerRunTableAddress, table);
        auto logger = std::make_shared<simlogger::SimulatedLogger>(memory);
        platform::SimulatedUsbBus::Attach(logger);
        return logger;
    }
    testsupport::ScopedEnv sim{"FENNO_SIMULATED_LOGGER", ""};

    static void DriveDownload(CDlg_InfoRun& dlg) { dlui::DriveInfoRunDownload(dlg); }
    std::vector<tagPROVA_DB> Rows() { return dlui::ReadTestRows(Folder() + "DATABASE/"); }
    static std::vector<std::string> Files(const std::string& dir, const std::string& ext = "") {
        return dlui::FilesIn(dir, ext);
    }
    std::vector<std::string> BoxTexts() { return testsupport::BoxTexts(boxes); }
    // A memory card: the marker and memory images of a block logger.
    std::string MakeCard(int images) {
        const std::string card = Folder() + "card/";
        fs::create_directories(card);
        std::ofstream(card + "pippo.mmc").put('\n');
        for (int i = 0; i < images; ++i) {
            auto session = imagegen::DefaultSession(301);
            EXPECT_TRUE(imagegen::WriteImageFile(imagegen::BuildLoggerMemory(session),
                                                 card + "run" + std::to_string(i + 1) + ".imd"));
        }
        return card;
    }
};

} // namespace

// The entries a run table lists, and the record's id and model where an entry has none.
TEST(RunTable, ListsUsedEntriesWithTheLoggersIdentity) {
    tagZOZ_LOGGERINFO record;
    record.SetModelCode(101);
    platform::le::PutU32(record.bytes, 16, 4242);
    std::vector<std::uint8_t> table;
    for (const auto& e : {EntryBytes(1, "A"), EntryBytes(0, "never used"), EntryBytes(0xFFFF, "erased"),
                          EntryBytes(7, "B", 99, 111)})
        table.insert(table.end(), e.begin(), e.end());
    table.resize(kLoggerRunTableBytes + 3 * kLoggerRunSize, 0xFF); // beyond 192 entries: not read
    std::copy_n(EntryBytes(9, "C").begin(), kLoggerRunSize, table.begin() + kLoggerRunTableBytes);

    const auto runs = RunsOfRunTable(table.data(), table.size(), record);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].RunNumber(), 1);
    EXPECT_EQ(runs[0].DriverName(), "A");
    EXPECT_EQ(runs[0].LoggerId(), 4242u);
    EXPECT_EQ(runs[0].LoggerModel(), 101u);
    EXPECT_EQ(runs[1].RunNumber(), 7);
    EXPECT_EQ(runs[1].LoggerId(), 99u);
    EXPECT_EQ(runs[1].LoggerModel(), 111u);
    // A table cut inside an entry lists the whole entries only; none at all lists nothing.
    EXPECT_EQ(RunsOfRunTable(table.data(), kLoggerRunSize + 5, record).size(), 1u);
    EXPECT_TRUE(RunsOfRunTable(nullptr, 1000, record).empty());
}

// A run-list logger on the cable: the main dialog finds it, the run list
// opens with the logger's run table; a logger that stops answering gives an
// empty list, nothing else.
TEST_F(RunListOpenerTest, TheMainDialogOpensTheLoggersRunTable) {
    CScarvonApp app;
    auto logger = AttachRunListLogger({EntryBytes(1, "Anna"), EntryBytes(0xFFFF, ""), EntryBytes(2, "Bea")});
    std::vector<std::string> drivers;
    bool busyWhileWaiting = false;
    dialogs.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        busyWhileWaiting = main.BusyBar().IsAnimating();
        // Cancel is the red owner-drawn icon button.
        auto* cancel = dynamic_cast<XButton_Zkt*>(d.GetDlgItem(IDCANCEL));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->m_crFaceNormal, RGB(220, 0, 0));
        EXPECT_EQ(cancel->m_hIcon, 158);
        platform::ui::ProcessPendingEvents();
        testsupport::Screenshot(d, "main-dialog");
        d.SendMessage(WM_TIMER, kDetectTimer, 0); // the logger answers: the run list opens
        EXPECT_FALSE(main.BusyBar().IsAnimating());
        d.SendMessage(WM_TIMER, kDetectTimer, 0); // and the main dialog closes after it
    });
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        for (const auto& [key, value] : dlg.Runs().GetItems())
            drivers.push_back(static_cast<CInfoRun*>(value)->m_driver);
        EXPECT_EQ(dlg.Grid().GetRowCount(), 3);
        EXPECT_TRUE(d.GetDlgItem(IDC_IR_DOWNLOAD_SEL)->IsWindowEnabled());
        EXPECT_FALSE(dlg.Process().IsRunning()); // two runs: nothing starts by itself
        testsupport::Screenshot(d, "run-list-logger");
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    {
        CScarvonDlg main;
        main.SetDriveRoots({Folder() + "no-card"});
        main.DoModal();
        EXPECT_EQ(main.LastDialogKind(), 4);
    }
    EXPECT_TRUE(busyWhileWaiting);
    std::sort(drivers.begin(), drivers.end());
    EXPECT_EQ(drivers, (std::vector<std::string>{"Anna", "Bea"}));
    EXPECT_TRUE(BoxTexts().empty());

    // The table cannot be read: the list opens empty.
    logger->Faults().failCommand = 0;
    tagZOZ_LOGGERINFO record;
    record.SetModelCode(101);
    std::vector<tagLOGGER_RUN> runs{tagLOGGER_RUN{}};
    EXPECT_FALSE(ReadLoggerRunTable(record, runs));
    EXPECT_TRUE(runs.empty());
}

// A memory card: the main dialog finds its marker and opens the run list on
// the card, which lists no runs (its images are no logger run ids): nothing
// downloads, nothing is saved, Cancel leaves without a question.
TEST_F(RunListOpenerTest, AMemoryCardOpensAnEmptyRunList) {
    CScarvonApp app;
    const std::string card = MakeCard(2);
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        EXPECT_EQ(dlg.Runs().GetCount(), 0u);
        EXPECT_EQ(dlg.Grid().GetRowCount(), 1);
        for (int id : {IDC_IR_SELECT_ALL, IDC_IR_UNSELECT_ALL, IDC_IR_DOWNLOAD_SEL, IDC_IR_ERASE_SEL, IDOK})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(dlg.Process().IsRunning());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        EXPECT_TRUE(dlg.IsEnded());
    });
    dialogs.Add([](CDialog& d) { d.SendMessage(WM_TIMER, kDetectTimer, 0); });
    {
        CScarvonDlg main;
        main.SetDriveRoots({Folder() + "empty", card});
        main.DoModal();
        EXPECT_FALSE(main.IsUsbMode());
        EXPECT_FALSE(main.BusyBar().IsAnimating());
    }
    EXPECT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Files(Folder() + "DATA").empty());
}
