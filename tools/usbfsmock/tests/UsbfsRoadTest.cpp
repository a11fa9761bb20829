// The real USB road: simulated loggers behind an emulated kernel usbdevfs
// (umockdev), reached through libusb's own enumeration (libudev over the
// testbed's sysfs), its device nodes and URBs, then the device-I/O functions,
// the transport and the command protocol, all unchanged. Discovery by ids,
// the descriptor buffer, vendor requests, bulk reads of both pipes, a stalled
// and a timed-out transfer, a busy logger, an unplug and a plug back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "download/link/LoggerInfo.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/MemoryHeader.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/usb/DeviceIo.h"
#include "platform/usb/SetupApi.h"
#include "platform/usb/UsbDriverRequest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/imagegen/Session.h"
#include "tools/simlogger/SimulatedLogger.h"
#include "tools/usbfsmock/UsbfsTestbed.h"

using namespace scarvon;

namespace {

// One testbed for the process, made before any test (and so before libusb's
// first use): libusb keeps one context and learns of later devices from events.
usbfsmock::UsbfsTestbed* g_bed = nullptr;

class TestbedEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (usbfsmock::UsbfsTestbed::PreloadActive()) g_bed = new usbfsmock::UsbfsTestbed();
    }
    void TearDown() override {
        CloseLoggerDevice();
        delete g_bed;
        g_bed = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TestbedEnvironment);

std::shared_ptr<simlogger::SimulatedLogger> MakeLogger(int model, std::uint16_t vendorId = 0x11CC,
                                                       std::uint16_t productId = 0x0101) {
    return std::make_shared<simlogger::SimulatedLogger>(
        imagegen::BuildLoggerMemory(imagegen::DefaultSession(model)), vendorId, productId);
}

// The interface paths discovery lists now.
std::vector<std::string> ListPaths() {
    std::vector<std::string> paths;
    HDEVINFO set = SetupDiGetClassDevsA(&platform::kLoggerInterfaceGuid, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE_DEVINFO) return paths;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &platform::kLoggerInterfaceGuid, i, &data)) break;
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &needed, nullptr);
        std::vector<std::uint8_t> raw(needed);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(raw.data());
        detail->cbSize = kDeviceInterfaceDetailFixedSize;
        if (SetupDiGetDeviceInterfaceDetailA(set, &data, detail, needed, nullptr, nullptr))
            paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

// Device events reach libusb on its own thread: waits until discovery lists
// this many loggers.
std::vector<std::string> WaitForPaths(std::size_t count) {
    std::vector<std::string> paths;
    EXPECT_TRUE(testsupport::WaitFor(std::to_string(count) + " loggers listed by discovery", [&] {
        paths = ListPaths();
        return paths.size() == count;
    }));
    return paths;
}

std::string LocationOf(const std::string& path) {
    std::string location;
    std::uint16_t vid = 0, pid = 0;
    platform::ParseInterfacePath(path, &vid, &pid, &location);
    return location;
}

class UsbfsRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_bed, nullptr)
            << "umockdev's preload library is not active: run this test through CTest, "
               "or with LD_PRELOAD naming libumockdev-preload.so.0 (after the sanitizer "
               "runtime in a sanitized build)";
        CloseLoggerDevice();
        GetUsbLinkState().busy = 0;
        // Whatever an earlier test left plugged has gone from discovery.
        ASSERT_TRUE(WaitForPaths(0).empty());
    }
    void TearDown() override {
        CloseLoggerDevice();
        GetUsbLinkState().busy = 0;
        for (const auto& sys : plugged)
            g_bed->Unplug(sys);
    }

    std::string Plug(std::shared_ptr<simlogger::SimulatedLogger> device, int port) {
        plugged.push_back(g_bed->Plug(std::move(device), 1, port));
        return plugged.back();
    }

    // Reads an area the way the downloads do: begin, 256-byte blocks announced
    // with bit 23 of the address word, end.
    std::vector<BYTE> ReadArea(DWORD begin, DWORD bytes) {
        std::vector<BYTE> out(bytes, 0);
        EXPECT_TRUE(SendLoggerCommand(14, begin, 0, 0, 0, 0, 0, 0));
        for (DWORD k = 1; k * 256 <= bytes; ++k) {
            EXPECT_TRUE(SendLoggerCommand(12, 1, (k * 256) | 0x800000, 256, 0, 0, 0, 0));
            EXPECT_EQ(ReadPipe81(out.data() + (k - 1) * 256, 256), 256);
        }
        EXPECT_TRUE(SendLoggerCommand(14, kSubEndAreaRead, 0, 0, 0, 0, 0, 0));
        return out;
    }

    testsupport::ScopedEnv realUsb{"FENNO_SIMULATED_LOGGER", nullptr};
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scopedBoxes{boxes};
    std::vector<std::string> plugged;
};

