#pragma once
// The installer's test whether a logger is plugged in: an open through the
// maker's driver guarded by a watchdog, then through the older driver kit's
// device files. Free functions over one module state, like the transport.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "installer/DriverInstallApp.h"
#include "platform/WinTypes.h"
#include "platform/usb/DeviceIo.h"

namespace drevix {

// The older kit's requests on its device files "\\.\WINDRVR" (generation 5)
// and "\\.\WINDRVR6" (generation 6).
constexpr DWORD kWdVersion = 0x95382443;
constexpr DWORD kWdScan5 = 0x95382503, kWdScan6 = 0x953825A7;
constexpr DWORD kWdOpen5 = 0x95382513, kWdOpen6 = 0x953825A3;
constexpr DWORD kWdTransfer5 = 0x9538250B, kWdTransfer6 = 0x9538259F;

// A device kind found through the generation-5 device file (0x50471, 0x511CC).
constexpr bool IsGeneration5Kind(std::uint32_t kind) {
    return (kind & 0x50000) == 0x50000;
}
// One request of the older kit on its device file, answered in the in
// buffer; a generation-6 request also takes a 4-byte out buffer (-1 beforehand).
BOOL SendKitRequest(HANDLE file, bool generation5, DWORD code, void* in, DWORD inSize);
// The same request on a freshly opened "\\.\WINDRVR" (generation 5) or
// "\\.\WINDRVR6" (generation 6), closed again after it; FALSE when the device
// file does not open.
BOOL SendKitRequestOnFreshFile(bool generation5, DWORD code, void* in, DWORD inSize);

// The older kit's single device record (652 bytes in its original layout).
struct WinDriverDevice {
    HANDLE driverFile = nullptr;
    unsigned char info[644] = {};
    std::uint32_t deviceHandle = 0;
};

struct LoggerPresenceState {
    HANDLE makerHandle = nullptr;
    WinDriverDevice* winDriver = nullptr;
    unsigned char openKind = 0; // 1 maker's driver, 2 the older kit, 0 closed
    std::uint32_t deviceKind = 0;
    unsigned char protocolGeneration = 1;
    unsigned char newDriverFlag = 0;
    std::uint32_t versionNumber = 0;
    char versionText[128] = {};
    std::atomic<int> watchdog{0}; // 10 armed, counted down each second, -1 expired, 0 idle
    bool watchdogStarted = false;
    bool watchdogThreadAllowed = true; // tests count on the waiting thread instead
    char devicePath[256] = {};
};

LoggerPresenceState& GetLoggerPresenceState();

int OpenLoggerAnyDriver();
void CloseLoggerDevices();
void ResetUsbStateAndStartWatchdog();
HANDLE OpenLoggerDeviceGuarded();
void ArmUsbWatchdog();
bool TakeUsbWatchdogExpired();
WinDriverDevice* ScanWinDriverDevices();
WinDriverDevice* OpenWinDriverDevice(std::uint32_t uniqueId, std::uint32_t configuration,
                                     std::uint32_t interfaceNumber, std::uint32_t alternateSetting);
// The device kind an interface path gives: 0xA0471, 0xA11CC or 0.
std::uint32_t DeviceKindFromPath(const char* path);
// The device path of the logger class's first present interface, or empty.
std::string FirstLoggerInterfacePath();

// One watchdog step as the thread's idle handler makes it: counts an armed
// counter down once per change of the clock's second. Gives true when the
// counter has run out (the interface thread then shows the time-out box).
bool WatchdogIdleStep(std::int64_t& lastTickSeconds, std::int64_t nowSeconds);

// Starts the watchdog thread unless it runs (or tests count on the waiting
// thread); true when it was started now.
bool StartUsbWatchdog();
// The watchdog thread's exit step: the "EXIT THREAD" box, then its exit code 0.
int WatchdogExitInstance();

// Tests replace the open through the maker's driver (default: the real one).
void SetMakerDriverOpenForTests(std::function<HANDLE()> open);

constexpr const char* kUsbTimeOutText = "USB - Time Out ERROR\nDISCONNECT USB CABLE from PC";
constexpr const char* kUsbTimeOutCaption = "USB TIME OUT";

// The test as the installer's flow uses it.
class CLoggerPresence : public ILoggerPresence {
public:
    int OpenLoggerAnyDriver() override { return drevix::OpenLoggerAnyDriver(); }
    void CloseLoggerDevices() override { drevix::CloseLoggerDevices(); }
    void SetNewDriverFlag(unsigned char flag) override { GetLoggerPresenceState().newDriverFlag = flag; }
};

} // namespace drevix
