// The device-I/O functions over the simulated bus, with a scripted device:
// discovery, open (busy, absent), the three requests and their records; and
// device files attached by name.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "platform/ByteOrder.h"
#include "platform/usb/DeviceFiles.h"
#include "platform/usb/DeviceIo.h"
#include "platform/usb/SetupApi.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "platform/usb/UsbDriverRequest.h"
#include "tests/support/TempDir.h"

namespace {

using platform::UsbResult;

// A simulated device whose answers are set through its fields. It keeps the last setup packet,
// data, endpoint and time-outs it was given, so a test can check what reached it through
// DeviceIoControl.
struct ScriptedDevice : platform::ISimulatedUsbDevice {
    std::uint16_t vid = 0x11CC, pid = 0x0101;
    bool present = true, busy = false;
    std::vector<std::uint8_t> descriptors;
    UsbResult nextResult = UsbResult::Ok;
    // The largest value makes min(length, bulkBytes) equal length. Setting it to 100 with a
    // 256-byte request delivers 100.
    std::uint32_t bulkBytes = 0xFFFFFFFF; // bytes to deliver; all asked by default
    std::vector<std::uint8_t> lastSetup, lastData;
    std::uint8_t lastEndpoint = 0;
    std::uint32_t lastControlTimeout = 0, lastBulkTimeout = 0;

    std::uint16_t VendorId() const override { return vid; }
    std::uint16_t ProductId() const override { return pid; }
    bool IsPresent() const override { return present; }
    bool IsHeldByAnotherProgram() const override { return busy; }
    std::vector<std::uint8_t> Descriptors() override { return descriptors; }
    UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        // The transferred count is the whole stage only when nextResult is Ok; any other result
        // reports 0.
        lastSetup.assign(setup, setup + 8);
        lastData.assign(data, data + length);
        lastControlTimeout = timeoutMs;
        *transferred = nextResult == UsbResult::Ok ? length : 0;
        return nextResult;
    }
    UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                     std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        lastEndpoint = endpoint;
        lastBulkTimeout = timeoutMs;
        // Example: length 256 with bulkBytes 64 gives n = 64.
        std::uint32_t n = std::min(length, bulkBytes);
        // The pattern depends on the endpoint, so a read from 0x82 puts 0x83 in byte 1. This shows
        // which pipe filled the buffer.
        for (std::uint32_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(i + endpoint);
        *transferred = nextResult == UsbResult::Ok ? n : 0;
        return nextResult;
    }
    std::vector<std::uint8_t> written;
    UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        lastEndpoint = endpoint;
        lastBulkTimeout = timeoutMs;
        std::uint32_t n = std::min(length, bulkBytes);
        // Only the n accepted bytes are kept, so a short write shows as a shorter vector.
        written.assign(data, data + n);
        *transferred = nextResult == UsbResult::Ok ? n : 0;
        return nextResult;
    }
};

// A 56-byte request as a 64-bit caller lays it out.
std::vector<std::uint8_t> Request56(std::uint32_t pipe, std::uint32_t direction, void* buffer,
                                    std::uint32_t length, const std::uint8_t* setup) {
    // The in fields go at their 56-byte-form offsets: pipe 4, direction 8, address 16, length 24,
    // setup 36. The option at 12 stays zero.
    std::vector<std::uint8_t> r(56, 0);
    platform::le::PutU32(r.data(), 4, pipe);
    platform::le::PutU32(r.data(), 8, direction);
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
    platform::le::PutU64(r.data(), 16, address);
    platform::le::PutU32(r.data(), 24, length);
    if (setup) std::memcpy(&r[36], setup, 8);
    platform::le::PutU32(r.data(), 32, 0xDEAD); // out fields hold junk before the call
    platform::le::PutU32(r.data(), 44, 0xDEAD);
    return r;
}

class DeviceIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is reached through class-level calls, so its devices and factory outlive a test.
        // Clearing them here and in TearDown keeps tests apart.
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::ClearFactory();
        device = std::make_shared<ScriptedDevice>();
        // The descriptor bytes are 1 to 40. A read must therefore return 40 bytes that start with
        // 1 and end with 40.
        for (int i = 0; i < 40; ++i)
            device->descriptors.push_back(static_cast<std::uint8_t>(i + 1));
    }
    void TearDown() override {
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::ClearFactory();
    }

    // Follows the two-call SetupDi pattern. The first detail call has no buffer, must fail with
    // ERROR_INSUFFICIENT_BUFFER and gives the needed size. The second call fills a buffer of that
    // size.
    std::vector<std::string> Discover() {
        std::vector<std::string> paths;
        HDEVINFO set = SetupDiGetClassDevsA(&platform::kLoggerInterfaceGuid, nullptr, nullptr,
                                            DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        EXPECT_NE(set, INVALID_HANDLE_VALUE_DEVINFO);
        // Indices run up from 0 until enumeration fails with ERROR_NO_MORE_ITEMS, which ends the
        // list.
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &platform::kLoggerInterfaceGuid, i, &data)) {
                EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
                break;
            }
            DWORD needed = 0;
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &needed, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            std::vector<std::uint8_t> raw(needed);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(raw.data());
            // cbSize takes the structure's fixed size, not the size of the whole buffer.
            detail->cbSize = kDeviceInterfaceDetailFixedSize;
            EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, needed, nullptr, nullptr));
            // The path text follows the 4-byte cbSize field.
            paths.emplace_back(reinterpret_cast<const char*>(raw.data()) + 4);
        }
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
        return paths;
    }

    HANDLE Open(const std::string& path) {
        // Share mode 0 asks for the device alone.
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    // The variable is set to an empty value, and setting it at all selects the simulated bus. As a
    // member, it is in place before SetUp and restored after the test.
    testsupport::ScopedEnv env{"FENNO_SIMULATED_LOGGER", ""};
    std::shared_ptr<ScriptedDevice> device;
};

TEST(UsbDriverRequestTest, InterfacePathsRoundTripAndRejectOtherShapes) {
    std::string path = platform::MakeInterfacePath(0x11CC, 0x0101, "1-4.2",
                                                   platform::GuidToText(platform::kLoggerInterfaceGuid));
    EXPECT_EQ(path, "\\\\?\\usb#vid_11cc&pid_0101#1-4.2#{af171a6e-5c83-47fd-baec-3b0498f2998f}");
    std::uint16_t vid = 0, pid = 0;
    std::string location;
    ASSERT_TRUE(platform::ParseInterfacePath(path, &vid, &pid, &location));
    EXPECT_EQ(vid, 0x11CC);
    EXPECT_EQ(pid, 0x0101);
    EXPECT_EQ(location, "1-4.2");
    // These shapes are refused in turn: empty; no '#' after the product id; 'g' as a hex digit; an
    // empty location; and a path without the prefix.
    for (const char* bad : {"", "\\\\?\\usb#vid_11cc&pid_0101", "\\\\?\\usb#vid_11cg&pid_0101#1-1#{x}",
                            "\\\\?\\usb#vid_11cc&pid_0101##{x}", "/dev/bus/usb/001/002"})
        EXPECT_FALSE(platform::ParseInterfacePath(bad, nullptr, nullptr, nullptr)) << bad;
}

TEST(UsbDriverRequestTest, ShortRecordCannotCarryAnAddressInThisProcess) {
    std::uint8_t r48[48] = {};
    platform::UsbDriverRequest req;
    // A 48-byte record decodes only in a process with 4-byte pointers. Any other size, such as 50,
    // never decodes.
    EXPECT_EQ(platform::DecodeUsbRequest(r48, 48, req), sizeof(void*) == 4);
    std::uint8_t r50[50] = {};
    EXPECT_FALSE(platform::DecodeUsbRequest(r50, 50, req));
}

