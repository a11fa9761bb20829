/*
 * Detects and opens a plugged-in logger and keeps every result in the one LoggerPresenceState.
 * OpenLoggerAnyDriver resets that state, tries OpenLoggerDeviceGuarded when newDriverFlag is set,
 * and otherwise scans the older kit's device files with ScanWinDriverDevices, which hands the
 * unique id it finds to OpenWinDriverDevice. The guarded open runs on an async worker while the
 * calling thread keeps its windows alive. The shared atomic watchdog is armed at 10 and counted
 * down once per change of second by WatchdogIdleStep, either on the detached watchdog thread or,
 * when that thread was not started, in the waiter's idle callback. An open that ends after the
 * counter ran out is closed and reported as no device.
 */
#include "installer/LoggerPresence.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "download/link/UsbTransport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/windows/Wnd.h"
#include "platform/usb/SetupApi.h"

namespace drevix {

namespace {

WinDriverDevice g_device;
// Guards g_openForTests, so a replacement cannot race the copy taken in OpenLoggerDeviceGuarded.
std::mutex g_openLock;
// When set, runs on the worker in place of OpenFirstInterface.
std::function<HANDLE()> g_openForTests;

// Failed opens here leave either value (nullptr after a failed path, INVALID_HANDLE_VALUE from
// CreateFileA), so both mean no handle.
bool IsHandle(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

HANDLE OpenDriverFile(const char* name) {
    return CreateFileA(name, GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0x40000000, nullptr);
}

// The open has come back from the device and only its box is left: the
// watchdog stops counting, so that a user reading the box gets no time-out.
// A watchdog that has already run out stays so.
void StopUsbWatchdogForBox() {
    auto& counter = GetLoggerPresenceState().watchdog;
    int value = counter.load();
    // compare_exchange_weak reloads value on failure, so a concurrent decrement is retried against
    // its new value: 7 seen, 6 stored meanwhile, then 6 goes to 0.
    while (value > 0 && !counter.compare_exchange_weak(value, 0)) {
    }
}

// The open through the maker's driver (on the worker): the first interface of
// the class only. Its boxes are handed to the interface thread, which keeps
// the windows alive while it waits for the open.
HANDLE OpenFirstInterface() {
    auto& s = GetLoggerPresenceState();
    const std::string path = FirstLoggerInterfacePath();
    // No present interface: deviceKind goes to 0 and the null result sends OpenLoggerAnyDriver on
    // to the kit scan.
    if (path.empty()) {
        s.deviceKind = 0;
        return nullptr;
    }
    // strncpy stops one byte short of the buffer and never writes its zeroed last byte, so a path
    // of 255 or more characters is cut but stays terminated.
    std::strncpy(s.devicePath, path.c_str(), sizeof s.devicePath - 1);
    s.deviceKind = DeviceKindFromPath(path.c_str());
    // Share mode 0 asks for exclusive access, so a handle held elsewhere makes this open fail.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!IsHandle(h)) {
        // Only ERROR_NOACCESS gets a box; every other failure returns null without one.
        if (GetLastError() == ERROR_NOACCESS) {
            StopUsbWatchdogForBox();
            MessageBox(nullptr, "ANOTHER PROGRAM UTILIZES USB", nullptr, MB_OK);
        }
        return nullptr;
    }
    // The newer generation (1) stands until the descriptors say otherwise.
    s.protocolGeneration = 1;
    // The descriptor request fills the 256-byte buffer itself (no request record).
    BYTE descriptors[256] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(h, scarvon::IoctlGetDescriptor, descriptors, sizeof descriptors, descriptors,
                         sizeof descriptors, &returned, nullptr)) {
        // The error is read before the watchdog step and the box, which could change the thread's
        // last error.
        const DWORD error = GetLastError();
        StopUsbWatchdogForBox();
        MessageBox(nullptr, platform::Format("ERROR on DeviceIoControl: 0x%08x", error), nullptr, MB_OK);
        CloseHandle(h);
        return nullptr;
    }
    // The generation chooses the pipes LoggerWrites uses: 1 gives 0x82 and 0x02, 0 gives 0x81 and
    // 0x01.
    s.protocolGeneration = scarvon::ProtocolGenerationFromDescriptors(descriptors, sizeof descriptors);
    return h;
}

// Scans one kit device file for vendor and product; true with the first unique id.
bool ScanFor(HANDLE file, bool generation5, std::uint32_t vendor, std::uint32_t product,
             std::uint32_t& uniqueId) {
    // Request and answer share the buffer: vendor at 0 and product at 4 go in, and a nonzero value
    // at 8 means a match whose first unique id sits at 12.
    unsigned char buffer[2056] = {};
    platform::le::PutU32(buffer, 0, vendor);
    platform::le::PutU32(buffer, 4, product);
    if (!SendKitRequest(file, generation5, generation5 ? kWdScan5 : kWdScan6, buffer, sizeof buffer))
        return false;
    if (platform::le::U32(buffer, 8) == 0) return false;
    uniqueId = platform::le::U32(buffer, 12);
    return true;
}

void ReadVersion(HANDLE file) {
    auto& s = GetLoggerPresenceState();
    // The version comes back in the in buffer: a number at 0 and 128 bytes of text from 4; on
    // failure the state keeps what ResetUsbStateAndStartWatchdog left there.
    unsigned char record[132] = {};
    DWORD out = 0xFFFFFFFFu, returned = 0;
    if (DeviceIoControl(file, kWdVersion, record, sizeof record, &out, sizeof out, &returned, nullptr)) {
        s.versionNumber = platform::le::U32(record, 0);
        std::memcpy(s.versionText, record + 4, sizeof s.versionText);
    }
}

} // namespace

