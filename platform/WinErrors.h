#pragma once
// The system error codes the suite's callers test for (GetLastError values and
// registry results share them).
#include "platform/WinTypes.h"

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOACCESS = 998; // the device is held by another program
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