TEST_F(DeviceIoTest, DiscoveryListsPresentLoggersOnly) {
    // Four devices are attached. Only the two with logger ids that are present should be listed,
    // and the test expects them in the order they were attached.
    platform::SimulatedUsbBus::Attach(device, "sim-1");
    auto other = std::make_shared<ScriptedDevice>();
    other->vid = 0x1234; // not a logger: the driver does not bind it
    platform::SimulatedUsbBus::Attach(other, "sim-2");
    auto unplugged = std::make_shared<ScriptedDevice>();
    unplugged->present = false;
    platform::SimulatedUsbBus::Attach(unplugged, "sim-3");
    auto second = std::make_shared<ScriptedDevice>();
    second->vid = 0x0471;
    second->pid = 0x0222;
    platform::SimulatedUsbBus::Attach(second, "sim-4");

    auto paths = Discover();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "\\\\?\\usb#vid_11cc&pid_0101#sim-1#{af171a6e-5c83-47fd-baec-3b0498f2998f}");
    EXPECT_EQ(paths[1], "\\\\?\\usb#vid_0471&pid_0222#sim-4#{af171a6e-5c83-47fd-baec-3b0498f2998f}");

    // Another interface class lists nothing.
    GUID otherClass = platform::kLoggerInterfaceGuid;
    // Flipping the lowest bit of Data1 gives a different GUID that no device publishes.
    otherClass.Data1 ^= 1;
    HDEVINFO set = SetupDiGetClassDevsA(&otherClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &otherClass, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceIoTest, OpenReportsBusyAndMissingDevices) {
    platform::SimulatedUsbBus::Attach(device);
    auto path = Discover().at(0);
    // A device held elsewhere fails with ERROR_NOACCESS, and an absent one with
    // ERROR_FILE_NOT_FOUND. The open succeeds only once both flags are cleared.
    device->busy = true;
    EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    device->busy = false;
    device->present = false;
    EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    device->present = true;
    HANDLE h = Open(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    // A handle closed once is no longer known, so closing it again fails.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceIoTest, DescriptorReadFillsTheBufferAndZeroesTheRest) {
    platform::SimulatedUsbBus::Attach(device);
    HANDLE h = Open(Discover().at(0));
    std::uint8_t buffer[256];
    // The 0xAA fill shows that bytes 40 to 255 were zeroed rather than left alone. The same buffer
    // serves as input and output.
    std::memset(buffer, 0xAA, sizeof buffer);
    DWORD returned = 0;
    ASSERT_TRUE(
        DeviceIoControl(h, platform::kUsbIoctlGetDescriptor, buffer, 256, buffer, 256, &returned, nullptr));
    EXPECT_EQ(returned, 40u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[39], 40);
    EXPECT_EQ(buffer[40], 0);
    EXPECT_EQ(buffer[255], 0);
    // 300 bytes are cut at kUsbDescriptorBufferSize, so returned is 256.
    device->descriptors.assign(300, 7); // longer than the buffer: cut at 256
    ASSERT_TRUE(
        DeviceIoControl(h, platform::kUsbIoctlGetDescriptor, buffer, 256, buffer, 256, &returned, nullptr));
    EXPECT_EQ(returned, 256u);
    CloseHandle(h);
}

TEST_F(DeviceIoTest, VendorRequestAndBulkReadCarryTheRecordFields) {
    platform::SimulatedUsbBus::Attach(device);
    HANDLE h = Open(Discover().at(0));

    std::uint8_t stage[9] = {13, 1, 2, 3, 4, 5, 6, 7, 8};
    // By the USB standard, 0x40 is a vendor request from host to device. Bytes 6 and 7 hold
    // wLength as little-endian 9, matching the 9-byte stage sent on pipe 0.
    const std::uint8_t setup[8] = {0x40, 13, 0, 0, 0, 0, 9, 0};
    auto rec = Request56(0, 0, stage, 9, setup);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlVendorRequest, rec.data(), 56, rec.data(), 56,
                                &returned, nullptr));
    EXPECT_EQ(device->lastSetup, std::vector<std::uint8_t>(setup, setup + 8));
    EXPECT_EQ(device->lastData, std::vector<std::uint8_t>(stage, stage + 9));
    EXPECT_EQ(device->lastControlTimeout, platform::kUsbControlTimeoutMs);
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 9u); // bytes transferred
    EXPECT_EQ(platform::le::U32(rec.data(), 44), 1u); // status: done

    std::vector<std::uint8_t> data(256, 0);
    // Direction 1 with IN pipe 0x82 makes a bulk read. Its byte pattern puts 0x83 in data[1].
    rec = Request56(0x82, 1, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(device->lastEndpoint, 0x82);
    EXPECT_EQ(device->lastBulkTimeout, platform::kUsbBulkTimeoutMs);
    EXPECT_EQ(data[1], 0x83);
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 256u);
    EXPECT_EQ(platform::le::U32(rec.data(), 44), 1u);

    // A short transfer is reported with the bytes that came.
    device->bulkBytes = 100;
    rec = Request56(0x81, 1, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 100u);

    // A transfer that times out completes the call with status "not done".
    device->nextResult = UsbResult::Timeout;
    rec = Request56(0x81, 1, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(platform::le::U32(rec.data(), 44), 0u);
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 0u);
    CloseHandle(h);
}

