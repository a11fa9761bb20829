// The download worker end to end against the simulated logger, through the
// real transport and protocol: each reachable family's image holds what the
// logger holds; cancel, time-out and every transfer fault end with the right
// code and never leave an image under its own name; the configuration memory
// and its page; damaged logger answers never crash the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "SimulatedLink.h"
#include "download/foundations/DbQir.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/link/LoggerProtocol.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/InfoRun.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/logger/ThreadScarico.h"
#include "platform/AtomicRewrite.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/db/Database.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/WaitFor.h"
#include "tools/imagegen/ImageFiles.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace scarvon;

namespace {

bool Exists(const std::string& path) {
    return platform::FileSize(path) >= 0;
}

class WorkerTest : public SimulatedLinkTest {
protected:
    void SetUp() override {
        SimulatedLinkTest::SetUp();
        InitScarvonGlobals();
        InitDownloadEngineGlobals();
        InstallSampleRateLookup();
        FreeConfig();
        static bool built = false;
        static testsupport::TempDir shared;
        if (!built) {
            ASSERT_TRUE(testsupport::BuildShippedDatabase(shared.File("Configs_20800QIR.mdb"),
                                                          "DATABASE/Configs_20800QIR.mdb"));
            built = true;
        }
        platform::CreateFolder(program.File("DATABASE"));
        ASSERT_TRUE(platform::CopyFile(shared.File("Configs_20800QIR.mdb"),
                                       program.File("DATABASE/Configs_20800QIR.mdb"), false));
    }
    void TearDown() override {
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
        FreeConfig();
        SimulatedLinkTest::TearDown();
    }
    static void FreeConfig() {
        ReleaseConfMemFactory();
        FreeLoggerConfigData();
        FreeSlaveConfigData();
        FreeConfigDb();
    }

    int RunWorker() {
        CThreadScarico worker;
        tagZOZ_LOGGERINFO record;
        status.Reset();
        return worker.RunDownload(status, record);
    }
    // The whole road: the progress control starts the worker thread and polls
    // until the final code; the codes sent.
    std::vector<LONG> DownloadThroughRelay() {
        struct Host : IDownloadRelayHost {
            bool OwnerExists() override { return true; }
            LRESULT SendOwnerMessage(UINT m, WPARAM w, LPARAM) override {
                if (m == g_uMsgScaricoResult) codes.push_back(static_cast<LONG>(w));
                return 0;
            }
            void SetTimer(UINT id, UINT) override { timer = id; }
            void KillTimer(UINT) override { timer = 0; }
            void SetBarPosition(int) override {}
            UINT timer = 0;
            std::vector<LONG> codes;
        } host;
        CScaricoDatiProcess control(host, &status);
        control.StartDownload(TRUE);
        EXPECT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
        for (int i = 0; i < 100 && host.timer; ++i)
            control.OnTimer(host.timer);
        dataReady = control.m_bDataReady;
        return host.codes;
    }
    std::vector<BYTE> ReadFile(const std::string& path) {
        std::vector<BYTE> bytes;
        platform::ReadWholeFile(path, bytes);
        return bytes;
    }
    std::string ImagePath() const { return program.File(kImageFileName); }
    std::string PagePath() const { return program.File(kPageFileName); }
    // Commands and reads the identification takes, so that a fault can be
    // aimed past it.
    std::pair<int, int> HeaderTransfers() {
        tagZOZ_LOGGERINFO r;
        EXPECT_NE(ReadLoggerHeader(r), 0u);
        const std::pair<int, int> n{logger->CommandCount(), logger->ReadCount()};
        CloseLoggerDevice();
        logger->Reset();
        return n;
    }

