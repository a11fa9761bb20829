// The logger module's further commands and helpers: over the simulated logger
// (probe, commands with an answer, the closing command, the reconnect loop),
// the data helpers by table, and the file helpers below the system root.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "download/link/LoggerProtocol.h"
#include "installer/LoggerHelpers.h"
#include "installer/LoggerPresence.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

// Before the test, the guard disables the watchdog thread, sets the new-driver flag to 1 and
// closes anything still open. Afterwards it closes the devices, detaches all simulated devices and
// clears the factory, so the next test starts with an empty bus.
struct SimulatedLoggerGuard {
    SimulatedLoggerGuard() {
        auto& s = GetLoggerPresenceState();
        s.watchdogThreadAllowed = false;
        s.newDriverFlag = 1;
        CloseLoggerDevices();
    }
    ~SimulatedLoggerGuard() {
        CloseLoggerDevices();
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::ClearFactory();
    }
};

} // namespace

TEST(LoggerHelpers, CommandsOverTheSimulatedLogger) {
    InstallerFixture f;
    SimulatedLoggerGuard guard;
    BYTE answer[128] = {};
    // Before the simulated logger is set up there is no device: the probe gives 0, a command
    // cannot be sent and reconnecting fails with a box.
    EXPECT_EQ(ProbeLoggerDevice(), 0);
    EXPECT_FALSE(SendDeviceCommand(14, 7, 0, 0, 0, 0, 0, 0)) << "no device open";
    EXPECT_EQ(ReconnectLogger(), 0);
    ASSERT_FALSE(f.boxes.Boxes().empty());
    EXPECT_EQ(f.boxes.Boxes().back().text, "USB NOT CONNECTED");
    EXPECT_EQ(f.boxes.Boxes().back().caption, "USB - Driver");

    // The environment variable is set before the factory is installed, and only then does the
    // probe see a device.
    testsupport::ScopedEnv sim("FENNO_SIMULATED_LOGGER", "model=311");
    simlogger::InstallSimulatedLoggerFactory();
    EXPECT_EQ(ProbeLoggerDevice(), 1);
    EXPECT_FALSE(IsUsableHandle(GetLoggerPresenceState().makerHandle)) << "the probe leaves nothing open";
    // Unlike the probe, a reconnect keeps the maker's handle open for the commands that follow.
    ASSERT_EQ(ReconnectLogger(), 1);
    EXPECT_TRUE(IsUsableHandle(GetLoggerPresenceState().makerHandle));
    EXPECT_EQ(GetLoggerDeviceKind(), 0xA11CCu);
    EXPECT_GT(ReadAfterCommand(14, 7, answer, sizeof answer), 0) << "the identification answers";
    EXPECT_LE(ReadAfterCommand(12, 7, answer, sizeof answer), 0) << "only types 13 and 14 have an answer";
    // A vendor request through whichever driver holds the logger (here the maker's).
    scarvon::LoggerCommandPacket packet;
    ASSERT_TRUE(scarvon::BuildLoggerCommand(14, 7, 0, 0, 0, 0, 0, 0, packet));
    EXPECT_TRUE(SendVendorRequestAnyDriver(packet.setup, packet.dataStage, packet.dataLength));
    // Measured on the fixture's manual clock, so the five seconds pass without a real wait.
    const std::int64_t before = f.clock.NowSeconds();
    EXPECT_EQ(CloseLoggerSession(), 1);
    EXPECT_GE(f.clock.NowSeconds() - before, 5) << "the logger is given 5 seconds";
    EXPECT_FALSE(IsUsableHandle(GetLoggerPresenceState().makerHandle));
    EXPECT_EQ(CloseLoggerSession(), 0) << "nothing open: the command cannot go";
    EXPECT_FALSE(SendVendorRequestAnyDriver(packet.setup, packet.dataStage, packet.dataLength));
    // The device path of the last open stays known: its sub-path opens on its own.
    HANDLE sub = OpenDeviceSubPath("PIPE00");
    EXPECT_TRUE(IsUsableHandle(sub));
    if (IsUsableHandle(sub)) CloseHandle(sub);
    GetLoggerPresenceState().devicePath[0] = 0;
    EXPECT_EQ(OpenDeviceSubPath("PIPE00"), nullptr) << "no device opened yet";
    EXPECT_FALSE(IsUsableHandle(nullptr));
    EXPECT_FALSE(IsUsableHandle(INVALID_HANDLE_VALUE));
}

TEST(LoggerHelpers, WatchdogStarterAndExitStep) {
    InstallerFixture f;
    SimulatedLoggerGuard guard; // tests count on the waiting thread: no watchdog thread starts
    // The guard forbids the thread, so StartUsbWatchdog is expected to fail. WatchdogExitInstance
    // then returns 0 after exactly one box.
    EXPECT_FALSE(StartUsbWatchdog());
    EXPECT_EQ(WatchdogExitInstance(), 0);
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, "EXIT THREAD");
    EXPECT_EQ(f.boxes.Boxes()[0].caption, "USB THREAD");
}

