#pragma once
// Device files opened by name, such as "\\.\WINDRVR6", whose requests are
// answered in software. This platform has no driver behind such names: a
// device file exists only where a test (or a demonstration) attaches one,
// and CreateFileA, DeviceIoControl and CloseHandle then reach it like a
// device interface.
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

class IDeviceFile {
public:
    virtual ~IDeviceFile() = default;
    // One request with its buffers as the caller passed them. False with the
    // Win32 error in *error; *returned is the count of bytes answered.
    virtual bool Control(DWORD controlCode, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize,
                         DWORD* returned, DWORD* error) = 0;
};

// Attaches a device file under a name (compared without regard to case); a
// file attached under that name before is replaced. Handles opened on it
// keep it until they are closed.
void AttachDeviceFile(const std::string& name, std::shared_ptr<IDeviceFile> file);
void DetachDeviceFiles();
// The file attached under a name, or null.
std::shared_ptr<IDeviceFile> FindDeviceFile(const std::string& name);

} // namespace platform