    testsupport::TempDir program;
    testsupport::ScopedEnv folder{"FENNO_PROGRAM_FOLDER", program.Path().c_str()};
    CThreadDwldMsg status;
    BOOL dataReady = FALSE;
};

// The logger behind a device that raises the cancel or time-out request of
// a status record once it has served a number of bulk reads.
class RequestingDevice : public platform::ForwardingUsbDevice {
public:
    RequestingDevice(std::shared_ptr<simlogger::SimulatedLogger> logger, CThreadDwldMsg& status,
                     int afterReads, bool timeout)
        : ForwardingUsbDevice(std::move(logger)), m_status(status), m_after(afterReads), m_timeout(timeout) {}
    platform::UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        const auto r = ForwardingUsbDevice::BulkIn(endpoint, data, length, transferred, timeoutMs);
        if (++m_reads == m_after) {
            if (m_timeout)
                m_status.SetTimeoutRequest(1);
            else
                m_status.SetCancelRequest(1);
        }
        return r;
    }

private:
    CThreadDwldMsg& m_status;
    int m_reads = 0, m_after;
    bool m_timeout;
};

// The image equals the generator's image of the same memory but for the six
// bytes of the download time stamp at stampAt.
void ExpectSameImageButStamp(const std::vector<BYTE>& got, std::vector<BYTE> want, std::size_t stampAt) {
    ASSERT_EQ(got.size(), want.size());
    ASSERT_LE(stampAt + 6, got.size());
    std::copy(got.begin() + stampAt, got.begin() + stampAt + 6, want.begin() + stampAt);
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end()) << "first difference at " << (diff.first - got.begin());
}

TEST_F(WorkerTest, Model301BlockImageHoldsTheLoggersMemory) {
    Attach(301);
    const auto& m = logger->Memory();
    EXPECT_EQ(DownloadThroughRelay(), std::vector<LONG>{kDwldSuccess});
    EXPECT_TRUE(dataReady);
    const auto image = ReadFile(ImagePath());
    // The logger's status word bounds what is read.
    const std::uint32_t word = platform::le::U32(m.memory.data(), 0);
    const std::size_t limit =
        word == 0xFFFFFFFFu ? 0x20000
                            : std::min<std::size_t>((static_cast<std::size_t>(word) | 0xFF) + 1, 0x20000);
    imagegen::LoggerMemory cut = m;
    std::fill(cut.memory.begin() + static_cast<long>(limit), cut.memory.end(), 0);
    auto want = imagegen::BuildBlockImage(cut);
    want.resize(0x20000 + 0x10006, 0);
    std::fill(want.begin() + 0x10000 + static_cast<long>(limit), want.end(), 0);
    ExpectSameImageButStamp(image, want, 0x10000 + limit);
    // The stamp is packed decimal of the platform clock's local time.
    BYTE stamp[6];
    MakeDownloadTimeStamp(stamp);
    EXPECT_EQ(image[0x10000 + limit + 4], stamp[4]); // century
    EXPECT_EQ(GetLastLapTableGeometry().entries, 1976u);
    EXPECT_EQ(status.GetCurrentIndex(), static_cast<LONG>(imagegen::DefaultSession(301).loggerId));
}

// Model 48: with memory-kind word 8 its 192 KB block memory becomes the image
// (bounded by the status word as on model 301); any other word downloads
// nothing and leaves an earlier image as it was.
TEST_F(WorkerTest, Model48BlockImageOnlyForMemoryKind8) {
    Attach(48);
    const auto& m = logger->Memory();
    ASSERT_EQ(m.memory.size(), 0x30000u);
    EXPECT_EQ(DownloadThroughRelay(), std::vector<LONG>{kDwldSuccess});
    EXPECT_TRUE(dataReady);
    const auto image = ReadFile(ImagePath());
    const std::uint32_t word = platform::le::U32(m.memory.data(), 0);
    const std::size_t limit =
        word == 0xFFFFFFFFu ? 0x30000
                            : std::min<std::size_t>((static_cast<std::size_t>(word) | 0xFF) + 1, 0x30000);
    imagegen::LoggerMemory cut = m;
    std::fill(cut.memory.begin() + static_cast<long>(limit), cut.memory.end(), 0);
    auto want = imagegen::BuildBlockImage(cut);
    want.resize(0x30000 + 0x10006, 0);
    std::fill(want.begin() + 0x10000 + static_cast<long>(limit), want.end(), 0);
    ExpectSameImageButStamp(image, want, 0x10000 + limit);
    EXPECT_EQ(platform::le::U32(image.data(), 256 + 4), 48u);
    ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
    CloseLoggerDevice();
    platform::SimulatedUsbBus::DetachAll();

    auto other = imagegen::DefaultSession(48);
    other.memoryKind = 4;
    Attach(other);
    EXPECT_EQ(RunWorker(), 0);
    EXPECT_EQ(ReadFile(ImagePath()), image); // untouched
}

