#pragma once
// The logger driver's side of the device requests: its control codes, the
// device ids it binds, the interface class it publishes, and the layout of the
// transfer request record in its 48-byte (32-bit process) and 56-byte forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "platform/usb/Guid.h"

namespace platform {

constexpr DWORD kUsbIoctlGetDescriptor = 0x220000;
constexpr DWORD kUsbIoctlVendorRequest = 0x22000C;
constexpr DWORD kUsbIoctlPipeTransfer = 0x220010;

// {AF171A6E-5C83-47FD-BAEC-3B0498F2998F}
constexpr GUID kLoggerInterfaceGuid = {
    0xAF171A6E, 0x5C83, 0x47FD, {0xBA, 0xEC, 0x3B, 0x04, 0x98, 0xF2, 0x99, 0x8F}};

// Lower-case registry form "{af171a6e-5c83-47fd-baec-3b0498f2998f}".
std::string GuidToText(const GUID& guid);

// The vendor and product ids the logger driver binds.
bool IsLoggerDeviceId(std::uint16_t vendorId, std::uint16_t productId);

// "\\?\usb#vid_11cc&pid_0101#<location>#{guid}"
std::string MakeInterfacePath(std::uint16_t vendorId, std::uint16_t productId, const std::string& location,
                              const std::string& guidText);
// The location part of such a path; false when the path has not that shape.
bool ParseInterfacePath(const std::string& path, std::uint16_t* vendorId, std::uint16_t* productId,
                        std::string* location);

// Request record fields as the driver reads them.
struct UsbDriverRequest {
    std::uint32_t pipe = 0;
    std::uint32_t direction = 0; // 1 = in
    std::uint32_t option = 0;
    std::uint64_t buffer = 0; // address in this process
    std::uint32_t length = 0;
    std::uint8_t setup[8] = {};
};

// Record sizes and the offsets of the two out fields in each form.
constexpr std::size_t kUsbRequestSize32 = 48;
constexpr std::size_t kUsbRequestSize64 = 56;
constexpr std::size_t kUsbRequest32Transferred = 28;
constexpr std::size_t kUsbRequest32Status = 40;
constexpr std::size_t kUsbRequest64Transferred = 32;
constexpr std::size_t kUsbRequest64Status = 44;

// Decodes a record of 48 or 56 bytes; false for any other size, and for the
// 48-byte form in a 64-bit process (its 32-bit address cannot name a buffer here).
bool DecodeUsbRequest(const std::uint8_t* record, std::size_t size, UsbDriverRequest& out);
// Writes bytes transferred and status (1 = done) into a record of that size.
void CompleteUsbRequest(std::uint8_t* record, std::size_t size, std::uint32_t transferred,
                        std::uint32_t status);

// Time-outs the driver gives its transfers. Vendor requests may take as long as
// the slowest logger command (erasing, 12 s); the command layer judges the time.
constexpr std::uint32_t kUsbControlTimeoutMs = 13000;
constexpr std::uint32_t kUsbBulkTimeoutMs = 5000;

// The descriptor read fills this many bytes at most.
constexpr std::size_t kUsbDescriptorBufferSize = 256;

} // namespace platform
