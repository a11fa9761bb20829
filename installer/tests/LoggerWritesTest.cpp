// The logger module's writing commands over the simulated logger: memory
// writes reaching its memory on both protocol generations, the failed step of
// a write, the slave check and memory-type probe against damaged answers, the
// firmware commands, and the file loader behind its open dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "installer/LoggerHelpers.h"
#include "installer/LoggerPresence.h"
#include "installer/LoggerWrites.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/ui/windows/Seams.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

// A simulated logger of the model, plugged in and opened by the logger-present test.
struct OpenLogger {
    std::shared_ptr<simlogger::SimulatedLogger> logger;
    testsupport::ScopedEnv sim{"FENNO_SIMULATED_LOGGER", ""};

    // Readies the module as the presence test does, puts only this plan's logger on the bus and
    // opens it. The logger is reset after the open, so what the tests later read from it starts
    // after the open's own traffic. A plan that builds no logger leaves the bus empty and fails
    // the open check.
    explicit OpenLogger(const std::string& plan) {
        auto& s = GetLoggerPresenceState();
        s.watchdogThreadAllowed = false;
        s.newDriverFlag = 1;
        CloseLoggerDevices();
        platform::SimulatedUsbBus::DetachAll();
        logger = simlogger::MakeLoggerFromPlan(plan);
        if (logger) platform::SimulatedUsbBus::Attach(logger);
        EXPECT_EQ(OpenLoggerAnyDriver(), 1);
        if (logger) logger->Reset();
    }
    ~OpenLogger() {
        CloseLoggerDevices();
        platform::SimulatedUsbBus::DetachAll();
    }
};

// One block of kMemoryBlockSize bytes, each seed + 7·i wrapped to a byte, so seed 1 gives 1, 8, 15
// and so on. Different seeds give different blocks, so a block that lands in the wrong place shows
// up.
std::vector<BYTE> Pattern(BYTE seed) {
    std::vector<BYTE> b(kMemoryBlockSize);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<BYTE>(seed + i * 7);
    return b;
}

} // namespace

// Model 311 opens as generation 1 and model 301 as generation 0. Configuration pages 0 and 1 land
// 0x2000 apart at 0xFF9F00 and 0xFFBF00, and page 2 is refused with 0.
TEST(LoggerWrites, BlocksReachTheLoggerMemoryOnBothGenerations) {
    for (const char* model : {"model=311", "model=301"}) {
        SCOPED_TRACE(model);
        InstallerFixture f;
        OpenLogger open(model);
        const auto page0 = Pattern(1), page1 = Pattern(2), block = Pattern(3);
        // The descriptors decide the generation, and with it the pipes.
        EXPECT_EQ(GetLoggerPresenceState().protocolGeneration, model == std::string("model=311") ? 1 : 0);
        ASSERT_EQ(WriteConfigurationPage(0, page0.data()), 1);
        ASSERT_EQ(WriteConfigurationPage(1, page1.data()), 1);
        EXPECT_EQ(WriteConfigurationPage(2, page1.data()), 0);
        EXPECT_EQ(open.logger->ReadMemory(0xFF9F00, 256), page0);
        EXPECT_EQ(open.logger->ReadMemory(0xFFBF00, 256), page1);
        for (DWORD sub : kMemoryWriteSubCommands) {
            // Sub-commands with the same remainder mod 8 share an address: sub 4 and sub 20 both
            // write 0xFFA100 + 4·256 = 0xFFA500. Each write ends with command 13 carrying its sub.
            ASSERT_EQ(WriteMemoryBlock(0xFFA100 + 256 * (sub % 8), block.data(), sub), 1) << sub;
            EXPECT_EQ(open.logger->CommandLog().back(), (std::pair<std::uint8_t, std::uint8_t>(13, sub)));
        }
        // The 32 blocks read back whole, the written ones among them.
        std::vector<BYTE> blocks(kConfigBlockCount * kMemoryBlockSize, 0);
        ASSERT_EQ(ReadConfigurationBlocks(blocks.data(), static_cast<DWORD>(blocks.size())), 1);
        EXPECT_EQ(std::vector<BYTE>(blocks.begin() + 4 * 256, blocks.begin() + 5 * 256), block); // sub 4, 20
        EXPECT_EQ(open.logger->ReadMemory(0xFFA100, blocks.size()), blocks);
        // A buffer one byte short of the full 32 blocks is refused with 0.
        EXPECT_EQ(ReadConfigurationBlocks(blocks.data(), static_cast<DWORD>(blocks.size() - 1)), 0);
    }
}