TEST_F(WorkerTest, RecordAreaImagesHoldTheLoggersAreas) {
    for (int model : {302, 320}) {
        SCOPED_TRACE(model);
        Attach(model);
        EXPECT_EQ(RunWorker(), kWorkerOk);
        const auto& m = logger->Memory();
        const std::size_t ring = platform::le::U32(m.memoryHeader.data(), 132);
        ExpectSameImageButStamp(ReadFile(ImagePath()), imagegen::BuildRecordAreaImage(m), 0x150000 + ring);
    }
}

TEST_F(WorkerTest, PageFilesHoldConfigurationAndPages) {
    for (int model : {311, 312, 313, 315, 398, 399}) {
        SCOPED_TRACE(model);
        Attach(model);
        EXPECT_EQ(RunWorker(), kWorkerOk);
        const auto got = ReadFile(PagePath());
        const auto want = imagegen::BuildPageFile(logger->Memory());
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_FALSE(Exists(PagePath() + kPartialImageSuffix));
    }
}

TEST_F(WorkerTest, FullPageMemoryHolds512PagesAndEveryPageOnce) {
    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(398));
    memory.pages.assign(513 * 0x10000, 0);
    for (std::size_t p = 0; p < 513; ++p)
        memory.pages[p * 0x10000] = static_cast<BYTE>(p); // each page tells its number
    logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    platform::SimulatedUsbBus::Attach(logger);
    EXPECT_EQ(RunWorker(), kWorkerOk);
    const auto got = ReadFile(PagePath());
    ASSERT_EQ(got.size(), 0x10000u * 513);
    for (std::size_t p = 0; p < 512; ++p)
        ASSERT_EQ(got[(p + 1) * 0x10000], static_cast<BYTE>(p)) << p;
    EXPECT_EQ(status.GetProgress(), 100);
}

TEST_F(WorkerTest, EndWindowEndsThePageDownloadWithThatPageWritten) {
    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(398));
    memory.pages.assign(40 * 0x10000, 0x11);
    // Page 20's window at 0xE000 holds 256 erased words after a stray one.
    std::fill(memory.pages.begin() + 20 * 0x10000 + 0xE002, memory.pages.begin() + 20 * 0x10000 + 0xE202,
              0xFF);
    // Page 19's window is erased but for two words: runs of 200, 199 and 111
    // words, none long enough to end the data.
    std::fill(memory.pages.begin() + 19 * 0x10000 + 0xE000, memory.pages.begin() + 19 * 0x10000 + 0xE400,
              0xFF);
    memory.pages[19 * 0x10000 + 0xE000 + 400] = 0;
    memory.pages[19 * 0x10000 + 0xE000 + 800] = 0;
    logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    platform::SimulatedUsbBus::Attach(logger);
    EXPECT_EQ(RunWorker(), kWorkerOk);
    EXPECT_EQ(platform::FileSize(PagePath()), static_cast<std::int64_t>(0x10000) * 22);
}

TEST_F(WorkerTest, ExpansionLoggerPageKeepsItsGeneralBlock) {
    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(399));
    memory.configMemory[146] = 2;                               // two expansion modules
    platform::le::PutU16(memory.configMemory.data(), 133, 399); // the model of the expansion variant
    for (std::size_t i = 0; i < 13320; ++i)
        memory.configMemory[0x4000 + i] = static_cast<BYTE>(i * 7);
    logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    platform::SimulatedUsbBus::Attach(logger);
    EXPECT_EQ(RunWorker(), kWorkerOk);
    const auto page = ReadFile(PagePath());
    ASSERT_GE(page.size(), 0x10000u);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 192, memory.configMemory.begin()));
    EXPECT_TRUE(std::equal(page.begin() + 0x4000, page.begin() + 0x4000 + 13320,
                           memory.configMemory.begin() + 0x4000));
    // The sequence of the expansion variant is 4000 bytes.
    EXPECT_TRUE(std::equal(page.begin() + 200, page.begin() + 4200, memory.configMemory.begin() + 200));
}