TEST(LoggerHelpers, DataHelpers) {
    const BYTE bytes[] = {0x10, 0xF0, 0x05, 0xFF};
    // 0x10 + 0xF0 + 0x05 + 0xFF = 0x204, and a zero length sums to 0.
    EXPECT_EQ(ByteSumInt(bytes, 4), 0x204);
    EXPECT_EQ(ByteSumInt(bytes, 0), 0);
    // The low byte of 0x204 is 0x04, so a stored 0x04 gives 1 and 0x05 gives 53.
    EXPECT_EQ(CheckStoredSum8(bytes, 4, 0x04), 1);
    EXPECT_EQ(CheckStoredSum8(bytes, 4, 0x05), 53);

    // The nine fields take 2, 3, 3, 1, 1, 2, 3, 2 and 1 bits, starting from bit 0. Example: the
    // binary word's low bits 01, 110 and 011 give fields 1, 6 and 3. 0x3FFFF fills all 18 bits.
    struct WordCase {
        std::int32_t word;
        std::vector<unsigned> fields;
    } words[] = {
        {-1, {0, 7, 2, 0, 0, 3, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x3FFFF, {3, 7, 7, 1, 1, 3, 7, 3, 1}},
        {0b1'10'101'11'0'1'011'110'01, {1, 6, 3, 1, 0, 3, 5, 2, 1}},
    };
    for (const WordCase& c : words) {
        const ConfigWord w = UnpackConfigWord(c.word);
        EXPECT_EQ(std::vector<unsigned>(w.field, w.field + 9), c.fields) << c.word;
        // -1 unpacks to the fixed set above rather than to all-full fields, so it is left out of
        // the round trip.
        if (c.word != -1) {
            EXPECT_EQ(PackConfigWord(w), c.word);
        }
    }
    ConfigWord wide;
    wide.field[0] = 7; // cut to its two bits
    EXPECT_EQ(PackConfigWord(wide), 3);

    struct SumCase {
        std::size_t size;
        int sumOver; // 0: no stored sum anywhere
        int result, length;
    } sums[] = {{600, 500, 1, 500},  {4500, 4000, 1, 4000}, {5001, 5000, 1, 5000},
                {6000, 500, 1, 500}, {5000, 0, 107, 0},     {400, 0, 107, 0}};
    // Each buffer is filled with i*7+1. Every candidate position (500, 1000, 2000, 4000, 5000)
    // that fits in the buffer gets a wrong sum; then sumOver, if set, gets the low byte of the sum
    // of the bytes before it. Example: for 6000 bytes with sumOver 500, only 500 is correct, and
    // it is found although larger candidates fit. For 5000 bytes, position 5000 lies outside and
    // is skipped; with no correct sum the result is 107 and the length stays 0.
    for (const SumCase& c : sums) {
        std::vector<BYTE> data(c.size);
        for (std::size_t i = 0; i < c.size; ++i)
            data[i] = static_cast<BYTE>(i * 7 + 1);
        for (int n : {500, 1000, 2000, 4000, 5000}) // spoil every stored sum first
            if (static_cast<std::size_t>(n) < c.size)
                data[static_cast<std::size_t>(n)] = static_cast<BYTE>(ByteSumInt(data.data(), n) + 1);
        if (c.sumOver)
            data[static_cast<std::size_t>(c.sumOver)] = static_cast<BYTE>(ByteSumInt(data.data(), c.sumOver));
        int length = 0;
        EXPECT_EQ(FindConfigurationSum(data, length), c.result) << c.size << " " << c.sumOver;
        EXPECT_EQ(length, c.length);
    }

    struct HexCase {
        const char* text;
        int result;
        BYTE value;
    } hex[] = {{"3F", 1, 0x3F}, {"a0", 1, 0xA0}, {"0g", 54, 0}, {"G0", 54, 0}, {"", 54, 0}, {"7", 54, 0}};
    // Two hex digits of either case give 1. A bad character in either place, an empty string or a
    // single digit gives 54, and v is not checked then.
    for (const HexCase& c : hex) {
        BYTE v = 0;
        EXPECT_EQ(ParseHexPair(c.text, v), c.result) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(v, c.value);
        }
    }
    BYTE v = 0;
    EXPECT_EQ(ParseHexPair(nullptr, v), 54);

    struct FirmwareCase {
        std::vector<FirmwareRecord> records;
        int result;
        const char* message;
    } firmware[] = {
        {{{0xFFA000, 0x100}, {0xFFC000, 0x2000}}, 1, ""},
        {{{0xFFA100, 0x100}, {0xFFC000, 0x2000}}, 0, "BOOTER SCONOSCIUTO!"},
        {{}, 0, "BOOTER SCONOSCIUTO!"},
        {{{0xFFA000, 0x100}, {0xFFC000, 0x10}, {0xFFB000, 4}},
         0,
         "INDIRIZZI FIRMWARE FUORI LIMITI!\nAddress=0x00ffb000"},
        {{{0xFFA000, 0x100}, {0xFFFF00, 0x200}}, 0, "INDIRIZZI FIRMWARE FUORI LIMITI!\nAddress=0x00ffff00"},
        {{{0xFFA000, 0x100}, {0xFFC100, 0x100}}, 0, "INDIRIZZI FIRMWARE FUORI LIMITI!\nAddress=0x00ffc008"},
    };
    // Success leaves the message empty. Without a first record at 0xFFA000 the message is the
    // unknown-booter text. Otherwise the out-of-range text carries an address written as 0x and
    // eight hex digits.
    for (const FirmwareCase& c : firmware) {
        std::string message;
        EXPECT_EQ(CheckFirmwareImage(c.records, message), c.result) << c.message;
        EXPECT_EQ(message, c.message);
    }

    // These codes give no text at all; 108 has its own text and any other code falls back to the
    // generic one.
    for (int silent : {1, 5, 0x8000})
        EXPECT_EQ(DiagnosisMessage(silent), "");
    EXPECT_EQ(DiagnosisMessage(108), "ERROR on SLAVE");
    EXPECT_EQ(DiagnosisMessage(12345), "DIAGNOSTICO NON NOTO");
    // Each entry is the number padded to three digits, four spaces, the name and a newline.
    EXPECT_EQ(FormatModelList({{7, "A"}, {311, "B"}}), "007    A\n311    B\n");
    // All entries but two are zero. LookupTable200 searches only the first 200 entries and misses
    // index 220, which LookupTable250 finds.
    std::vector<DWORD> table(260);
    table[10] = 99;
    table[220] = 77;
    EXPECT_EQ(LookupTable200(table, 99), 10);
    EXPECT_EQ(LookupTable200(table, 77), -1) << "past the 200 entries";
    EXPECT_EQ(LookupTable250(table, 77), 220);
}