BOOL SendKitRequest(HANDLE file, bool generation5, DWORD code, void* in, DWORD inSize) {
    DWORD out = 0xFFFFFFFFu, returned = 0;
    // Either way the answer lands in the in buffer; the generation-6 out word is not read
    // afterwards.
    return generation5 ? DeviceIoControl(file, code, in, inSize, nullptr, 0, &returned, nullptr)
                       : DeviceIoControl(file, code, in, inSize, &out, sizeof out, &returned, nullptr);
}

BOOL SendKitRequestOnFreshFile(bool generation5, DWORD code, void* in, DWORD inSize) {
    HANDLE file = OpenDriverFile(generation5 ? "\\\\.\\WINDRVR" : "\\\\.\\WINDRVR6");
    if (!IsHandle(file)) return FALSE;
    const BOOL ok = SendKitRequest(file, generation5, code, in, inSize);
    CloseHandle(file);
    return ok;
}

// Function-local static, built on first use and shared by every function here and by
// CLoggerPresence.
LoggerPresenceState& GetLoggerPresenceState() {
    static LoggerPresenceState state;
    return state;
}

void SetMakerDriverOpenForTests(std::function<HANDLE()> open) {
    std::lock_guard guard(g_openLock);
    g_openForTests = std::move(open);
}

std::uint32_t DeviceKindFromPath(const char* path) {
    auto hasInOrder = [&](const char* word) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < 32 && path[i] && word[k]; ++i) {
            // Lower-case ASCII letters count as their upper case; no other byte is folded.
            unsigned char c = static_cast<unsigned char>(path[i]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            if (c == static_cast<unsigned char>(word[k])) ++k;
        }
        return word[k] == 0;
    };
    if (!path) return 0;
    // Vendor 0471 is tested first, so a path matching both gets 0xA0471; neither 0xA kind passes
    // IsGeneration5Kind.
    if (hasInOrder("VID_0471")) return 0xA0471;
    if (hasInOrder("VID_11CC")) return 0xA11CC;
    return 0;
}

std::string FirstLoggerInterfacePath() {
    HDEVINFO set = SetupDiGetClassDevsA(&scarvon::LoggerDeviceInterfaceGuid, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // Either null or the SetupAPI invalid value means no list, and an empty path is returned.
    if (!set || set == INVALID_HANDLE_VALUE_DEVINFO) return {};
    std::string path;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // Member index 0: only the first present interface is considered.
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &scarvon::LoggerDeviceInterfaceGuid, 0, &data)) {
        DWORD need = 0;
        // This first call, with no buffer, only reports the needed size in need.
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
        // A size below the fixed header or above 4096 is taken as no path.
        if (need >= kDeviceInterfaceDetailFixedSize && need <= 4096) {
            std::vector<char> buffer(need + 8, 0);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
            // cbSize is the fixed part's size, not the buffer's, as SetupAPI requires.
            detail->cbSize = kDeviceInterfaceDetailFixedSize;
            if (SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr))
                path = detail->DevicePath;
        }
    }
    // The list is destroyed on every path that created it, after the path was copied.
    SetupDiDestroyDeviceInfoList(set);
    return path;
}

void ArmUsbWatchdog() {
    // 10 is how many changes of second the open may take before WatchdogIdleStep marks it expired.
    GetLoggerPresenceState().watchdog = 10;
}