TEST_F(DeviceIoTest, BulkWriteCarriesTheCallersBytesToTheOutPipe) {
    platform::SimulatedUsbBus::Attach(device);
    HANDLE h = Open(Discover().at(0));
    std::vector<std::uint8_t> data(256);
    // Bytes are filled 255 down to 0, so the written vector shows any reordering or truncation.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(255 - i);
    DWORD returned = 0;
    auto rec = Request56(0x02, 0, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(device->lastEndpoint, 0x02);
    EXPECT_EQ(device->lastBulkTimeout, platform::kUsbBulkTimeoutMs);
    EXPECT_EQ(device->written, data);
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 256u);
    EXPECT_EQ(platform::le::U32(rec.data(), 44), 1u);

    // A write the device took only partly, or stalled, is reported as such.
    device->bulkBytes = 64;
    rec = Request56(0x01, 0, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(device->lastEndpoint, 0x01);
    EXPECT_EQ(platform::le::U32(rec.data(), 32), 64u);
    // A Failed result reports status 0 in the record while the call itself succeeds.
    device->nextResult = UsbResult::Failed;
    rec = Request56(0x01, 0, data.data(), 256, nullptr);
    ASSERT_TRUE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                nullptr));
    EXPECT_EQ(platform::le::U32(rec.data(), 44), 0u);

    // An unplugged device fails the call.
    device->nextResult = UsbResult::Ok;
    device->present = false;
    rec = Request56(0x02, 0, data.data(), 256, nullptr);
    EXPECT_FALSE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56, &returned,
                                 nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    CloseHandle(h);
}

TEST_F(DeviceIoTest, MalformedRequestsFailWithoutTouchingTheDevice) {
    platform::SimulatedUsbBus::Attach(device);
    HANDLE h = Open(Discover().at(0));
    std::vector<std::uint8_t> data(16);
    DWORD returned = 0;
    // The direction must match the pipe: reads from 0x8n, writes to n; pipe 0 is the control pipe.
    for (auto [pipe, direction] : {std::pair<std::uint32_t, std::uint32_t>{0x02, 1}, {0x81, 0}, {0, 0},
                                   {0x01, 2}, {0x102, 0}}) {
        auto bad = Request56(pipe, direction, data.data(), 16, nullptr);
        EXPECT_FALSE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, bad.data(), 56, bad.data(), 56,
                                     &returned, nullptr))
            << pipe << "/" << direction;
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    }
    // A null buffer address fails with ERROR_INVALID_PARAMETER instead of reaching the device.
    auto nullBuffer = Request56(0x81, 1, nullptr, 16, nullptr);
    EXPECT_FALSE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, nullBuffer.data(), 56, nullBuffer.data(),
                                 56, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    auto ok = Request56(0x81, 1, data.data(), 16, nullptr);
    // An unknown control code and a 50-byte record both fail, so lastEndpoint keeps its initial 0.
    EXPECT_FALSE(DeviceIoControl(h, 0x220004, ok.data(), 56, ok.data(), 56, &returned, nullptr));
    EXPECT_FALSE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, ok.data(), 50, ok.data(), 50, &returned,
                                 nullptr));
    EXPECT_EQ(device->lastEndpoint, 0); // nothing reached the device
    // A handle value that was never opened fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x12345), platform::kUsbIoctlPipeTransfer,
                                 ok.data(), 56, ok.data(), 56, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(h);
}

