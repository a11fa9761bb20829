/*
 * Lists the mounted volumes by reading /proc/self/mounts, sorts each mount into a drive type by
 * its device and file system type, and answers drive-root and drive-type queries from that list.
 * Drives() returns the IDrives installed through an atomic pointer, or else a SystemDrives made on
 * first use. ScopedDrives installs one for a scope and then puts back whatever was installed
 * before it. Each query calls ListDrives again, so the system implementation reads the mount table
 * anew every time.
 */
#include "platform/Drives.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {

namespace {

// Null means the system list is used; the pointed-to object is not owned.
std::atomic<IDrives*> g_drives{nullptr};

// The mount table escapes blanks, tabs, line breaks and backslashes as \ooo.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash with three octal digits after it becomes one byte, so "/mnt/my\040disk"
        // gives "/mnt/my disk". Any other backslash, including one too near the end, is copied as
        // it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The order of the tests decides overlapping cases: optical comes before the "/dev/" rule so
// "/dev/sr0" is a CD-ROM, not fixed. For example, "/dev/sda1 ext4" is fixed, "srv:/x nfs" is
// remote and "tmpfs tmpfs" is a RAM disk. "proc proc" matches nothing and is unknown, which
// ParseMountTable drops.
UINT TypeOf(const std::string& device, const std::string& fsType) {
    static const std::set<std::string> optical = {"iso9660", "udf"};
    static const std::set<std::string> remote = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",    "sshfs",
                                                 "fuse.sshfs", "9p",   "afs",  "ceph", "glusterfs"};
    if (optical.count(fsType) || device.rfind("/dev/sr", 0) == 0) return DRIVE_CDROM;
    if (remote.count(fsType)) return DRIVE_REMOTE;
    if (fsType == "tmpfs" || fsType == "ramfs") return DRIVE_RAMDISK;
    static const std::set<std::string> disk = {"overlay", "ext2", "ext3",  "ext4", "xfs",   "btrfs",  "zfs",
                                               "f2fs",    "vfat", "exfat", "ntfs", "ntfs3", "fuseblk"};
    if (device.rfind("/dev/", 0) == 0 || disk.count(fsType)) return DRIVE_FIXED;
    return DRIVE_UNKNOWN;
}

// "" becomes "/", "/mnt" becomes "/mnt/", and "/" stays as it is.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

} // namespace

std::vector<DriveInfo> SystemDrives::ParseMountTable(const std::string& text) {
    std::vector<DriveInfo> drives;
    std::set<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, fsType;
        // Fields split on whitespace before unescaping, so a mount point with escaped blanks stays
        // one field. A line with fewer than three fields is skipped.
        if (!(fields >> device >> mountPoint >> fsType)) continue;
        const UINT type = TypeOf(device, fsType);
        if (type == DRIVE_UNKNOWN) continue; // proc, sysfs, cgroups ...
        std::string root = WithSlash(Unescape(mountPoint));
        // Only the first line for a root is kept, so a second mount stacked on the same point adds
        // no second drive.
        if (!seen.insert(root).second) continue;
        drives.push_back({std::move(root), type});
    }
    return drives;
}

std::vector<DriveInfo> SystemDrives::ListDrives() {
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    // An unreadable table gives empty text and so an empty list.
    text << in.rdbuf();
    return ParseMountTable(text.str());
}

IDrives& Drives() {
    static SystemDrives system;
    IDrives* installed = g_drives.load();
    return installed ? *installed : system;
}

void SetDrives(IDrives* drives) {
    g_drives.store(drives);
}

ScopedDrives::ScopedDrives(IDrives& drives) : m_previous(g_drives.load()) {
    SetDrives(&drives);
}

ScopedDrives::~ScopedDrives() {
    SetDrives(m_previous);
}

std::vector<std::string> GetDriveRoots() {
    std::vector<std::string> roots;
    for (const DriveInfo& d : Drives().ListDrives())
        roots.push_back(d.root);
    return roots;
}

UINT GetDriveType(const std::string& root) {
    const std::string wanted = WithSlash(root);
    for (const DriveInfo& d : Drives().ListDrives())
        if (d.root == wanted) return d.type;
    return DRIVE_NO_ROOT_DIR;
}

UINT GetDriveTypeOfPath(const std::string& path) {
    if (path.empty()) return DRIVE_NO_ROOT_DIR;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return DRIVE_NO_ROOT_DIR;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(full, ec);
    full = ec ? full.lexically_normal() : resolved;
    // The path is slashed too, so a path equal to a root, "/mnt/data", matches "/mnt/data/".
    const std::string wanted = WithSlash(full.string());
    UINT type = DRIVE_NO_ROOT_DIR;
    std::size_t longest = 0;
    for (const DriveInfo& d : Drives().ListDrives()) {
        // Roots from a scripted list may lack the slash, so they are slashed here as well.
        const std::string root = WithSlash(d.root);
        // The comparison is on slashed strings, so "/mnt/data/x/" matches "/mnt/data/" (the longer
        // root wins over "/"), while "/mnt/database/" does not match "/mnt/data/".
        if (root.size() > longest && wanted.compare(0, root.size(), root) == 0) {
            longest = root.size();
            type = d.type;
        }
    }
    return type;
}

} // namespace platform
