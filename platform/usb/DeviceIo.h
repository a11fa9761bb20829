#pragma once
// File handles on device interfaces in the shape of CreateFile / DeviceIoControl /
// CloseHandle, with the thread's last error. USB interface paths from
// SetupDiGetDeviceInterfaceDetailA can be opened here, and the device files
// attached by name (platform/usb/DeviceFiles.h).
#include <cstdint>

#include "platform/WinErrors.h"
#include "platform/WinTypes.h"

using HANDLE = void*;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;



DWORD GetLastError();
void SetLastError(DWORD error);

// Opens a device file attached under the name, else a device interface path. A
// device held by another program fails with ERROR_NOACCESS; a path that names
// no present device with ERROR_FILE_NOT_FOUND.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flags, HANDLE templateFile);

// The three requests of the logger driver (control codes in platform/usb/UsbDriverRequest.h);
// on a device file, whatever requests that file answers.
BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* inBuffer, DWORD inSize, void* outBuffer,
                     DWORD outSize, DWORD* bytesReturned, void* overlapped);

BOOL CloseHandle(HANDLE handle);

// The system information the transport asks for to choose its request layout.
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize; // 156 (or 148 for the short form)
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
// Fills the version of the running kernel; FALSE when the size field is neither 148 nor 156.
BOOL GetVersionExA(OSVERSIONINFOEXA* info);

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    DWORD dwNumberOfProcessors;
};
void GetNativeSystemInfo(SYSTEM_INFO* info);
