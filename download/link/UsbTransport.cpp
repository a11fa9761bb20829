/*
 * Finds the logger among the present device interfaces of one interface class, opens it, and reads
 * its descriptors to set the protocol generation that the protocol layer branches on. The handle,
 * device path, busy flag, generation and last command live in one process-wide UsbLinkState. A
 * recursive mutex guards that state, so each nested step of opening can take the lock again.
 * Transfers are packed into a little-endian request record, either short or widened for a 64-bit
 * buffer address, and sent with DeviceIoControl. They are judged by the status and byte count
 * written back into the record.
 */
#include "download/link/UsbTransport.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace scarvon {

const GUID LoggerDeviceInterfaceGuid = {
    0xAF171A6E, 0x5C83, 0x47FD, {0xBA, 0xEC, 0x3B, 0x04, 0x98, 0xF2, 0x99, 0x8F}};

namespace {

// Discovery gives up after this many interfaces even when the enumeration keeps
// failing with errors other than "no more items".
constexpr DWORD kMaxInterfaceIndex = 1024;

bool IsHeld(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

using LinkLock = std::lock_guard<std::recursive_mutex>;

// The device handle as it is now, taken under the link's lock.
HANDLE CurrentDevice() {
    LinkLock lock(UsbLinkMutex());
    return GetUsbLinkState().deviceHandle.load();
}

int ReadPipe(BYTE pipe, void* buffer, DWORD length) {
    UsbTransferRequest request;
    request.pipe = pipe;
    request.direction = 1;
    // Only pipe 0x81 carries these two option values; pipe 0x82 sends 0 in both.
    request.option = pipe == 0x81 ? 0x55 : 0;
    request.option2 = pipe == 0x81 ? 102 : 0;
    request.buffer = buffer;
    request.length = length;
    BOOL ok = SubmitUsbRequest(CurrentDevice(), IoctlPipeTransfer, request);
    return GetTransferResult(ok, request);
}

} // namespace

UsbLinkState& GetUsbLinkState() {
    static UsbLinkState state;
    return state;
}

std::recursive_mutex& UsbLinkMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void PackTransferRequest(const UsbTransferRequest& r, BYTE out[kTransferRequestSize]) {
    std::memset(out, 0, kTransferRequestSize);
    platform::le::PutU32(out, 0, r.reserved);
    platform::le::PutU32(out, 4, r.pipe);
    platform::le::PutU32(out, 8, r.direction);
    platform::le::PutU32(out, 12, r.option);
    // The short record holds only the low 32 bits of the buffer's address.
    platform::le::PutU32(out, 16, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(r.buffer)));
    platform::le::PutU32(out, 20, r.length);
    platform::le::PutU32(out, 24, r.reserved2);
    platform::le::PutU32(out, 28, r.bytesTransferred);
    std::memcpy(out + 32, r.setup, 8);
    platform::le::PutU32(out, 40, r.status);
    platform::le::PutU32(out, 44, r.option2);
}

void PackTransferRequest64(const UsbTransferRequest& r, BYTE out[kTransferRequestSize64]) {
    std::memset(out, 0, kTransferRequestSize64);
    platform::le::PutU32(out, 0, r.reserved);
    platform::le::PutU32(out, 4, r.pipe);
    platform::le::PutU32(out, 8, r.direction);
    platform::le::PutU32(out, 12, r.option);
    // The address as a signed 64-bit value.
    auto address =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(r.buffer)));
    // The address takes 8 bytes, so every field from length onward sits 4 bytes later than in the
    // short record.
    platform::le::PutU64(out, 16, address);
    platform::le::PutU32(out, 24, r.length);
    platform::le::PutU32(out, 28, r.reserved2);
    platform::le::PutU32(out, 32, r.bytesTransferred);
    std::memcpy(out + 36, r.setup, 8);
    platform::le::PutU32(out, 44, r.status);
}

void UnpackTransferResult(const BYTE* record, std::size_t size, UsbTransferRequest& r) {
    // The record's size selects the layout; any other size leaves the request unchanged.
    if (size == kTransferRequestSize) {
        r.bytesTransferred = platform::le::U32(record, 28);
        r.status = platform::le::U32(record, 40);
    } else if (size == kTransferRequestSize64) {
        r.bytesTransferred = platform::le::U32(record, 32);
        r.status = platform::le::U32(record, 44);
    }
}