bool TakeUsbWatchdogExpired() {
    // Reads and clears in one step: true only for -1, so an expiry is reported once and the
    // counter is left idle.
    return GetLoggerPresenceState().watchdog.exchange(0) < 0;
}

bool WatchdogIdleStep(std::int64_t& lastTickSeconds, std::int64_t now) {
    auto& counter = GetLoggerPresenceState().watchdog;
    int value = counter.load();
    // Expired stays expired, answering true each call, until TakeUsbWatchdogExpired clears it.
    if (value < 0) return true;
    if (value == 0) {
        // Idle keeps lastTickSeconds current, so a later arm counts from the next change of
        // second, not a stale one.
        lastTickSeconds = now;
        return false;
    }
    // One decrement per change of second however many calls fall in it: armed at 10, the tenth
    // change stores 0, then -1 is written and true returned.
    if (now != lastTickSeconds) {
        lastTickSeconds = now;
        // Counts down only while armed: a take on the other thread wins.
        if (counter.compare_exchange_strong(value, value - 1) && value - 1 <= 0) {
            // -1 is what the waiter's box check and TakeUsbWatchdogExpired look for.
            counter = -1;
            return true;
        }
    }
    return false;
}

void ResetUsbStateAndStartWatchdog() {
    auto& s = GetLoggerPresenceState();
    // Clears values without closing handles; OpenLoggerAnyDriver calls it only when neither handle
    // is open.
    s.versionNumber = 0;
    std::memset(s.versionText, 0, sizeof s.versionText);
    s.openKind = 1;
    s.makerHandle = nullptr;
    s.winDriver = nullptr;
    s.deviceKind = 0;
    // The thread runs only for the maker's-driver path, the one the watchdog guards.
    if (s.newDriverFlag) StartUsbWatchdog();
}