TEST_F(UsbfsRoadTest, DiscoveryFindsLoggersByTheirIdsAndGivesTheirDescriptors) {
    auto logger = MakeLogger(320);
    const std::string sys = Plug(logger, 3);
    Plug(MakeLogger(311, 0x0471, 0x0222), 5); // the other vendor and product the driver binds
    Plug(MakeLogger(320, 0x11CC, 0x0102), 4); // a product the driver does not bind
    Plug(MakeLogger(320, 0x046D, 0x0101), 6); // another vendor's device
    const auto paths = WaitForPaths(2);
    ASSERT_EQ(paths.size(), 2u);
    std::vector<std::string> locations = {LocationOf(paths[0]), LocationOf(paths[1])};
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(locations, (std::vector<std::string>{"1-3", "1-5"}));
    const std::string& path = LocationOf(paths[0]) == "1-3" ? paths[0] : paths[1];
    EXPECT_NE(path.find("vid_11cc&pid_0101"), std::string::npos) << path;

    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    // The descriptor buffer: the device descriptor, then the whole configuration,
    // each read from the device with a standard request.
    std::uint8_t buffer[platform::kUsbDescriptorBufferSize];
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlGetDescriptor, nullptr, 0, buffer, sizeof buffer,
                                &returned, nullptr));
    const auto expected = logger->Descriptors();
    ASSERT_EQ(returned, expected.size());
    EXPECT_EQ(std::memcmp(buffer, expected.data(), expected.size()), 0);
    EXPECT_EQ(ProtocolGenerationFromDescriptors(buffer, returned), 0); // 8 endpoints, class 0
    EXPECT_TRUE(CloseHandle(h));
    const auto counts = g_bed->Counts(sys);
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.claims, 1);
    EXPECT_EQ(counts.controlUrbs, 3); // device, configuration head, whole configuration
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Each family through the transport and protocol: open (generation from the
// descriptors), identification, and memory reads on its pipe, compared with
// what the logger holds.
TEST_F(UsbfsRoadTest, EveryGenerationIsIdentifiedAndReadThroughUsbdevfs) {
    struct Case {
        int model;
        BYTE generation;
    } cases[] = {{301, 0}, {320, 0}, {398, 1}};
    int port = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        auto logger = MakeLogger(c.model);
        const std::string sys = Plug(logger, port++);
        ASSERT_EQ(WaitForPaths(1).size(), 1u);
        ASSERT_TRUE(OpenLoggerDevice());
        EXPECT_EQ(GetUsbLinkState().protocolGeneration, c.generation);

        tagZOZ_LOGGERINFO record;
        EXPECT_EQ(ReadLoggerHeader(record), static_cast<DWORD>(c.model));
        EXPECT_EQ(record.ModelCode(), static_cast<DWORD>(c.model));
        const auto& m = logger->Memory();
        if (c.model == 301) {
            const auto image = ReadArea(kSubBeginSampleArea, 0x4000);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), m.memory.begin()));
        } else if (c.model == 320) {
            BYTE block[32], ring[26];
            MemoryRingGeometry geometry;
            MemoryAreaSizes sizes;
            ASSERT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 0);
            EXPECT_EQ(std::memcmp(block, m.memoryHeader.data(), 32), 0);
            EXPECT_EQ(std::memcmp(ring, m.memoryHeader.data() + 64, 26), 0);
            const auto records = ReadArea(kSubBeginRecordArea, static_cast<DWORD>(sizes.RecordBytes()));
            EXPECT_TRUE(std::equal(records.begin(), records.end(), m.recordArea.begin()));
        } else {
            // A 64 KB page in one bulk read, then configuration blocks of 256 bytes.
            std::vector<BYTE> page(65536);
            ASSERT_TRUE(ReadMemoryBlock(page.data(), 65536, 1, 1));
            EXPECT_TRUE(std::equal(page.begin(), page.end(), m.pages.begin() + 65536));
            std::vector<BYTE> config(8192);
            ASSERT_TRUE(ReadBlocks32(config.data()));
            EXPECT_TRUE(std::equal(config.begin(), config.end(), m.configMemory.begin()));
        }
        const auto counts = g_bed->Counts(sys);
        // Every open reads three descriptors; every other control URB is a command.
        EXPECT_GE(counts.opens, 1);
        EXPECT_EQ(counts.controlUrbs, logger->CommandCount() + 3 * counts.opens);
        EXPECT_EQ(counts.bulkUrbs, logger->ReadCount());
        EXPECT_EQ(counts.discarded, 0);
        CloseLoggerDevice();
        g_bed->Unplug(sys);
        ASSERT_TRUE(WaitForPaths(0).empty());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A stalled command and a stalled read fail the operation; a read the logger
