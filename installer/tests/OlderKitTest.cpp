// The older driver kit through a scripted device file: the scan and the open
// of the logger-present test on both generations, and transfers, commands and
// reads over the kit that give what the maker's driver gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/LoggerHelpers.h"
#include "installer/LoggerPresence.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/ByteOrder.h"
#include "platform/usb/DeviceFiles.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

namespace le = platform::le;

// The kit's requests as its device files take them.
struct KitCodes {
    DWORD scan, open, transfer;
};
constexpr DWORD kVersionCode = 0x95382443;
constexpr KitCodes kCodes5 = {0x95382503, 0x95382513, 0x9538250B};
constexpr KitCodes kCodes6 = {0x953825A7, 0x953825A3, 0x9538259F};

// The kit's device file with one device on it, and a simulated logger behind
// its transfers. It records every request.
struct ScriptedKit : platform::IDeviceFile {
    KitCodes codes;
    DWORD version = 1001;
    std::uint32_t vendor = 0, product = 0;
    DWORD uniqueId = 0x33;
    DWORD deviceHandle = 0x77; // 0: the open answers without a handle
    DWORD interfaceWord = 0;   // the u32 at +28 of the open answer (8: the older protocol)
    std::shared_ptr<platform::ISimulatedUsbDevice> logger;
    struct Request {
        DWORD code, inSize, outSize;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    std::vector<DWORD> pipes; // of the transfers, in order

    explicit ScriptedKit(const KitCodes& c) : codes(c) {}

    bool Control(DWORD code, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize, DWORD* returned,
                 DWORD* error) override {
        requests.push_back({code, inSize, outSize});
        auto* in = static_cast<std::uint8_t*>(inBuffer);
        if (outBuffer && outSize == 4) le::PutU32(static_cast<std::uint8_t*>(outBuffer), 0, 0);
        *returned = outSize;
        if (code == kVersionCode && inSize == 132) {
            le::PutU32(in, 0, version);
            return true;
        }
        if (code == codes.scan && inSize == 2056) {
            const bool found = le::U32(in, 0) == vendor && le::U32(in, 4) == product;
            le::PutU32(in, 8, found ? 1 : 0);
            le::PutU32(in, 12, found ? uniqueId : 0);
            return true;
        }
        if (code == codes.open && inSize == 804 && le::U32(in, 0) == uniqueId) {
            le::PutU32(in, 16, deviceHandle);
            in[20] = 0xAB; // the first byte of the device information
            le::PutU32(in, 28, interfaceWord);
            return true;
        }
        if (code == codes.transfer && inSize == 48 && deviceHandle && le::U32(in, 0) == deviceHandle &&
            logger)
            return Transfer(in);
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }

    bool Transfer(std::uint8_t* record) {
        const DWORD pipe = le::U32(record, 4), length = le::U32(record, 12);
        auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(le::U64(record, 16)));
        pipes.push_back(pipe);
        std::uint32_t moved = 0;
        platform::UsbResult r;
        if (pipe == 0)
            r = logger->ControlOut(record + 24, data, length, &moved, 1000);
        else if (le::U32(record, 8) == 1)
            r = logger->BulkIn(static_cast<std::uint8_t>(pipe), data, length, &moved, 1000);
        else
            r = logger->BulkOut(static_cast<std::uint8_t>(pipe), data, length, &moved, 1000);
        le::PutU32(record, 32, moved);
        le::PutU32(record, 36, r == platform::UsbResult::Ok ? 1 : 0);
        return true;
    }
};

// The module closed, the maker's driver skipped unless asked for, no device
// files and an empty bus before and after.
struct KitGuard {
    testsupport::ScopedEnv sim{"FENNO_SIMULATED_LOGGER", ""};
    explicit KitGuard(unsigned char newDriver = 0) {
        auto& s = GetLoggerPresenceState();
        s.watchdogThreadAllowed = false;
        s.newDriverFlag = newDriver;
        CloseLoggerDevices();
        platform::DetachDeviceFiles();
        platform::SimulatedUsbBus::DetachAll();
    }
    ~KitGuard() {
        CloseLoggerDevices();
        platform::DetachDeviceFiles();
        platform::SimulatedUsbBus::DetachAll();
    }
};

std::vector<BYTE> KitBlock(BYTE seed) {
    std::vector<BYTE> b(256);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<BYTE>(seed + i * 5);
    return b;
}

} // namespace

