#pragma once
// Device-interface discovery in the shape of SetupAPI: a device information
// set of the present interfaces of one interface class, enumerated by index,
// each with its interface path. The interfaces come from the active USB
// backend (libusb, or the simulated bus when FENNO_SIMULATED_LOGGER is set).
#include <cstddef>

#include "platform/WinTypes.h"
#include "platform/usb/Guid.h"

using HWND = void*;
using HDEVINFO = void*;
#define INVALID_HANDLE_VALUE_DEVINFO (reinterpret_cast<HDEVINFO>(static_cast<std::intptr_t>(-1)))

constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    std::uintptr_t Reserved;
};

// Variable-length record: callers allocate the size the first call reports and
// set cbSize to the size of the fixed part (5 in the 32-bit ANSI layout).
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    char DevicePath[1];
};

// Size of the fixed part of the detail record as the 32-bit ANSI layout gives it.
constexpr DWORD kDeviceInterfaceDetailFixedSize = 5;

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, void* deviceInfoData, const GUID* interfaceClassGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData);
// First call with no detail record gives the required size (ERROR_INSUFFICIENT_BUFFER);
// the second fills DevicePath (NUL-terminated).
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