// Example: a path containing VID_0471&PID_0222 yields product 0x0222 and returns 0x0471, unless
// 0x0222 is the expected product, which returns 0xA11CC. The caller treats any nonzero result as a
// match.
DWORD MatchLoggerPath(const char* path, WORD expectedProductId) {
    if (!path) return 0;
    static const char* const kPatterns[2] = {"VID_11CC&PID_", "VID_0471&PID_"};
    const std::size_t length = strnlen(path, kDevicePathSize);
    std::size_t idStart = 0;
    bool matched = false;
    for (const char* pattern : kPatterns) {
        std::size_t k = 0;
        // The pattern's characters must appear in order within the first 44
        // characters; a mismatch does not restart the pattern.
        for (std::size_t i = 0; i < 44 && i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(path[i]);
            // Lowercase letters are upper-cased by clearing bit 0x20, so vid_ matches VID_.
            if (c >= 0x60 && c <= 0x7F) c = static_cast<unsigned char>(c & ~0x20);
            // Thirteen is the pattern's length; idStart then points just past the final
            // underscore.
            if (c == static_cast<unsigned char>(pattern[k]) && ++k == 13) {
                idStart = i + 1;
                matched = true;
                break;
            }
        }
        if (matched) break;
    }
    if (!matched || idStart + 4 > length) return 0;
    DWORD value = 0;
    for (std::size_t i = idStart; i < idStart + 4; ++i) {
        char c = path[i];
        // Only digits 0 to 9 are accepted, and each is taken as a hex digit, so 0222 gives 0x0222.
        if (c < '0' || c > '9') return 0;
        value = value * 16 + (static_cast<unsigned char>(c) & 0x0F);
    }
    if (value == expectedProductId) return 0xA11CC;
    if (value == 0x0222) return 0x0471;
    return 0;
}

// Walks two descriptors by their length bytes and reads the 16-bit word 4 bytes into the third.
// Example: lengths 18 and 9 put the third descriptor at 27 and read bytes 31 and 32; a value of 8
// means generation 0. A length that runs past the buffer gives generation 1.
BYTE ProtocolGenerationFromDescriptors(const BYTE* buffer, std::size_t size) {
    if (!buffer || size == 0) return 1;
    const std::size_t d1 = buffer[0];
    if (d1 >= size) return 1;
    const std::size_t d2 = buffer[d1];
    const std::size_t third = d1 + d2;
    if (third + 5 >= size) return 1;
    const unsigned value = platform::le::U16(buffer, third + 4);
    return value == 8 ? 0 : 1;
}