TEST_F(WorkerTest, MemoryEmptyAndFirmwareTooOld) {
    Attach(320);
    ASSERT_TRUE(EraseLoggerMemory());
    EXPECT_EQ(DownloadThroughRelay(), std::vector<LONG>{kDwldMemoryEmpty});
    EXPECT_FALSE(Exists(ImagePath()));

    Attach(398);
    ASSERT_TRUE(EraseLoggerMemory());
    EXPECT_EQ(RunWorker(), kWorkerMemoryEmpty);
    EXPECT_EQ(platform::FileSize(PagePath()), 0x10000); // the configuration page alone

    auto session = imagegen::DefaultSession(301);
    session.firmware = 0x130F;
    Attach(session);
    EXPECT_EQ(DownloadThroughRelay(), std::vector<LONG>{kDwldFirmwareTooOld});
}

TEST_F(WorkerTest, NoLoggerBusyLoggerAndUnknownModel) {
    EXPECT_EQ(DownloadThroughRelay(), std::vector<LONG>{kDwldNoLogger});
    Attach(301)->Faults().busy = true;
    EXPECT_EQ(RunWorker(), kWorkerNoLogger);
    EXPECT_EQ(GetUsbLinkState().busy, 1);
    // A model the dispatch table lacks: nothing is downloaded.
    auto session = imagegen::DefaultSession(398);
    session.model = 500;
    Attach(session);
    EXPECT_EQ(RunWorker(), kWorkerMethodNotHandled);
}

// A configuration database that cannot be read (not a database, cut short,
// empty, its loggers' table unreadable): a page logger's download ends naming
// the configuration database and its file, never the logger or its link; the
// database's own report is one message, naming it.
TEST_F(WorkerTest, AnUnreadableConfigurationDatabaseIsNamedWithItsFile) {
    const std::string path = program.File("DATABASE/Configs_20800QIR.mdb");
    const std::string whole = testsupport::TempDir::Read(path);
    ASSERT_FALSE(whole.empty());
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"not a database",
         [&] { program.Write("DATABASE/Configs_20800QIR.mdb", std::string(whole.size(), 'x')); }},
        {"cut short",
         [&] { program.Write("DATABASE/Configs_20800QIR.mdb", whole.substr(0, whole.size() / 3)); }},
        {"empty", [&] { program.Write("DATABASE/Configs_20800QIR.mdb", ""); }},
        {"loggers' table unreadable",
         [&] {
             program.Write("DATABASE/Configs_20800QIR.mdb", whole);
             CDatabase db;
             ASSERT_TRUE(db.OpenFile(path));
             db.ExecuteSQL("DROP TABLE LOGGERS", {});
             db.ExecuteSQL("CREATE TABLE LOGGERS (UNRELATED INTEGER)", {});
             db.Close();
         }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        FreeConfig();
        damage();
        Attach(311);
        const std::size_t before = boxes.Boxes().size();
        EXPECT_EQ(RunWorker(), kWorkerConfigUnreadable);
        const std::string told = DownloadFailureText(kDwldFailed, kWorkerConfigUnreadable, true);
        // The configuration database's own report names it (with an error
        // icon); nothing blames the logger.
        const auto shown = boxes.Boxes();
        for (std::size_t i = before; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text.find("Communication with the logger"), std::string::npos)
                << shown[i].text;
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_NE(shown[before].text.find("Configs_20800QIR.mdb"), std::string::npos) << shown[before].text;
        // Told once: the download's end repeats what the opening told, or
        // (its table's own report naming the table) names the database itself.
        const std::string named = "The configuration database " + path + " is missing or damaged";
        if (shown[before].text.rfind(named, 0) == 0) {
            EXPECT_EQ(shown[before].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
            EXPECT_EQ(told, "") << "told twice";
            // A later download that meets the same fault tells it itself.
            EXPECT_NE(DownloadFailureText(kDwldFailed, kWorkerConfigUnreadable, true).find(named),
                      std::string::npos);
        } else {
            EXPECT_NE(told.find(named), std::string::npos) << told;
        }
        EXPECT_FALSE(Exists(PagePath()));
    }
    // The file restored, the same logger downloads.
    FreeConfig();
    program.Write("DATABASE/Configs_20800QIR.mdb", whole);
    Attach(311);
    EXPECT_EQ(RunWorker(), kWorkerOk);
}

