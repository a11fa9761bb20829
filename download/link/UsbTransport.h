#pragma once
// USB transport to the logger: finds the logger's device interface, opens it,
// decides the protocol generation from its descriptors and carries the three
// driver requests (descriptor read, vendor request, bulk read). One device at a
// time, held in the process-wide module state; free functions, no class.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"
#include "platform/usb/DeviceIo.h"
#include "platform/usb/SetupApi.h"

namespace scarvon {

// Driver control codes.
constexpr DWORD IoctlGetDescriptor = 0x220000;
constexpr DWORD IoctlVendorRequest = 0x22000C;
constexpr DWORD IoctlPipeTransfer = 0x220010;

// The driver's device interface class {AF171A6E-5C83-47FD-BAEC-3B0498F2998F}.
extern const GUID LoggerDeviceInterfaceGuid;

constexpr std::size_t kDevicePathSize = 256;
constexpr WORD kExpectedProductId = 0x0101;

// The module state: one instance for the process, shared by the interface
// thread and the download worker. Opening and closing the device, and the
// device path and command buffers, are under the link's lock; the single
// values are atomic. A transfer runs on the handle it took under the lock
// without holding it, so a thread that closes the device never waits for a
// transfer that hangs (the transfer then fails on its closed handle).
struct UsbLinkState {
    std::atomic<HANDLE> deviceHandle{nullptr};
    std::atomic<BYTE> busy{0};               // an open failed because another program holds the device
    std::atomic<BYTE> protocolGeneration{1}; // 1 newer, 0 older; set at every open
    std::atomic<WORD> expectedProductId{kExpectedProductId};
    char devicePath[kDevicePathSize] = {}; // path of the last interface tried
    std::atomic<DWORD> lastCommandTime{0}; // GetTickCount stamp of the last command
    BYTE commandDataStage[9] = {};
    BYTE setupPacket[8] = {};
};

UsbLinkState& GetUsbLinkState();
// The link's lock (recursive: an open closes and reopens under it).
std::recursive_mutex& UsbLinkMutex();

// The request record handed to the driver.
struct UsbTransferRequest {
    DWORD reserved = 0;
    DWORD pipe = 0;
    DWORD direction = 0; // 1 = in
    DWORD option = 0;
    void* buffer = nullptr;
    DWORD length = 0;
    DWORD reserved2 = 0;
    DWORD bytesTransferred = 0; // out
    BYTE setup[8] = {};
    DWORD status = 0; // out: 1 = done
    DWORD option2 = 0;
};

constexpr std::size_t kTransferRequestSize = 48;
constexpr std::size_t kTransferRequestSize64 = 56;

// The 48-byte layout (the buffer address as its low 32 bits).
void PackTransferRequest(const UsbTransferRequest& request, BYTE out[kTransferRequestSize]);
// The widened 56-byte layout; the option-2 value is not carried.
void PackTransferRequest64(const UsbTransferRequest& request, BYTE out[kTransferRequestSize64]);
// Copies bytes transferred and status back from a record of either size.
void UnpackTransferResult(const BYTE* record, std::size_t size, UsbTransferRequest& request);

// Public operations.
BOOL OpenLoggerDevice();
void CloseLoggerDevice();
BOOL ReopenLoggerDevice();
HANDLE CheckUsbDriver();
// Bytes transferred, or -1.
int SendVendorRequest(BYTE* dataStage, DWORD length, const BYTE setupPacket[8]);
int ReadPipe82(void* buffer, DWORD length);
int ReadPipe81(void* buffer, DWORD length);
BOOL IsNative64Bit();

// Internal steps, open for tests.
HANDLE FindLoggerInterface();
HANDLE OpenInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData);
// 0xA11CC, 0x0471 or 0 (no logger) for a device path and the expected product id.
DWORD MatchLoggerPath(const char* path, WORD expectedProductId);
HANDLE OpenLoggerInterface();
// The protocol generation the descriptor buffer asks for: 0 when the third
// descriptor (the interface) has 8 endpoints and class 0, else 1.
BYTE ProtocolGenerationFromDescriptors(const BYTE* buffer, std::size_t size);
BOOL SubmitUsbRequest(HANDLE device, DWORD controlCode, UsbTransferRequest& request);
int GetTransferResult(BOOL ioctlResult, const UsbTransferRequest& request);

} // namespace scarvon
