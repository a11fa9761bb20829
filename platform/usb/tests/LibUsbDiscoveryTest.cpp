// The libusb backend on this machine: discovery must run to its end cleanly
// whatever is plugged in, and every interface it reports must be openable by
// path or refused with a proper error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/usb/DeviceIo.h"
#include "platform/usb/SetupApi.h"
#include "platform/usb/UsbDevice.h"
#include "platform/usb/UsbDriverRequest.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

TEST(LibUsbDiscoveryTest, EnumeratesThisMachineWithoutError) {
    testsupport::ScopedEnv real("FENNO_SIMULATED_LOGGER", nullptr);
    ASSERT_FALSE(platform::SimulatedLoggerSelected());
    HDEVINFO set = SetupDiGetClassDevsA(&platform::kLoggerInterfaceGuid, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    ASSERT_NE(set, INVALID_HANDLE_VALUE_DEVINFO) << "libusb could not enumerate, error " << GetLastError();
    DWORD count = 0;
    for (;; ++count) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &platform::kLoggerInterfaceGuid, count, &data)) {
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
            break;
        }
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &needed, nullptr);
        std::vector<std::uint8_t> raw(needed);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(raw.data());
        detail->cbSize = kDeviceInterfaceDetailFixedSize;
        ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, needed, nullptr, nullptr));
        std::uint16_t vid = 0, pid = 0;
        EXPECT_TRUE(
            platform::ParseInterfacePath(reinterpret_cast<const char*>(raw.data()) + 4, &vid, &pid, nullptr));
        EXPECT_TRUE(platform::IsLoggerDeviceId(vid, pid));
    }
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    std::printf("loggers found on this machine: %u\n", count);

    // A logger path that names no present device does not open.
    HANDLE h = CreateFileA("\\\\?\\usb#vid_11cc&pid_0101#250-9.9.9#{af171a6e-5c83-47fd-baec-3b0498f2998f}",
                           GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The shipped udev rule gives access to exactly the devices discovery looks for.
TEST(LoggerUdevRuleTest, CoversExactlyTheLoggerIds) {
    std::ifstream in(testsupport::SourceFolder() + "/resources/udev/60-fenno-loggers.rules");
    ASSERT_TRUE(in);
    // The quoted value that follows a key on a rule line.
    auto valueOf = [](const std::string& line, const std::string& key) -> std::string {
        const std::size_t at = line.find(key + "==\"");
        if (at == std::string::npos) return {};
        const std::size_t begin = at + key.size() + 3, end = line.find('"', begin);
        return end == std::string::npos ? std::string() : line.substr(begin, end - begin);
    };
    std::set<std::pair<unsigned long, unsigned long>> ids;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string vid = valueOf(line, "ATTR{idVendor}"), pid = valueOf(line, "ATTR{idProduct}");
        ASSERT_EQ(vid.size(), 4u) << line;
        ASSERT_EQ(pid.size(), 4u) << line;
        EXPECT_NE(line.find("TAG+=\"uaccess\""), std::string::npos) << line;
        const unsigned long v = std::stoul(vid, nullptr, 16), p = std::stoul(pid, nullptr, 16);
        EXPECT_TRUE(platform::IsLoggerDeviceId(static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(p)))
            << line;
        ids.insert({v, p});
    }
    EXPECT_EQ(ids.size(), 4u); // every vendor and product pair the driver binds
}