// Method 8 reads each queued run's memory header and ends as a failure.
TEST_F(WorkerTest, RunListMethodEndsFailed) {
    auto session = imagegen::DefaultSession(398);
    session.model = 101;
    Attach(session);
    CInfoRun run;
    run.m_loggerModel = 101;
    run.m_loggerId = 5;
    DownloadQueue().Add(1, &run);
    EXPECT_EQ(RunWorker(), kWorkerFailed);
    EXPECT_EQ(status.GetCurrentIndex(), 5);
    DownloadQueue().Clear();
}

TEST_F(WorkerTest, CancelAndTimeoutAreNeverSuccessAndLeaveNoImage) {
    struct Case {
        int model;
        bool timeout;
        int result;
        bool partial;
    } cases[] = {{301, false, kWorkerCancelled, true},  {301, true, kWorkerTimedOut, true},
                 {320, false, kWorkerCancelled, false}, {320, true, kWorkerTimedOut, false},
                 {398, false, kWorkerCancelled, true},  {398, true, kWorkerTimedOut, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model * 10 + c.timeout);
        if (c.model == 398) {
            // Eight pages of data, so that the page loop runs.
            auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(398));
            memory.pages.assign(16 * 0x10000, 0xFF);
            std::fill(memory.pages.begin(), memory.pages.begin() + 8 * 0x10000, 0x22);
            logger = std::make_shared<simlogger::SimulatedLogger>(memory);
            platform::SimulatedUsbBus::Attach(logger);
        } else {
            Attach(c.model);
        }
        const std::string path = c.model == 398 ? PagePath() : ImagePath();
        // A finished image of an earlier download is not taken for this one.
        ASSERT_TRUE(platform::AtomicRewrite(path, std::vector<unsigned char>(100, 1)));
        const auto [commands, reads] = HeaderTransfers();
        (void)commands;
        // The request arrives once the download proper has read a few blocks
        // (past the configuration's 96 blocks on the page logger).
        platform::SimulatedUsbBus::Attach(std::make_shared<RequestingDevice>(
            logger, status, reads + (c.model == 398 ? 101 : 20), c.timeout));
        const int result = RunWorker();
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(Exists(path + kPartialImageSuffix), c.partial);
        RecordWorkerResult(status, result);
        EXPECT_NE(status.GetResult(), kDwldSuccess);
    }
}

TEST_F(WorkerTest, TransferFaultsDuringTheDownloadEndFailed) {
    using Switch = int simlogger::FaultSwitches::*;
    const Switch switches[] = {
        &simlogger::FaultSwitches::failCommand, &simlogger::FaultSwitches::slowCommand,
        &simlogger::FaultSwitches::failRead,    &simlogger::FaultSwitches::shortRead,
        &simlogger::FaultSwitches::emptyRead,   &simlogger::FaultSwitches::unplugAfterCommands};
    for (int model : {301, 320, 398}) {
        for (std::size_t s = 0; s < std::size(switches); ++s) {
            for (int past : {2, 9}) {
                SCOPED_TRACE(::testing::Message() << model << " switch " << s << " past " << past);
                Attach(model);
                const auto [commands, reads] = HeaderTransfers();
                const bool onReads = s >= 2 && s <= 4;
                logger->Faults().*switches[s] = (onReads ? reads : commands) + past;
                const auto codes = DownloadThroughRelay();
                ASSERT_EQ(codes.size(), 1u);
                EXPECT_EQ(codes[0], kDwldFailed);
                EXPECT_FALSE(dataReady);
                EXPECT_FALSE(Exists(model == 398 ? PagePath() : ImagePath()));
            }
        }
    }
}