TEST_F(DeviceIoTest, UnpluggedDeviceFailsItsTransfersAndVanishes) {
    platform::SimulatedUsbBus::Attach(device);
    HANDLE h = Open(Discover().at(0));
    // The device is unplugged after the open, so the handle stays valid. Its transfer fails and
    // discovery no longer lists the device.
    device->present = false;
    std::vector<std::uint8_t> data(16);
    auto rec = Request56(0x81, 1, data.data(), 16, nullptr);
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(h, platform::kUsbIoctlPipeTransfer, rec.data(), 56, rec.data(), 56,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(Discover().empty());
    CloseHandle(h);
}

TEST_F(DeviceIoTest, FactoryBuildsTheDeviceFromTheVariableOncePerValue) {
    std::vector<std::string> asked;
    // The factory records every value it is asked for and returns the shared scripted device.
    platform::SimulatedUsbBus::SetFactory([&](const std::string& value) {
        asked.push_back(value);
        return device;
    });
    {
        testsupport::ScopedEnv value("FENNO_SIMULATED_LOGGER", "model=320");
        // Two discoveries under the same value must ask the factory only once. When the scope
        // ends, the fixture's empty value comes back without another discovery.
        EXPECT_EQ(Discover().size(), 1u);
        EXPECT_EQ(Discover().size(), 1u);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"model=320"});
}

} // namespace

// A device file attached by name answers on its own handle, with or without
// the simulated bus, and lives on in its open handles after it is detached.
TEST(DeviceFileTest, OpensByNameAndCarriesTheRequestsBothWays) {
    // A device file that records each control code. It fails code 2 with ERROR_NOT_SUPPORTED.
    // Every other code adds 1 to the first 32-bit value of the in buffer, copies the in buffer's
    // first byte to the out buffer, and reports the whole out size.
    struct Kit : platform::IDeviceFile {
        std::vector<DWORD> codes;
        bool Control(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     DWORD* error) override {
            codes.push_back(code);
            if (code == 2) {
                *error = ERROR_NOT_SUPPORTED;
                return false;
            }
            // Answers in the in buffer, and the in buffer's first byte in the out buffer.
            auto* bytes = static_cast<std::uint8_t*>(in);
            if (inSize >= 4) platform::le::PutU32(bytes, 0, platform::le::U32(bytes, 0) + 1);
            if (outSize >= 1) *static_cast<std::uint8_t*>(out) = bytes[0];
            *returned = outSize;
            return true;
        }
    };
    auto kit = std::make_shared<Kit>();
    // Starting with no attached files makes the first open fail with ERROR_FILE_NOT_FOUND.
    platform::DetachDeviceFiles();
    EXPECT_EQ(CreateFileA("\\\\.\\KITFILE", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    platform::AttachDeviceFile("\\\\.\\KitFile", kit);
    HANDLE h = CreateFileA("\\\\.\\KITFILE", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "names compare without regard to case";
    // 41 becomes 42 in the low byte of the little-endian value, and that byte is copied to out[0].
    // returned becomes 4, the out size.
    std::uint8_t in[8] = {41};
    std::uint8_t out[4] = {};
    DWORD returned = 99;
    EXPECT_TRUE(DeviceIoControl(h, 1, in, sizeof in, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(in[0], 42);
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(returned, 4u);
    // returned held 4 from the call before, and Kit does not set it on failure. Expecting 0
    // therefore shows that the failed call clears it.
    EXPECT_FALSE(DeviceIoControl(h, 2, in, sizeof in, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(returned, 0u);
    // Detaching removes the name, yet the open handle still reaches Kit, so code 3 is recorded
    // after 1 and 2.
    platform::DetachDeviceFiles();
    EXPECT_TRUE(DeviceIoControl(h, 3, in, sizeof in, out, sizeof out, &returned, nullptr))
        << "an open handle keeps its file";
    EXPECT_EQ(kit->codes, (std::vector<DWORD>{1, 2, 3}));
    EXPECT_TRUE(CloseHandle(h));
    // After CloseHandle, the handle fails. Opening by name also fails, because the file was
    // detached.
    EXPECT_FALSE(DeviceIoControl(h, 1, in, sizeof in, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateFileA("\\\\.\\KitFile", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}