HANDLE OpenInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData) {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    DWORD needed = 0;
    // The first call only reports the size needed; a size outside these bounds ends the attempt on
    // this interface.
    SetupDiGetDeviceInterfaceDetailA(set, interfaceData, nullptr, 0, &needed, nullptr);
    if (needed < kDeviceInterfaceDetailFixedSize + 1 || needed > 4096) return nullptr;
    std::vector<BYTE> raw(needed, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(raw.data());
    // cbSize must be the size of the fixed part of the structure, not of the whole buffer, or the
    // second call fails.
    detail->cbSize = kDeviceInterfaceDetailFixedSize;
    if (!SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, needed, nullptr, nullptr))
        return nullptr;
    const char* path =
        reinterpret_cast<const char*>(raw.data()) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    const std::size_t room = needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    std::size_t n = strnlen(path, room);
    // The path is cut short enough to keep a terminating zero, since the buffer is cleared first.
    // MatchLoggerPath later reads the path from the state.
    if (n >= kDevicePathSize) n = kDevicePathSize - 1;
    std::memset(state.devicePath, 0, kDevicePathSize);
    std::memcpy(state.devicePath, path, n);

    // Share mode 0 asks for exclusive access to the device.
    HANDLE h =
        CreateFileA(state.devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (GetLastError() == ERROR_NOACCESS) {
        // Held by another program: only the flag is set. The caller tells the
        // user in its own words and as often as it means to (the main dialog
        // once per busy spell, the command line in one sentence).
        state.busy = 1;
        if (IsHeld(h)) CloseHandle(h);
        return nullptr;
    }
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

HANDLE FindLoggerInterface() {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    HDEVINFO set = SetupDiGetClassDevsA(&LoggerDeviceInterfaceGuid, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    // No device information set: nothing to search.
    if (set == INVALID_HANDLE_VALUE_DEVINFO || set == nullptr) return nullptr;
    HANDLE found = nullptr;
    for (DWORD index = 0; index < kMaxInterfaceIndex; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &LoggerDeviceInterfaceGuid, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        HANDLE h = OpenInterfacePath(set, &data);
        // The match is made on the path that OpenInterfacePath has just stored, so it must follow
        // that call; an interface that does not match has its handle closed.
        if (MatchLoggerPath(state.devicePath, state.expectedProductId) != 0) {
            found = h; // even when its open failed
            break;
        }
        if (IsHeld(h)) CloseHandle(h);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

HANDLE OpenLoggerInterface() {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    std::memset(state.devicePath, 0, kDevicePathSize);
    HANDLE h = FindLoggerInterface();
    // The generation defaults to 1 before the search, so a failed search or descriptor read leaves
    // it at 1.
    state.protocolGeneration = 1;
    if (!IsHeld(h)) return nullptr;
    BYTE descriptors[256] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(h, IoctlGetDescriptor, descriptors, sizeof descriptors, descriptors,
                         sizeof descriptors, &returned, nullptr)) {
        CloseHandle(h);
        return nullptr;
    }
    state.protocolGeneration = ProtocolGenerationFromDescriptors(descriptors, sizeof descriptors);
    return h;
}

BOOL OpenLoggerDevice() {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    // A handle already held is reused; only a missing one starts discovery.
    if (IsHeld(state.deviceHandle)) return TRUE;
    state.deviceHandle = nullptr;
    // The expected product must be set before the search, because the search matches paths against
    // it.
    state.expectedProductId = kExpectedProductId;
    HANDLE h = OpenLoggerInterface();
    if (!IsHeld(h)) return FALSE;
    state.deviceHandle = h;
    return TRUE;
}

void CloseLoggerDevice() {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    // Exchange takes the handle and leaves null in one step, so a given handle is closed at most
    // once.
    const HANDLE h = state.deviceHandle.exchange(nullptr);
    if (IsHeld(h)) CloseHandle(h);
}

BOOL ReopenLoggerDevice() {
    LinkLock lock(UsbLinkMutex());
    UsbLinkState& state = GetUsbLinkState();
    state.busy = 0;
    CloseLoggerDevice();
    // Up to five opens, with 100 ms pauses between them. A busy device ends the retries at once
    // and clears the flag again before returning FALSE.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenLoggerDevice()) return TRUE;
        if (state.busy) {
            state.busy = 0;
            return FALSE;
        }
        CloseLoggerDevice();
        Sleep(100);
    }
    return FALSE;
}

HANDLE CheckUsbDriver() {
    LinkLock lock(UsbLinkMutex());
    // Opens the device if needed and reports its handle, or null when no logger could be opened.
    OpenLoggerDevice();
    HANDLE h = GetUsbLinkState().deviceHandle;
    return IsHeld(h) ? h : nullptr;
}

BOOL IsNative64Bit() {
    // -1 means not yet known. A failed version query returns TRUE without caching, and only an
    // AMD64 processor architecture counts as 64-bit.
    static std::atomic<int> cached{-1};
    int value = cached.load();
    if (value >= 0) return value;
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = 156;
    if (!GetVersionExA(&version)) return TRUE; // probed again next time
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    value = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? 1 : 0;
    cached.store(value);
    return value;
}

BOOL SubmitUsbRequest(HANDLE device, DWORD controlCode, UsbTransferRequest& request) {
    DWORD returned = 0;
    // A 64-bit process always needs the widened record: the short one cannot
    // carry the buffer's address.
    if (IsNative64Bit() || sizeof(void*) == 8) {
        BYTE record[kTransferRequestSize64];
        PackTransferRequest64(request, record);
        BOOL ok = DeviceIoControl(device, controlCode, record, sizeof record, record, sizeof record,
                                  &returned, nullptr);
        // Either way, the request gets back its byte count and status from the record.
        UnpackTransferResult(record, sizeof record, request);
        return ok;
    }
    BYTE record[kTransferRequestSize];
    PackTransferRequest(request, record);
    BOOL ok = DeviceIoControl(device, controlCode, record, sizeof record, record, sizeof record, &returned,
                              nullptr);
    UnpackTransferResult(record, sizeof record, request);
    return ok;
}

int GetTransferResult(BOOL ioctlResult, const UsbTransferRequest& request) {
    if (!ioctlResult) return -1;
    if (request.status != 1) return -1;
    // A zero-byte result fails, so a request for 0 bytes can never succeed.
    if (request.bytesTransferred == 0) return -1;
    // A transfer shorter than asked would leave stale bytes in the caller's buffer.
    if (request.bytesTransferred != request.length) return -1;
    return static_cast<int>(request.bytesTransferred);
}

// Sends a control transfer: the setup packet rides in the request record, and dataStage is the
// data buffer.
int SendVendorRequest(BYTE* dataStage, DWORD length, const BYTE setupPacket[8]) {
    HANDLE h = CurrentDevice();
    // Without a device nothing is sent; that is a failed transfer.
    if (!IsHeld(h)) return -1;
    UsbTransferRequest request;
    request.buffer = dataStage;
    request.length = length;
    std::memcpy(request.setup, setupPacket, 8);
    BOOL ok = SubmitUsbRequest(h, IoctlVendorRequest, request);
    return GetTransferResult(ok, request);
}

int ReadPipe82(void* buffer, DWORD length) {
    return ReadPipe(0x82, buffer, length);
}
int ReadPipe81(void* buffer, DWORD length) {
    return ReadPipe(0x81, buffer, length);
}

} // namespace scarvon
