#include "platform/usb/DeviceIo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/usb/LibUsbBackend.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "platform/usb/UsbDevice.h"
#include "platform/usb/UsbDriverRequest.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Open device handles. A handle is a small number that never equals null or
// INVALID_HANDLE_VALUE; the device object is shared so that a transfer in one
// thread does not hold the table lock.
struct HandleTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<platform::IUsbDevice>> devices;
    std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

std::shared_ptr<platform::IUsbDevice> FindDevice(HANDLE h) {
    auto& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.devices.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.devices.end() ? nullptr : it->second;
}

BOOL DoVendorOrPipe(platform::IUsbDevice& dev, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                    DWORD* returned) {
    // The driver reads the request from the in buffer and completes it in the out buffer.
    if (!in || !out || inSize != outSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* record = static_cast<std::uint8_t*>(in);
    platform::UsbDriverRequest req;
    if (!platform::DecodeUsbRequest(record, inSize, req)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (req.length > 0 && req.buffer == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(req.buffer));
    std::uint32_t transferred = 0;
    platform::UsbResult result;
    if (code == platform::kUsbIoctlVendorRequest) {
        result = dev.ControlOut(req.setup, data, req.length, &transferred, platform::kUsbControlTimeoutMs);
    } else {
        // Direction 1 reads from an IN pipe (0x81, 0x82), direction 0 writes to an OUT pipe (1, 2).
        const bool in = req.direction == 1;
        if (req.direction > 1 || req.pipe == 0 || req.pipe > 0xFF || ((req.pipe & 0x80) != 0) != in) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        if (in)
            result = dev.BulkIn(static_cast<std::uint8_t>(req.pipe), data, req.length, &transferred,
                                platform::kUsbBulkTimeoutMs);
        else
            result = dev.BulkOut(static_cast<std::uint8_t>(req.pipe), data, req.length, &transferred,
                                 platform::kUsbBulkTimeoutMs);
        // A device never reports more than it was given room for.
        if (transferred > req.length) transferred = req.length;
    }
    if (in != out) std::memcpy(out, in, inSize);
    auto* outRecord = static_cast<std::uint8_t*>(out);
    if (result == platform::UsbResult::NoDevice) {
        platform::CompleteUsbRequest(outRecord, outSize, 0, 0);
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // A transfer the device did not complete is reported in the status field.
    const bool done = result == platform::UsbResult::Ok;
    platform::CompleteUsbRequest(outRecord, outSize, transferred, done ? 1u : 0u);
    if (returned) *returned = outSize;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flags, HANDLE templateFile) {
    (void)access;
    (void)shareMode;
    (void)securityAttributes;
    (void)flags;
    (void)templateFile;
    if (!path || creationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::unique_ptr<platform::IUsbDevice> device = platform::ActiveUsbBackend().Open(path, &error);
    if (!device) {
        SetLastError(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    auto& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t id = t.next;
    t.next += 4;
    t.devices.emplace(id, std::shared_ptr<platform::IUsbDevice>(std::move(device)));
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(id);
}

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* inBuffer, DWORD inSize, void* outBuffer,
                     DWORD outSize, DWORD* bytesReturned, void* overlapped) {
    if (bytesReturned) *bytesReturned = 0;
    std::shared_ptr<platform::IUsbDevice> dev = FindDevice(device);
    if (!dev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    switch (controlCode) {
    case platform::kUsbIoctlGetDescriptor: {
        if (!outBuffer || outSize == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::vector<std::uint8_t> descriptors;
        if (!dev->ReadDescriptors(descriptors)) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        std::size_t n =
            std::min<std::size_t>({descriptors.size(), outSize, platform::kUsbDescriptorBufferSize});
        std::memset(outBuffer, 0, outSize);
        if (n) std::memcpy(outBuffer, descriptors.data(), n);
        if (bytesReturned) *bytesReturned = static_cast<DWORD>(n);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    case platform::kUsbIoctlVendorRequest:
    case platform::kUsbIoctlPipeTransfer:
        return DoVendorOrPipe(*dev, controlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<platform::IUsbDevice> dev;
    {
        auto& t = Handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.devices.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.devices.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        dev = std::move(it->second);
        t.devices.erase(it);
    }
    dev.reset(); // releases the interface outside the table lock
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
    if (!info || (info->dwOSVersionInfoSize != 148 && info->dwOSVersionInfoSize != 156)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = size;
    struct utsname u;
    if (uname(&u) == 0) {
        unsigned major = 0, minor = 0, build = 0;
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
        info->dwMajorVersion = major;
        info->dwMinorVersion = minor;
        info->dwBuildNumber = build;
    }
    info->dwPlatformId = 2;
    return TRUE;
}

void GetNativeSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    info->dwPageSize = 4096;
    info->dwNumberOfProcessors = 1;
    struct utsname u;
    if (uname(&u) != 0) return;
    std::string m = u.machine;
    if (m == "x86_64" || m == "amd64")
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    else if (m == "aarch64" || m == "arm64")
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    else if (m.size() == 4 && m[0] == 'i' && m.compare(2, 2, "86") == 0)
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    else if (m.compare(0, 3, "arm") == 0)
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
}

namespace platform {

bool SimulatedLoggerSelected() {
    return std::getenv("FENNO_SIMULATED_LOGGER") != nullptr;
}

IUsbBackend& ActiveUsbBackend() {
    return SimulatedLoggerSelected() ? SimulatedUsbBus::Backend() : LibUsbBackend();
}

} // namespace platform