// Damaged logger answers: identification, status word, memory header and
// names, configuration and pages tampered with a seeded generator. The worker
// ends with one of its results, and what it saves has its layout's size.
TEST_F(WorkerTest, DamagedLoggerAnswersNeverCrash) {
    std::mt19937 rng(1234);
    auto pick = [&](std::initializer_list<std::uint32_t> values) {
        return *(values.begin() + rng() % values.size());
    };
    for (int round = 0; round < 90; ++round) {
        const int model = round % 3 == 0 ? 301 : round % 3 == 1 ? 320 : 398;
        auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(model));
        // Identification: firmware and words at 28, 30, 36.
        memory.identification[25 + rng() % 3] = static_cast<BYTE>(rng());
        if (rng() % 2)
            platform::le::PutU16(memory.identification.data(), 36, static_cast<std::uint16_t>(rng()));
        if (model == 301) {
            platform::le::PutU32(memory.memory.data(), 0,
                                 pick({0, 0xFF, 0x1FF, 0xFFFFFF00u, 0xFFFFFFFFu, 0x80000000u, rng()}));
        } else if (model == 320) {
            auto& h = memory.memoryHeader;
            const int field = static_cast<int>(rng() % 8);
            const std::size_t offsets[] = {64, 66, 72, 76, 128, 132, 136, 140};
            const std::uint32_t v = pick({0, 1, 161, 255, 20001, 0x7FFFFF, 0x800001, 0xFFFFFFFFu, rng()});
            if (field < 2)
                platform::le::PutU16(h.data(), offsets[field], static_cast<std::uint16_t>(v));
            else
                platform::le::PutU32(h.data(), offsets[field], v);
            for (int k = 0; k < 6; ++k)
                memory.namesArea[rng() % memory.namesArea.size()] = static_cast<BYTE>(rng());
        } else {
            for (int k = 0; k < 8; ++k)
                memory.configMemory[pick({133, 134, 146, 174, 192, 196, 197, 198, rng() % 0x8000u})] =
                    static_cast<BYTE>(rng());
            for (int k = 0; k < 64; ++k)
                memory.pages[rng() % memory.pages.size()] = static_cast<BYTE>(rng());
        }
        logger = std::make_shared<simlogger::SimulatedLogger>(memory);
        platform::SimulatedUsbBus::Attach(logger);
        const int result = RunWorker();
        EXPECT_TRUE(result == kWorkerOk || result == kWorkerMemoryEmpty || result == kWorkerFailed ||
                    result == kWorkerNoLogger || result == kWorkerFirmwareTooOld ||
                    result == kWorkerMethodNotHandled || result == kWorkerNoDownload ||
                    result == kWorkerBlockReadFailed)
            << round << ": " << result;
        if (result == kWorkerOk && model == 301)
            EXPECT_EQ(platform::FileSize(ImagePath()), 0x20000 + 0x10006);
        if (result == kWorkerOk && model == 320) {
            const auto image = ReadFile(ImagePath());
            ASSERT_GE(image.size(), 0x150006u);
            EXPECT_EQ(image.size(), 0x150006u + platform::le::U32(image.data(), 0x1351A + 4));
        }
        if (result == kWorkerOk && model == 398) EXPECT_EQ(platform::FileSize(PagePath()) % 0x10000, 0);
        CloseLoggerDevice();
    }
}