// Each case must fail at the step its expected code names and leave the 256 bytes at the address
// unchanged. The mask keeps the read inside 24 bits, so the 0x1000000 case compares the block at
// address 0.
TEST(LoggerWrites, FailedWriteNamesItsStepAndLeavesTheMemory) {
    InstallerFixture f;
    struct Case {
        const char* plan;
        DWORD address;
        int expected;
    } cases[] = {
        {"model=311", 0xFF9F01, kWriteAnnounceFailed}, // not a block address
        {"model=311", 0x1000000, kWriteAnnounceFailed},
        {"model=311;failcmd=1", 0xFF9F00, kWriteAnnounceFailed},
        {"model=311;failwrite=1", 0xFF9F00, kWriteBulkFailed},
        {"model=311;failcmd=2", 0xFF9F00, kWriteStoreFailed},
        {"model=301;failwrite=1", 0xFF9F00, kWriteBulkFailed},
    };
    const auto block = Pattern(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        OpenLogger open(c.plan);
        const auto before = open.logger->ReadMemory(c.address & 0xFFFFFF, 256);
        open.logger->Reset();
        EXPECT_EQ(WriteMemoryBlockStep(c.address, block.data(), 1), c.expected);
        EXPECT_EQ(open.logger->ReadMemory(c.address & 0xFFFFFF, 256), before);
    }
    // Nothing open: no write goes anywhere.
    CloseLoggerDevices();
    EXPECT_EQ(WriteBulkPipe1(block.data(), 256), -1);
    EXPECT_EQ(WriteBulkPipe2(block.data(), 256), -1);
    // With no device, the first step, the announce, is the one reported.
    EXPECT_EQ(WriteMemoryBlockStep(0xFF9F00, block.data(), 1), kWriteAnnounceFailed);
}

// The announce is command 12 carrying the length 256. All four bulk attempts count as writes on
// the logger, the refused ones included. So the -1 results are the logger's own answers to the
// missing announce, the wrong pipe and the short length.
TEST(LoggerWrites, BulkWriteNeedsTheAnnouncedLengthOnTheGenerationsPipe) {
    InstallerFixture f;
    OpenLogger open("model=311");
    const auto block = Pattern(4);
    EXPECT_EQ(WriteBulkPipe2(block.data(), 256), -1) << "nothing announced";
    ASSERT_TRUE(SendDeviceCommand(12, 1, 0, 256, 0, 0, 0, 0));
    EXPECT_EQ(WriteBulkPipe1(block.data(), 256), -1) << "pipe 1 belongs to the older generation";
    EXPECT_EQ(WriteBulkPipe2(block.data(), 128), -1) << "fewer bytes than announced";
    EXPECT_EQ(WriteBulkPipe2(block.data(), 256), 256);
    EXPECT_EQ(open.logger->WriteCount(), 4) << "every write reached the logger";
}

TEST(LoggerWrites, SlaveCheckAndMemoryTypeJudgeTheWholeAnswer) {
    InstallerFixture f;
    OpenLogger open("model=311");
    // Builds an answer of size bytes of fill, with head copied over its start.
    auto answer = [](std::size_t size, std::initializer_list<BYTE> head, BYTE fill) {
        std::vector<BYTE> a(size, fill);
        std::copy(head.begin(), head.end(), a.begin());
        return a;
    };
    struct SlaveCase {
        std::vector<BYTE> answer;
        int expected;
    } slaves[] = {
        {answer(128, {0xCC, 0x01}, 0), 1},
        {answer(128, {0xCC, 0x02}, 0), kSlaveError},
        {answer(300, {0xCC, 0x02}, 0), kSlaveError}, // a longer answer is read as far as asked
        {answer(127, {0xCC, 0x02}, 0), 0},           // short: no verdict
        {{}, 0},
    };
    // Only a read of 128 bytes gives a verdict. 0xCC 0x01 passes with 1, and 0xCC 0x02 is a slave
    // error even when the answer is longer. A shorter or empty answer gives 0.
    for (const SlaveCase& c : slaves) {
        open.logger->SetSlaveAnswer(c.answer);
        EXPECT_EQ(CheckSlave(), c.expected) << c.answer.size();
    }
    open.logger->SetSlaveAnswer(answer(128, {0xCC, 0x02}, 0));
    // The slave error shows one box and returns false; the short answer below also returns false
    // but adds no box.
    EXPECT_FALSE(CheckSlaveWithMessage());
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, "ERROR on SLAVE");
    open.logger->SetSlaveAnswer(answer(100, {0xCC, 0x02}, 0));
    EXPECT_FALSE(CheckSlaveWithMessage());
    EXPECT_EQ(f.boxes.Boxes().size(), 1u) << "no answer is no slave error";

    struct TypeCase {
        std::vector<BYTE> answer;
        int expected;
    } types[] = {
        {answer(128, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}, 0xFF), 1},
        {answer(128, {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, 0x00), 2},
        {answer(128, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0xA5}, 0x00), 0},
        {answer(8, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}, 0x00), -1},
    };
    // Eight leading 0x5A bytes give type 1 and eight 0xA5 bytes give 2. A mixed head gives 0, and
    // an answer of only 8 bytes gives -1. The fixture's clock must move on by at least a second
    // for each probe.
    for (const TypeCase& c : types) {
        open.logger->SetMemoryTypeAnswer(c.answer);
        const std::int64_t before = f.clock.NowSeconds();
        EXPECT_EQ(ProbeMemoryType(), c.expected) << c.answer.size();
        EXPECT_GE(f.clock.NowSeconds() - before, 1) << "the logger is given a second";
    }
}