bool StartUsbWatchdog() {
    auto& s = GetLoggerPresenceState();
    // At most one watchdog thread per process, since watchdogStarted is never reset here.
    if (s.watchdogStarted || !s.watchdogThreadAllowed) return false;
    s.watchdogStarted = true;
    // The watchdog only counts; the time-out box is shown by the thread
    // that waits for the open (the interface thread).
    std::thread([] {
        std::int64_t last = std::time(nullptr);
        for (;;) {
            // The result is ignored; the waiting thread reacts to -1 itself.
            WatchdogIdleStep(last, std::time(nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }).detach();
    return true;
}

int WatchdogExitInstance() {
    MessageBox(nullptr, "EXIT THREAD", "USB THREAD", MB_OK);
    return 0;
}

HANDLE OpenLoggerDeviceGuarded() {
    // Armed before the worker starts, so the countdown covers the whole open.
    ArmUsbWatchdog();
    std::function<HANDLE()> open;
    {
        std::lock_guard guard(g_openLock);
        // Copied under the lock, so a hook replaced during the open does not affect this call.
        open = g_openForTests ? g_openForTests : OpenFirstInterface;
    }
    // The open runs on a worker. The interface thread waits for it with its
    // windows painting and the worker's boxes shown, and every 300 ms shows
    // the time-out box for as long as the watchdog has run out.
    auto pending = std::async(std::launch::async, open);
    std::int64_t last = platform::Clock().NowSeconds();
    platform::ui::WaitKeepingWindowsAlive(
        [&] { return pending.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 300,
        [&] {
            // Counted here only when no watchdog thread runs, so the counter is never stepped by
            // both.
            if (!GetLoggerPresenceState().watchdogStarted)
                WatchdogIdleStep(last, platform::Clock().NowSeconds());
            if (GetLoggerPresenceState().watchdog.load() < 0)
                MessageBox(nullptr, kUsbTimeOutText, kUsbTimeOutCaption, MB_OK | MB_ICONERROR);
        });
    HANDLE h = pending.get();
    // An expiry wins even over a good handle, which is closed so nothing keeps the device; taking
    // also leaves the counter at 0 for the next arm.
    if (TakeUsbWatchdogExpired()) {
        if (IsHandle(h)) CloseHandle(h);
        return nullptr;
    }
    return IsHandle(h) ? h : nullptr;
}

WinDriverDevice* OpenWinDriverDevice(std::uint32_t uniqueId, std::uint32_t configuration,
                                     std::uint32_t interfaceNumber, std::uint32_t alternateSetting) {
    auto& s = GetLoggerPresenceState();
    // A version below 500, including 0 when none was read, gives null before the record or any
    // file is touched.
    if (s.versionNumber < 500) return nullptr;
    s.winDriver = &g_device;
    // The record is reset before use; winDriver is set first and cleared again on each failure.
    g_device = WinDriverDevice{};
    const bool generation5 = IsGeneration5Kind(s.deviceKind);
    g_device.driverFile = OpenDriverFile(generation5 ? "\\\\.\\WINDRVR" : "\\\\.\\WINDRVR6");
    if (!IsHandle(g_device.driverFile)) {
        s.winDriver = nullptr;
        return nullptr;
    }
    // Unique id, configuration, interface and alternate setting go in at 0 to 12; the device
    // handle at 16, 644 bytes of info from 20 and a value at 28 come back.
    unsigned char buffer[804] = {};
    platform::le::PutU32(buffer, 0, uniqueId);
    platform::le::PutU32(buffer, 4, configuration);
    platform::le::PutU32(buffer, 8, interfaceNumber);
    platform::le::PutU32(buffer, 12, alternateSetting);
    SendKitRequest(g_device.driverFile, generation5, generation5 ? kWdOpen5 : kWdOpen6, buffer,
                   sizeof buffer);
    // A value of 8 at offset 28 selects generation 0 (pipes 0x81 and 0x01); anything else selects
    // 1.
    s.protocolGeneration = platform::le::U32(buffer, 28) == 8 ? 0 : 1;
    const std::uint32_t handle = platform::le::U32(buffer, 16);
    // The zeroed buffer makes a handle of 0 the sign the open did not succeed, whatever the
    // request returned.
    if (handle == 0) {
        CloseHandle(g_device.driverFile);
        g_device.driverFile = nullptr;
        s.winDriver = nullptr;
        return nullptr;
    }
    g_device.deviceHandle = handle;
    std::memcpy(g_device.info, buffer + 20, sizeof g_device.info);
    return &g_device;
}

WinDriverDevice* ScanWinDriverDevices() {
    auto& s = GetLoggerPresenceState();
    std::uint32_t uniqueId = 0;
    bool found = false;
    // The generation-5 file is scanned first, for 0x11CC/0x0101 then 0x0471/0x0222; the version is
    // read from it even when nothing matched.
    HANDLE file = OpenDriverFile("\\\\.\\WINDRVR");
    if (IsHandle(file)) {
        if (ScanFor(file, true, 0x11CC, 0x0101, uniqueId)) {
            s.deviceKind = 0x511CC;
            found = true;
        } else if (ScanFor(file, true, 0x0471, 0x0222, uniqueId)) {
            s.deviceKind = 0x50471;
            found = true;
        }
        ReadVersion(file);
        CloseHandle(file);
    }
    if (!found) {
        // Tried only when generation 5 found nothing; here 0x0471 comes first and 0x11CC is sought
        // with product 0x0222, and a successful version read replaces the earlier one.
        file = OpenDriverFile("\\\\.\\WINDRVR6");
        if (IsHandle(file)) {
            if (ScanFor(file, false, 0x0471, 0x0222, uniqueId)) {
                s.deviceKind = 0x60471;
                found = true;
            } else if (ScanFor(file, false, 0x11CC, 0x0222, uniqueId)) {
                s.deviceKind = 0x611CC;
                found = true;
            }
            ReadVersion(file);
            CloseHandle(file);
        }
    }
    if (!found) return nullptr;
    s.winDriver = nullptr;
    // Configuration, interface and alternate setting 0.
    return OpenWinDriverDevice(uniqueId, 0, 0, 0);
}

int OpenLoggerAnyDriver() {
    auto& s = GetLoggerPresenceState();
    // Already open through either driver: nothing is reset and 1 is returned.
    if (IsHandle(s.makerHandle) || s.winDriver) return 1;
    ResetUsbStateAndStartWatchdog();
    if (s.newDriverFlag) {
        // A failed or timed-out maker's-driver open falls through to the kit scan.
        HANDLE h = OpenLoggerDeviceGuarded();
        if (IsHandle(h)) {
            s.makerHandle = h;
            s.openKind = 1;
            return 1;
        }
    }
    s.winDriver = ScanWinDriverDevices();
    if (!s.winDriver) return 0;
    s.openKind = 2;
    return 1;
}

void CloseLoggerDevices() {
    auto& s = GetLoggerPresenceState();
    if (IsHandle(s.makerHandle)) CloseHandle(s.makerHandle);
    // Only the kit's device file is closed; the record is g_device and stays.
    if (s.winDriver && IsHandle(s.winDriver->driverFile)) CloseHandle(s.winDriver->driverFile);
    s.makerHandle = nullptr;
    s.winDriver = nullptr;
    s.openKind = 0;
}

} // namespace drevix