TEST(ConfMemTest, VariantsLayoutsSumsAndTheExpansionRule) {
    CConfMemLoggerKVT kvt;
    EXPECT_EQ(kvt.GetSlotCount(), 64);
    EXPECT_EQ(kvt.Sequence().size(), 2000u);
    EXPECT_EQ(kvt.ExpansionArray(2).front(), 0xFF);
    EXPECT_EQ(kvt.Words().front(), 0xFF);
    EXPECT_EQ(kvt.General()[79], 0xFF);
    EXPECT_EQ(platform::le::I16(kvt.Entries().data(), 8), -1);
    EXPECT_EQ(kvt.AllocateBuffers(), 0); // already allocated
    CConfMemLoggerKVTSlave slave;
    EXPECT_EQ(slave.GetSlotCount(), 222);
    EXPECT_EQ(slave.SecondRecords().size(), 222u * 60);
    EXPECT_EQ(slave.Records8().size(), 256u);

    // Expansion test: 146 less one when 174 is 5.
    struct {
        BYTE b146, b174;
        int expansion;
    } rules[] = {{1, 5, 0}, {2, 5, 1}, {1, 0, 1}, {0, 0, 0}, {0, 5, 0}};
    for (const auto& r : rules) {
        kvt.General()[146] = r.b146;
        kvt.General()[174] = r.b174;
        EXPECT_EQ(kvt.HasExpansion(), r.expansion);
        tagZOZ_LOGGERINFO record;
        record.SetModelCode(399);
        const ConfMemVariant v = ChooseConfMemVariant(record, kvt.General());
        EXPECT_EQ(v.expansion != 0, r.expansion != 0);
        EXPECT_EQ(v.model, 399);
    }

    // A matrix pair one byte too long is not applied; one that fits is.
    std::vector<BYTE> block(kConfBlockB, 0x5A);
    tagCONFMEM_LAYOUT a, b;
    kvt.GetLayouts(a, b);
    b.Set(kPartMatrix, 15360, 1021);
    kvt.ApplyConfigBlock(block.data(), block.size(), b);
    EXPECT_EQ(kvt.Matrix().front(), 0);
    b.Set(kPartMatrix, 15360, 1020);
    kvt.ApplyConfigBlock(block.data(), block.size(), b);
    EXPECT_EQ(kvt.Matrix().back(), 0x5A);
    // Parts outside the block are not read.
    b.Set(kPartMatrix, 16000, 1020);
    kvt.ApplyConfigBlock(block.data(), block.size(), b);

    // The sequence sum: the first 500 always, the next 500 when not erased.
    std::vector<BYTE> seq(2000, 0xFF);
    std::fill(seq.begin(), seq.begin() + 500, 1);
    EXPECT_EQ(SectionedByteSum(seq.data(), seq.size()), static_cast<BYTE>(500));
    seq[700] = 3;
    EXPECT_EQ(SectionedByteSum(seq.data(), seq.size()), static_cast<BYTE>(500 + 3 + 499 * 0xFF));
    std::vector<BYTE> longSeq(5000, 1);
    EXPECT_EQ(SectionedByteSum(longSeq.data(), longSeq.size()), static_cast<BYTE>(5000));
    longSeq[1500] = 0xFF;
    std::fill(longSeq.begin() + 1000, longSeq.begin() + 4000, 0xFF);
    EXPECT_EQ(SectionedByteSum(longSeq.data(), longSeq.size()), static_cast<BYTE>(1000));

    // The page's marker and the record.
    tagZOZ_LOGGERINFO record;
    record.SetModelCode(398);
    const auto page = kvt.BuildConfigPage(record);
    EXPECT_EQ(page[192], 0x00);
    EXPECT_EQ(page[193], 0x02);
    EXPECT_EQ(page[194], 0x20);
    EXPECT_EQ(page[195], 0x20);
    EXPECT_EQ(page[196], ByteSum8(page.data(), static_cast<DWORD>(196)));
    EXPECT_EQ(platform::le::U32(page.data(), 0x8004), 398u);
}

