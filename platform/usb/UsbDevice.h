#pragma once
// What a USB backend offers the device-I/O functions: the interface paths of
// the present logger devices and, once opened, descriptor reads, vendor
// requests (host to device), bulk reads and bulk writes, each with a time-out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

enum class UsbResult {
    Ok,       // the transfer completed (possibly with fewer bytes than asked)
    Timeout,  // nothing (or not all) arrived within the time-out
    Failed,   // stall, overflow, protocol error
    NoDevice, // the device has gone
};

class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;
    // The device descriptor followed by the raw configuration descriptor.
    virtual bool ReadDescriptors(std::vector<std::uint8_t>& out) = 0;
    // Vendor control transfer with a host-to-device data stage.
    virtual UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                                 std::uint32_t* transferred, std::uint32_t timeoutMs) = 0;
    // Bulk read from an IN endpoint (0x81, 0x82).
    virtual UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                             std::uint32_t* transferred, std::uint32_t timeoutMs) = 0;
    // Bulk write to an OUT endpoint (0x01, 0x02).
    virtual UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                              std::uint32_t* transferred, std::uint32_t timeoutMs) = 0;
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    // Interface paths of the present devices the logger driver binds; false when
    // the bus cannot be enumerated at all.
    virtual bool ListInterfacePaths(const std::string& interfaceGuidText,
                                    std::vector<std::string>& paths) = 0;
    // Opens one interface path; on failure the Win32 error (ERROR_NOACCESS when
    // another program holds the device) is stored in *error.
    virtual std::unique_ptr<IUsbDevice> Open(const std::string& path, DWORD* error) = 0;
};

// The backend in use: the simulated bus when the environment variable
// FENNO_SIMULATED_LOGGER is set (to anything, even empty), else libusb.
IUsbBackend& ActiveUsbBackend();
bool SimulatedLoggerSelected();

} // namespace platform
