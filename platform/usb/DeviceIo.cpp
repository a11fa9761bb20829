/*
 * Supplies CreateFileA, DeviceIoControl and CloseHandle over a table of numbered handles, plus the
 * per-thread last error and two system queries read from uname. CreateFileA opens an attached
 * device file first and the active USB backend otherwise, recording the result as a new handle.
 * DeviceIoControl looks the handle up and then hands the request to the file's Control, or decodes
 * it for the USB device. CloseHandle removes the entry, and every call reports its outcome through
 * SetLastError.
 */
#include "platform/usb/DeviceIo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/usb/DeviceFiles.h"
#include "platform/usb/LibUsbBackend.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "platform/usb/UsbDevice.h"
#include "platform/usb/UsbDriverRequest.h"

namespace {

// One value per thread, so a call on one thread never overwrites the error another thread is about
// to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// What a handle is open on: a device interface or a named device file.
struct OpenHandle {
    std::shared_ptr<platform::IUsbDevice> device;
    std::shared_ptr<platform::IDeviceFile> file;
};

// Open handles. A handle is a small number that never equals null or
// INVALID_HANDLE_VALUE; the objects are shared so that a transfer in one
// thread does not hold the table lock.
struct HandleTable {
    std::mutex mutex;
    std::map<std::uintptr_t, OpenHandle> handles;
    // Handles start at 0x1000 and step by 4 (0x1000, 0x1004, ...), and numbers are not reused, so
    // a closed handle is never found again.
    std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// Copies the entry under the lock; an unknown handle gives an entry with both pointers null, which
// DeviceIoControl reports as ERROR_INVALID_HANDLE.
OpenHandle FindHandle(HANDLE h) {
    auto& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.handles.end() ? OpenHandle{} : it->second;
}

HANDLE AddHandle(OpenHandle open) {
    auto& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t id = t.next;
    t.next += 4;
    t.handles.emplace(id, std::move(open));
    return reinterpret_cast<HANDLE>(id);
}

// Expects the out record to be the in record completed in place, so both must have the same size.
// The vendor code sends the decoded setup as a control transfer, and the pipe code runs a bulk
// transfer on req.pipe.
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
    // A zero-length request may carry no data address; any other length needs one.
    if (req.length > 0 && req.buffer == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The record carries the caller's data buffer as an address in this process.
    auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(req.buffer));
    std::uint32_t transferred = 0;
    platform::UsbResult result;
    if (code == platform::kUsbIoctlVendorRequest) {
        result = dev.ControlOut(req.setup, data, req.length, &transferred, platform::kUsbControlTimeoutMs);
    } else {
        // Direction 1 reads from an IN pipe (0x81, 0x82), direction 0 writes to an OUT pipe (1, 2).
        const bool in = req.direction == 1;
        // The endpoint's 0x80 bit must agree with the direction: direction 1 with pipe 0x81 reads,
        // while direction 0 with pipe 0x81 is refused.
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
    // Starts the reply as a copy of the request; when both pointers are the same buffer the record
    // is already in place.
    if (in != out) std::memcpy(out, in, inSize);
    auto* outRecord = static_cast<std::uint8_t*>(out);
    // A vanished device completes the record with 0 bytes and status 0 and fails the call.
    if (result == platform::UsbResult::NoDevice) {
        platform::CompleteUsbRequest(outRecord, outSize, 0, 0);
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // A transfer the device did not complete is reported in the status field.
    const bool done = result == platform::UsbResult::Ok;
    // Other transfer failures still return TRUE, and only the status field (0) tells the caller;
    // *returned is the whole record size.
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
    // Only OPEN_EXISTING is accepted; access, sharing, flags and template are ignored.
    if (!path || creationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // An attached device file takes precedence over the backend for the same name.
    if (std::shared_ptr<platform::IDeviceFile> file = platform::FindDeviceFile(path)) {
        HANDLE h = AddHandle({nullptr, std::move(file)});
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::unique_ptr<platform::IUsbDevice> device = platform::ActiveUsbBackend().Open(path, &error);
    if (!device) {
        // A backend that fails without setting an error yields ERROR_FILE_NOT_FOUND.
        SetLastError(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = AddHandle({std::shared_ptr<platform::IUsbDevice>(std::move(device)), nullptr});
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* inBuffer, DWORD inSize, void* outBuffer,
                     DWORD outSize, DWORD* bytesReturned, void* overlapped) {
    // Cleared first, so every failure path reports 0 bytes.
    if (bytesReturned) *bytesReturned = 0;
    const OpenHandle open = FindHandle(device);
    // A device file gets every request, overlapped ones included; its error passes through, and a
    // failure that names no error becomes ERROR_GEN_FAILURE.
    if (open.file) {
        DWORD returned = 0, error = ERROR_SUCCESS;
        const bool ok =
            open.file->Control(controlCode, inBuffer, inSize, outBuffer, outSize, &returned, &error);
        if (bytesReturned) *bytesReturned = ok ? returned : 0;
        SetLastError(ok ? ERROR_SUCCESS : (error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error));
        return ok ? TRUE : FALSE;
    }
    const std::shared_ptr<platform::IUsbDevice>& dev = open.device;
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
        // Clips to the smallest of the three: 18 descriptor bytes into a 64-byte buffer copy 18
        // bytes, and the other 46 stay zero.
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
    OpenHandle open;
    {
        auto& t = Handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        open = std::move(it->second);
        t.handles.erase(it);
    }
    // Drops the last references here, after the lock is released, so a device's destructor never
    // runs while the table is locked.
    open = OpenHandle{}; // releases the interface outside the table lock
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
    // Accepts only the sizes of the plain and the EX structure and keeps the caller's size after
    // clearing.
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
        // A release such as "6.8.0-45" gives 6, 8 and 0; fields that fail to parse stay 0, and so
        // do all three when uname fails.
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
        info->dwMajorVersion = major;
        info->dwMinorVersion = minor;
        info->dwBuildNumber = build;
    }
    info->dwPlatformId = 2;
    return TRUE;
}

// The defaults (unknown architecture, 4096-byte pages, one processor) stay when uname fails.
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

// The variable's presence selects the simulated bus, whatever its value.
bool SimulatedLoggerSelected() {
    return std::getenv("FENNO_SIMULATED_LOGGER") != nullptr;
}

// Checked on each call, so every CreateFileA picks the backend anew.
IUsbBackend& ActiveUsbBackend() {
    return SimulatedLoggerSelected() ? SimulatedUsbBus::Backend() : LibUsbBackend();
}

} // namespace platform
