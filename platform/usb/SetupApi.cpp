/*
 * Gives SetupAPI-style interface discovery over a process-wide handle table. SetupDiGetClassDevsA
 * takes a snapshot of interface paths from the active backend into a DeviceInfoSet and returns a
 * handle to it. SetupDiEnumDeviceInterfaces checks an index and stores it in Reserved, and
 * SetupDiGetDeviceInterfaceDetailA uses that index to copy the path out. The expected order is:
 * create the set, enumerate from index 0 until ERROR_NO_MORE_ITEMS, query the detail size then
 * fill it, and destroy the set. Every call takes the table mutex and sets the last error,
 * ERROR_SUCCESS included.
 */
#include "platform/usb/SetupApi.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usb/DeviceIo.h"
#include "platform/usb/UsbDevice.h"
#include "platform/usb/UsbDriverRequest.h"

namespace {

// The path list is fixed when the set is made, so devices plugged in later need a new set.
struct DeviceInfoSet {
    GUID guid;
    std::vector<std::string> paths;
};

// Handle values start at 0x2000 and step by 4 and are never reused, so they stay well clear of
// null and of the all-ones invalid value.
struct SetTable {
    std::mutex mutex;
    std::map<std::uintptr_t, DeviceInfoSet> sets;
    std::uintptr_t next = 0x2000;
};

SetTable& Sets() {
    static SetTable table;
    return table;
}

} // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, HWND parent, DWORD flags) {
    (void)parent;
    // Only the present interfaces of one interface class are asked for here.
    if (!classGuid || enumerator || (flags & DIGCF_DEVICEINTERFACE) == 0 || (flags & DIGCF_ALLCLASSES) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE_DEVINFO;
    }
    DeviceInfoSet set;
    set.guid = *classGuid;
    // The driver publishes the logger interface class only.
    if (*classGuid == platform::kLoggerInterfaceGuid) {
        if (!platform::ActiveUsbBackend().ListInterfacePaths(platform::GuidToText(*classGuid), set.paths)) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE_DEVINFO;
        }
    }
    auto& t = Sets();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t id = t.next;
    t.next += 4;
    t.sets.emplace(id, std::move(set));
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HDEVINFO>(id);
}

// The handle is checked before the parameters, so an unknown set reports ERROR_INVALID_HANDLE. A
// wrong class GUID reports ERROR_NO_MORE_ITEMS, the same as an index past the end.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO setHandle, void* deviceInfoData, const GUID* interfaceClassGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
    (void)deviceInfoData;
    auto& t = Sets();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.sets.find(reinterpret_cast<std::uintptr_t>(setHandle));
    if (it == t.sets.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!interfaceClassGuid || !interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(*interfaceClassGuid == it->second.guid) || memberIndex >= it->second.paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    interfaceData->InterfaceClassGuid = it->second.guid;
    interfaceData->Flags = 1; // active
    // Reserved carries the index that the detail call uses to find the path.
    interfaceData->Reserved = memberIndex;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO setHandle, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
    (void)deviceInfoData;
    // The path is copied out under the lock so that the size checks and the copy below run without
    // it.
    std::string path;
    {
        auto& t = Sets();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.sets.find(reinterpret_cast<std::uintptr_t>(setHandle));
        if (it == t.sets.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!interfaceData || interfaceData->Reserved >= it->second.paths.size()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        path = it->second.paths[interfaceData->Reserved];
    }
    // The offset of DevicePath plus the path plus its NUL. With DevicePath at offset 4, a
    // 40-character path needs 45 bytes.
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (requiredSize) *requiredSize = needed;
    // requiredSize is filled before this. A null record with size 0 is the sizing query; a null
    // record with a nonzero size is a parameter error.
    if (!detail) {
        SetLastError(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (detail->cbSize != kDeviceInterfaceDetailFixedSize &&
        detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the caller forgot the size field
        return FALSE;
    }
    if (detailSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    char* out = reinterpret_cast<char*>(detail) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    std::memcpy(out, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// erase returns 0 for an unknown or already destroyed handle.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO setHandle) {
    auto& t = Sets();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.sets.erase(reinterpret_cast<std::uintptr_t>(setHandle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
