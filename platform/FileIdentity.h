#pragma once
// Which file a name holds (device, inode, size) and what a stat tells of its
// content (FileStamp): "the very file" for steps that remove only what they
// made, and "the same bytes" for caches of a file's content.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What a stat tells of a regular file's content: its identity, size and
// times. Equal stamps mean the same bytes, unless the file changed within the
// file system's time-stamp resolution of when it was read (see StampSettled).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; false when there is none (missing, a folder, no access).
bool GetFileStamp(const std::string& path, FileStamp& out);
// The wall clock in nanoseconds, the clock file time stamps are taken from.
std::int64_t WallClockNs();
// True when a stamp taken before a read at readAtNs shows every later change:
// the file was last modified more than the stamps' resolution before the read
// (file systems stamp changes with a coarse clock, so a change made just after
// a read may leave the stamp as it was).
bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs);

// Which file a name held when it was looked at: its device and inode, its
// size (-1: not known, as for a file still being written) and its birth
// time, where the file system keeps one. A file removed leaves its inode
// free for a later file; the birth time tells that later file from it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::optional<std::int64_t> bornNs; // nanoseconds since 1970; none where the file system keeps none
};
// The identity of the regular file path names itself (a link is not
// followed); false for anything else.
bool GetFileIdentity(const std::string& path, FileIdentity& out);
// The identity of the open file fd, its size now; false when it is no
// regular file.
bool GetFileIdentity(int fd, FileIdentity& out);
// Whether path names, itself, the very file of identity: the same device and
// inode, the same size when the identity knows it, and the same birth time
// when the identity knows it (a file whose birth time is not known then is
// not that file).
bool IsSameFileAs(const std::string& path, const FileIdentity& identity);
// Removes path only when it names the very file of identity; false (with
// errno) otherwise or when the removal failed.
bool RemoveIfSameFile(const std::string& path, const FileIdentity& identity);

// Test seams. The identities read of the file at path given the device and
// inode of as, as when the file system gives a new file the inode of one
// removed before (an empty path ends it); identities read without birth
// times, as on a file system that keeps none.
void SimulateInodeReuse(const std::string& path, const FileIdentity& as);
void SimulateNoBirthTimes(bool none);

} // namespace platform