TEST(OlderKit, ScanAndOpenOnEachGeneration) {
    struct Case {
        int generation; // the device file the kit answers on: 5 "\\.\WINDRVR", 6 "\\.\WINDRVR6"
        std::uint32_t vendor, product;
        DWORD version, deviceHandle, interfaceWord;
        int result;
        std::uint32_t kind;
        unsigned char protocolGeneration;
    } cases[] = {
        {6, 0x0471, 0x0222, 1001, 0x77, 0, 1, 0x60471, 1}, {6, 0x11CC, 0x0222, 1001, 0x77, 8, 1, 0x611CC, 0},
        {5, 0x11CC, 0x0101, 500, 0x77, 0, 1, 0x511CC, 1},  {5, 0x0471, 0x0222, 1001, 0x77, 8, 1, 0x50471, 0},
        {6, 0x11CC, 0x0101, 1001, 0x77, 0, 0, 0, 1},      // generation 6 looks for 0x11CC with product 0x0222
        {5, 0x11CC, 0x0222, 1001, 0x77, 0, 0, 0, 1},      // generation 5 with product 0x0101
        {6, 0x0471, 0x0222, 499, 0x77, 0, 0, 0x60471, 1}, // a kit older than version 500
        {5, 0x0471, 0x0222, 1001, 0, 0, 0, 0x50471, 1},   // an open answer without a handle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.generation << " " << std::hex << c.vendor << ":" << c.product
                                        << " v" << std::dec << c.version);
        InstallerFixture f;
        KitGuard guard;
        const KitCodes& codes = c.generation == 5 ? kCodes5 : kCodes6;
        auto kit = std::make_shared<ScriptedKit>(codes);
        kit->vendor = c.vendor;
        kit->product = c.product;
        kit->version = c.version;
        kit->deviceHandle = c.deviceHandle;
        kit->interfaceWord = c.interfaceWord;
        kit->logger = simlogger::MakeLoggerFromPlan("model=311");
        platform::AttachDeviceFile(c.generation == 5 ? "\\\\.\\WINDRVR" : "\\\\.\\WINDRVR6", kit);

        ASSERT_EQ(OpenLoggerAnyDriver(), c.result);
        auto& s = GetLoggerPresenceState();
        EXPECT_EQ(s.deviceKind, c.kind);
        EXPECT_EQ(s.versionNumber, c.version);
        // Generation 5 sends its requests without an out buffer, generation 6 with 4 bytes.
        const DWORD out = c.generation == 5 ? 0 : 4;
        std::vector<ScriptedKit::Request> expected = {{codes.scan, 2056, out}};
        // The second scan when the first (0x11CC:0x0101, or 0x0471:0x0222 on generation 6) found nothing.
        const bool firstFound = c.generation == 5 ? c.vendor == 0x11CC && c.product == 0x0101
                                                  : c.vendor == 0x0471 && c.product == 0x0222;
        if (!firstFound) expected.push_back({codes.scan, 2056, out});
        expected.push_back({kVersionCode, 132, 4});
        if (c.kind && c.version >= 500) expected.push_back({codes.open, 804, out});
        EXPECT_EQ(kit->requests, expected);
        if (c.result == 0) {
            EXPECT_EQ(s.winDriver, nullptr);
            EXPECT_FALSE(SendCommandAnyDriver(14, 7, 0, 0, 0, 0, 0, 0));
            continue;
        }
        EXPECT_EQ(s.openKind, 2);
        ASSERT_NE(s.winDriver, nullptr);
        EXPECT_EQ(s.winDriver->deviceHandle, c.deviceHandle);
        EXPECT_EQ(s.winDriver->info[0], 0xAB);
        EXPECT_EQ(s.protocolGeneration, c.protocolGeneration);
        // A command goes over the kit as a control transfer of its generation.
        kit->requests.clear();
        EXPECT_TRUE(SendCommandAnyDriver(14, 7, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(kit->requests, (std::vector<ScriptedKit::Request>{{codes.transfer, 48, out}}));
        EXPECT_EQ(kit->pipes, std::vector<DWORD>{0});
        // The device file stays open until the devices are closed.
        HANDLE file = s.winDriver->driverFile;
        EXPECT_EQ(OpenLoggerAnyDriver(), 1);
        EXPECT_EQ(s.winDriver->driverFile, file);
        CloseLoggerDevices();
        DWORD returned = 0;
        BYTE record[48] = {};
        EXPECT_FALSE(
            DeviceIoControl(file, codes.transfer, record, sizeof record, nullptr, 0, &returned, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(OlderKit, TransfersAndCommandsGiveWhatTheMakersDriverGives) {
    for (const char* model : {"model=311", "model=301"}) {
        SCOPED_TRACE(model);
        InstallerFixture f;
        const bool newer = model == std::string("model=311");
        auto logger = simlogger::MakeLoggerFromPlan(model);
        ASSERT_NE(logger, nullptr);

        // The identification read over the maker's driver.
        BYTE viaMaker[128] = {};
        {
            KitGuard guard(1);
            platform::SimulatedUsbBus::Attach(logger);
            ASSERT_EQ(OpenLoggerAnyDriver(), 1);
            ASSERT_EQ(GetLoggerPresenceState().openKind, 1);
            EXPECT_EQ(WinDriverTransfer(newer ? 0x82 : 0x81, viaMaker, sizeof viaMaker), -1)
                << "the kit's transfer needs the kit's device";
            ASSERT_EQ(ReadAfterCommand(14, 7, viaMaker, sizeof viaMaker), 128);
        }
        EXPECT_NE(std::vector<BYTE>(viaMaker, viaMaker + 128), std::vector<BYTE>(128, 0));

        // The same logger behind the kit.
        KitGuard guard;
        auto kit = std::make_shared<ScriptedKit>(kCodes6);
        kit->vendor = 0x11CC;
        kit->product = 0x0222;
        kit->interfaceWord = newer ? 0 : 8;
        kit->logger = logger;
        platform::AttachDeviceFile("\\\\.\\WINDRVR6", kit);
        ASSERT_EQ(OpenLoggerAnyDriver(), 1);
        ASSERT_EQ(GetLoggerPresenceState().openKind, 2);
        BYTE viaKit[128] = {};
        ASSERT_EQ(ReadAfterCommand(14, 7, viaKit, sizeof viaKit), 128);
        EXPECT_EQ(std::vector<BYTE>(viaKit, viaKit + 128), std::vector<BYTE>(viaMaker, viaMaker + 128));
        const DWORD in = newer ? 0x82 : 0x81, outPipe = newer ? 0x02 : 0x01;
        EXPECT_EQ(kit->pipes, (std::vector<DWORD>{0, 0, in}));

        // A block written over the kit: announced, sent on the OUT pipe, stored.
        const std::vector<BYTE> block = KitBlock(newer ? 3 : 4);
        std::vector<BYTE> sent = block;
        ASSERT_TRUE(SendCommandAnyDriver(12, 1, 0, 256, 0, 0, 0, 0));
        ASSERT_EQ(TransferAnyDriver(static_cast<BYTE>(outPipe), sent.data(), 256), 256);
        ASSERT_TRUE(SendCommandAnyDriver(13, 1, 0, 0, 0, 0xFF9F00 >> 8, 256, 0));
        EXPECT_EQ(logger->ReadMemory(0xFF9F00, 256), block);
        EXPECT_EQ(kit->pipes.back(), 0u);
        EXPECT_EQ(kit->pipes[kit->pipes.size() - 2], outPipe);

        // Pipes the kit has no transfer for, and nothing open.
        BYTE buffer[16] = {};
        for (BYTE pipe : {BYTE{0}, BYTE{0x03}, BYTE{0x83}}) {
            EXPECT_EQ(WinDriverTransfer(pipe, buffer, sizeof buffer), -1) << int(pipe);
            EXPECT_EQ(TransferAnyDriver(pipe, buffer, sizeof buffer), -1) << int(pipe);
        }
        CloseLoggerDevices();
        EXPECT_EQ(TransferAnyDriver(static_cast<BYTE>(in), buffer, sizeof buffer), -1);
        EXPECT_FALSE(SendCommandAnyDriver(14, 7, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(ReadAfterCommand(14, 7, buffer, sizeof buffer), -1);
    }
}

TEST(OlderKit, OneRequestOnAFreshlyOpenedDeviceFile) {
    for (int generation : {5, 6}) {
        SCOPED_TRACE(generation);
        InstallerFixture f;
        KitGuard guard;
        const bool generation5 = generation == 5;
        const KitCodes& codes = generation5 ? kCodes5 : kCodes6;
        unsigned char buffer[2056] = {};
        le::PutU32(buffer, 0, 0x11CC);
        le::PutU32(buffer, 4, 0x0101);
        EXPECT_FALSE(SendKitRequestOnFreshFile(generation5, codes.scan, buffer, sizeof buffer))
            << "no device file to open";

        auto kit = std::make_shared<ScriptedKit>(codes);
        kit->vendor = 0x11CC;
        kit->product = 0x0101;
        platform::AttachDeviceFile(generation5 ? "\\\\.\\WINDRVR" : "\\\\.\\WINDRVR6", kit);
        // The other generation's file is not asked.
        EXPECT_FALSE(SendKitRequestOnFreshFile(!generation5, codes.scan, buffer, sizeof buffer));
        ASSERT_TRUE(SendKitRequestOnFreshFile(generation5, codes.scan, buffer, sizeof buffer));
        EXPECT_EQ(le::U32(buffer, 8), 1u);
        EXPECT_EQ(le::U32(buffer, 12), kit->uniqueId);
        const std::vector<ScriptedKit::Request> expected = {{codes.scan, 2056, generation5 ? 0u : 4u}};
        EXPECT_EQ(kit->requests, expected);
        // The module's own device stays closed.
        EXPECT_EQ(GetLoggerPresenceState().openKind, 0);
    }
}