TEST(LoggerWrites, FirmwareCommandsAndTheirFailures) {
    InstallerFixture f;
    EXPECT_EQ(SendFirmwareCommand(14, 49, 0, 0), kFirmwareNoDevice);
    {
        OpenLogger open("model=311");
        // These eleven type/sub pairs are accepted, and each reaches the logger as its last logged
        // command.
        for (auto [type, sub] : {std::pair<DWORD, DWORD>{14, 49}, {14, 51}, {14, 52}, {14, 53}, {14, 55},
                                 {14, 56}, {14, 57}, {14, 58}, {14, 59}, {15, 7}, {15, 9}}) {
            EXPECT_EQ(SendFirmwareCommand(type, sub, 0x123456, 64), 1) << type << "/" << sub;
            EXPECT_EQ(open.logger->CommandLog().back(),
                      (std::pair<std::uint8_t, std::uint8_t>(static_cast<std::uint8_t>(type),
                                                             static_cast<std::uint8_t>(sub))));
        }
        const int sent = open.logger->CommandCount();
        // Neighbouring subs and a type-13 command are not firmware commands: each returns
        // kFirmwareNotACommand and nothing reaches the logger.
        for (auto [type, sub] : {std::pair<DWORD, DWORD>{14, 50}, {14, 54}, {14, 60}, {15, 8}, {13, 49}})
            EXPECT_EQ(SendFirmwareCommand(type, sub, 0, 0), kFirmwareNotACommand) << type << "/" << sub;
        EXPECT_EQ(open.logger->CommandCount(), sent) << "nothing else is sent";
        // After this change to the logger's faults, command 15/9 comes back refused.
        open.logger->Faults().failCommand = 0;
        EXPECT_EQ(SendFirmwareCommand(15, 9, 0, 0), kFirmwareRefused);
    }
    const auto boxes = f.boxes.Boxes();
    ASSERT_EQ(boxes.size(), 7u); // no device, five foreign commands, one refused
    // Every failure box has the same text, the same caption and the system-modal flag; successful
    // commands show no box.
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "USB ERROR");
        EXPECT_EQ(box.caption, "USB - Driver");
        EXPECT_TRUE(box.type & MB_SYSTEMMODAL);
    }
}

TEST(LoggerWrites, FileLoaderBehindTheOpenDialog) {
    InstallerFixture f;
    platform::ui::ScriptedCommonDialogs dialogs;
    platform::ui::SetCommonDialogs(&dialogs);
    const std::string good = f.dir.Write("fw.hex", std::vector<unsigned char>{1, 2, 3, 4, 5});
    const std::string empty = f.dir.Write("empty.cfg", std::vector<unsigned char>{});
    const std::string large = f.dir.File("large.bin");
    f.dir.Write("large.bin", std::vector<unsigned char>{0});
    // One byte past 16 MiB, which the loader rejects as too large.
    std::filesystem::resize_file(large, 16u * 1024 * 1024 + 1);
    // A known local time for the file's last change.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&when));
    std::filesystem::last_write_time(good, std::chrono::file_clock::from_sys(sys));

    struct Case {
        int caller;
        std::vector<std::string> chosen; // empty: the dialog is cancelled
        int expected;
    } cases[] = {
        {1001, {good}, kLoadUnknownCaller}, {1002, {}, kLoadCancelled},
        {1003, {f.dir.File("missing.cfg")}, kLoadCannotOpen}, {1003, {f.dir.Path()}, kLoadCannotOpen},
        {1003, {empty}, kLoadEmpty},        {1004, {large}, kLoadTooLarge},
        {1002, {good}, kLoadOk},
    };
    for (const Case& c : cases) {
        // The unknown caller shows no dialog, so a file queued for it would be used by the next
        // case instead.
        if (c.caller != 1001) dialogs.AddOpenFiles(c.chosen);
        LoadedFile file;
        EXPECT_EQ(LoadFileWithDialog(c.caller, file), c.expected) << c.caller;
        // Every failed load leaves the byte buffer empty.
        if (c.expected != kLoadOk) {
            EXPECT_TRUE(file.bytes.empty());
        }
    }
    LoadedFile file;
    dialogs.AddOpenFiles({good});
    ASSERT_EQ(LoadFileWithDialog(1002, file), kLoadOk);
    EXPECT_EQ(file.path, good);
    EXPECT_EQ(file.bytes, (std::vector<BYTE>{1, 2, 3, 4, 5}));
    // The time string has two digits each for hour, minute, day and month (counted from 1), then
    // the four-digit year, all taken from the last-change time set above.
    EXPECT_EQ(file.time, "140507032024");
    const auto titles = dialogs.Titles();
    // Titles follow the dialogs in order: caller 1002 shows Firmware, 1003 shows Configuration and
    // 1004, the fifth dialog, shows Sensors.
    ASSERT_EQ(titles.size(), 7u) << "the unknown caller shows no dialog";
    EXPECT_EQ(titles[0], "Firmware");
    EXPECT_EQ(titles[1], "Configuration");
    EXPECT_EQ(titles[4], "Sensors");
    // Removes the scripted dialogs so that later tests do not use them.
    platform::ui::SetCommonDialogs(nullptr);
}