// never answers runs into the driver's time-out (the host cancels the URB);
// the link serves the next command in each case.
TEST_F(UsbfsRoadTest, StallsAndTimeOutsFailTheirTransferAndTheLinkGoesOn) {
    auto logger = MakeLogger(320);
    const std::string sys = Plug(logger, 2);
    ASSERT_EQ(WaitForPaths(1).size(), 1u);
    ASSERT_TRUE(OpenLoggerDevice());
    tagZOZ_LOGGERINFO record;

    logger->Reset();
    logger->Faults().failCommand = 1;
    EXPECT_FALSE(SendLoggerCommand(14, kSubIdentification, 0, 0, 0, 0, 0, 0));
    logger->Faults() = {};
    EXPECT_EQ(ReadLoggerHeader(record), 320u);

    logger->Reset();
    logger->Faults().failRead = 1;
    BYTE block[32], ring[26];
    MemoryRingGeometry geometry;
    MemoryAreaSizes sizes;
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 12);
    logger->Faults() = {};
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 0);

    // Nothing asked for: the read waits out the driver's time-out.
    ASSERT_TRUE(OpenLoggerDevice());
    BYTE buffer[256];
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadPipe81(buffer, sizeof buffer), -1);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(platform::kUsbBulkTimeoutMs - 100));
    EXPECT_LT(waited, std::chrono::milliseconds(platform::kUsbBulkTimeoutMs + 60000)); // not hung
    EXPECT_EQ(g_bed->Counts(sys).discarded, 1);
    EXPECT_EQ(ReadLoggerHeader(record), 320u);
}

TEST_F(UsbfsRoadTest, LoggerHeldByAnotherProgramIsReportedBusy) {
    auto logger = MakeLogger(302);
    logger->Faults().busy = true;
    const std::string sys = Plug(logger, 2);
    ASSERT_EQ(WaitForPaths(1).size(), 1u);
    EXPECT_FALSE(OpenLoggerDevice());
    EXPECT_EQ(GetUsbLinkState().busy, 1);
    EXPECT_TRUE(boxes.Boxes().empty()); // the callers tell the user
    EXPECT_EQ(g_bed->Counts(sys).claims, 1);
}

// Pulled out with the device open: the next command finds no device, discovery
// drops it, and plugged back (a new device number) it is found and served again.
TEST_F(UsbfsRoadTest, UnpluggedLoggerFailsAndIsFoundAgainWhenPluggedBack) {
    auto logger = MakeLogger(311);
    const std::string first = Plug(logger, 7);
    const std::string firstNode = g_bed->DeviceNode(first);
    ASSERT_EQ(WaitForPaths(1).size(), 1u);
    ASSERT_TRUE(OpenLoggerDevice());
    BYTE block[256];
    ASSERT_TRUE(ReadMemoryBlock(block, sizeof block, 0, 0));

    g_bed->Unplug(first);
    EXPECT_FALSE(ReadMemoryBlock(block, sizeof block, 0, 0));
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr); // a failed command closes the device
    EXPECT_TRUE(WaitForPaths(0).empty());
    EXPECT_FALSE(OpenLoggerDevice());

    logger->Reset();
    const std::string second = Plug(logger, 7);
    const auto paths = WaitForPaths(1);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(LocationOf(paths[0]), "1-7");
    ASSERT_TRUE(OpenLoggerDevice());
    ASSERT_TRUE(ReadMemoryBlock(block, sizeof block, 0, 0));
    EXPECT_TRUE(std::equal(block, block + 256, logger->Memory().pages.begin()));
    EXPECT_NE(g_bed->DeviceNode(second), firstNode); // a new device number
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