TEST(WorkerHelpersTest, NamesPageCountsAndLapGeometry) {
    // Names: valid, empty (length 0), a bad check byte, a length past the entry.
    std::vector<BYTE> area(51 * 32, 0);
    auto put = [&](int i, const std::string& text, int check) {
        area[i * 32] = static_cast<BYTE>(text.size() + 1);
        area[i * 32 + 1] = static_cast<BYTE>(check);
        std::memcpy(area.data() + i * 32 + 2, text.data(), text.size());
    };
    put(0, "Lonato", ByteSum8(reinterpret_cast<const BYTE*>("Lonato"), static_cast<DWORD>(6)));
    put(2, "Bad", 0);
    area[3 * 32] = 40;
    put(50, "Mario", ByteSum8(reinterpret_cast<const BYTE*>("Mario"), static_cast<DWORD>(5)));
    std::string names[50], racer;
    DecodeNames(area.data(), area.size(), 32, names, racer);
    EXPECT_EQ(names[0], "Lonato");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "No Name #02");
    EXPECT_EQ(names[3], "No Name #03");
    EXPECT_EQ(racer, "Mario");
    area[50 * 32 + 1] = 0;
    DecodeNames(area.data(), area.size(), 32, names, racer);
    EXPECT_EQ(racer, "Racer");

    const std::pair<WORD, WORD> counts[] = {{1, 16},  {2, 32},  {8, 128}, {16, 256}, {32, 512}, {192, 1},
                                            {193, 1}, {194, 8}, {195, 4}, {196, 3},  {7, 0}};
    for (auto [type, pages] : counts)
        EXPECT_EQ(PageCountOfMemoryType(type), pages) << type;

    EXPECT_EQ(LapTableGeometryForFirmware(0x130F).entries, 0u);
    EXPECT_EQ(LapTableGeometryForFirmware(0x1310).ImageOffset(), 0x10D40u);
    EXPECT_EQ(LapTableGeometryForFirmware(0x1313).entries, 1995u);
    EXPECT_EQ(LapTableGeometryForFirmware(0x1314).ImageOffset(), 0x11200u);
    EXPECT_EQ(LapTableGeometryForFirmware(0x1314).entries, 1976u);
}

} // namespace

namespace {

// The simulated link's rate on the platform clock: a page download takes at
// least its bytes over the rate, and the plan names the rate.
TEST_F(WorkerTest, LinkRateTimesTheTransfers) {
    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(398));
    memory.pages.assign(16 * 0x10000, 0xFF);
    std::fill(memory.pages.begin(), memory.pages.begin() + 10 * 0x10000, 0x33);
    logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    logger->SetLinkRate(simlogger::SimulatedLogger::kFullSpeedRate, false);
    platform::SimulatedUsbBus::Attach(logger);
    const auto before = clock.TickMs();
    ASSERT_EQ(RunWorker(), kWorkerOk);
    const std::uint64_t bytes = 11 * 0x10000; // ten pages and the erased one that ends the data
    EXPECT_GE(clock.TickMs() - before, bytes * 1000 / simlogger::SimulatedLogger::kFullSpeedRate);

    EXPECT_EQ(simlogger::MakeLoggerFromPlan("model=398;rate=full")->LinkRate(),
              simlogger::SimulatedLogger::kFullSpeedRate);
    EXPECT_EQ(simlogger::MakeLoggerFromPlan("model=301,rate=35000000")->LinkRate(), 35000000u);
    EXPECT_EQ(simlogger::MakeLoggerFromPlan("model=301;rate=-5"), nullptr);
    EXPECT_EQ(simlogger::MakeLoggerFromPlan("model=301;rate=fast"), nullptr);
}

} // namespace

namespace {

// A page read that fails ends the download as a failure; the pages read
// before it stay, in order, in the partial file only.
TEST_F(WorkerTest, FailedPageReadKeepsThePagesReadAsPartialData) {
    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(398));
    memory.pages.assign(40 * 0x10000, 0x11);
    for (std::size_t p = 0; p < 40; ++p)
        memory.pages[p * 0x10000] = static_cast<BYTE>(p);
    logger = std::make_shared<simlogger::SimulatedLogger>(memory);
    platform::SimulatedUsbBus::Attach(logger);
    const auto [commands, reads] = HeaderTransfers();
    (void)commands;
    // Configuration (96 blocks), the memory-used test, then pages 0..19; page 20 fails.
    logger->Faults().failRead = reads + 96 + 1 + 21;
    EXPECT_EQ(RunWorker(), kWorkerFailed);
    EXPECT_FALSE(Exists(PagePath()));
    const auto partial = ReadFile(PagePath() + kPartialImageSuffix);
    ASSERT_EQ(partial.size(), 21u * 0x10000);
    for (std::size_t p = 0; p < 20; ++p)
        EXPECT_EQ(partial[(p + 1) * 0x10000], static_cast<BYTE>(p)) << p;
}

} // namespace
