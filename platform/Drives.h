#pragma once
// Drive seam: the mounted volumes and their kinds, as the callers ask for
// drive roots and drive types. A drive root is a mount point with a trailing
// "/". The system implementation reads the mount table; tests install a
// scripted list.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Drive types.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

namespace platform {

struct DriveInfo {
    std::string root; // mount point with its trailing "/"
    UINT type = DRIVE_UNKNOWN;
};

class IDrives {
public:
    virtual ~IDrives() = default;
    // The drives present, in a stable order.
    virtual std::vector<DriveInfo> ListDrives() = 0;
};

// The mount table (/proc/self/mounts): optical media (iso9660, udf, or a
// /dev/sr device) are CD-ROM drives, network file systems remote, tmpfs RAM
// disks, other block devices fixed; pseudo file systems are left out.
class SystemDrives : public IDrives {
public:
    std::vector<DriveInfo> ListDrives() override;
    // The drives of a mount table's text (for tests of the parsing).
    static std::vector<DriveInfo> ParseMountTable(const std::string& text);
};

// A fixed list for tests.
class ScriptedDrives : public IDrives {
public:
    explicit ScriptedDrives(std::vector<DriveInfo> drives = {}) : m_drives(std::move(drives)) {}
    void Set(std::vector<DriveInfo> drives) { m_drives = std::move(drives); }
    std::vector<DriveInfo> ListDrives() override { return m_drives; }

private:
    std::vector<DriveInfo> m_drives;
};

// The process's drives: the system ones unless another list is installed.
IDrives& Drives();
// Installs a list (not owned); nullptr restores the system one.
void SetDrives(IDrives* drives);

class ScopedDrives {
public:
    explicit ScopedDrives(IDrives& drives);
    ~ScopedDrives();
    ScopedDrives(const ScopedDrives&) = delete;
    ScopedDrives& operator=(const ScopedDrives&) = delete;

private:
    IDrives* m_previous;
};

// The roots of the drives present, in order.
std::vector<std::string> GetDriveRoots();
// The type of the drive with this root ("/media/cdrom/" or without its
// trailing "/"); DRIVE_NO_ROOT_DIR when no drive has that root.
UINT GetDriveType(const std::string& root);
// The type of the drive that holds a path (the drive whose root is the
// longest one the path lies below, symbolic links followed as far as they
// exist); DRIVE_NO_ROOT_DIR when no drive holds it.
UINT GetDriveTypeOfPath(const std::string& path);

} // namespace platform