TEST(LoggerHelpers, FileHelpersBelowTheSystemRoot) {
    InstallerFixture f;
    struct Case {
        const char* lang;
        WORD lcid;
        const char* programs;
    } cases[] = {{"it_IT.UTF-8", 0x0410, "Programmi"},
                 {"de_DE.UTF-8", 0x0407, "Program Files"},
                 {"C", 0x0409, "Program Files"}};
    // LC_ALL chooses the LCID, and the Italian one switches the programs folder's name. The path
    // is always built under the fixture's root.
    for (const Case& c : cases) {
        testsupport::ScopedEnv all("LC_ALL", c.lang);
        EXPECT_EQ(GetSystemDefaultLCID(), c.lcid) << c.lang;
        EXPECT_EQ(SensorsDatabasePath(), f.root + "/" + c.programs + "/Qir/DATABASE/Qirsensors.bin");
    }
    // The C locale fixes the database path for the rest of the test.
    testsupport::ScopedEnv all("LC_ALL", "C");
    std::vector<BYTE> bytes;
    // Reading fails while the file is missing, then returns its exact bytes.
    EXPECT_FALSE(ReadSensorsDatabase(bytes));
    f.Put(SensorsDatabasePath(), "sensors");
    ASSERT_TRUE(ReadSensorsDatabase(bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sensors");

    std::uint64_t size = 0;
    EXPECT_TRUE(FileExistsWithSize(SensorsDatabasePath(), size));
    EXPECT_EQ(size, 7u);
    // A folder does not count as a file, even though the path exists.
    EXPECT_FALSE(FileExistsWithSize(f.root, size)) << "a folder is no file";
    const std::string folder = f.program + "/runs/";
    f.Put(folder + "a.ZOZ", "1");
    f.Put(folder + "b.zoz", "2");
    f.Put(folder + "c.txt", "3");
    // a.ZOZ is made five seconds newer than b.zoz. NewestFile matches the extension regardless of
    // case, ignores c.txt, returns the full path, and returns "" when nothing matches.
    std::filesystem::last_write_time(folder + "a.ZOZ", std::filesystem::last_write_time(folder + "b.zoz") +
                                                           std::chrono::seconds(5));
    EXPECT_EQ(NewestFile(folder, ".zoz"), folder + "a.ZOZ");
    EXPECT_EQ(NewestFile(folder, ".imd"), "");
    // The folder keeps its trailing slash, and a bare name has no folder.
    EXPECT_EQ(FolderOfPath(folder + "a.ZOZ"), folder);
    EXPECT_EQ(FolderOfPath("name"), "");
    // The first delete gives 1; deleting the now missing file gives 11.
    EXPECT_EQ(DeleteFolderFile(folder, "a.ZOZ"), 1);
    EXPECT_EQ(DeleteFolderFile(folder, "a.ZOZ"), 11);
}
