#pragma once
// The file steps the platform's file functions share (File, FileCopy,
// Temporaries, AtomicRewrite, KeptFile, HeldFile, FolderLock, FileChangeLock,
// NamedLock, CrashHandler, SimulatedDisk): descriptors written whole, folders
// made durable, names checked against descriptors, lock files opened, locks,
// files made new, the write bits a folder grants, the simulated disk's
// answers. Only the platform's own code includes it. The steps that belong to
// no one piece are defined in FileSteps.cpp; the others beside their piece
// (File.cpp, FileCopy.cpp, Temporaries.cpp, SimulatedDisk.cpp).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CFileException;

namespace platform {

struct FileIdentity;

namespace file_internal {

// The cause for a failed open of path: a missing file is "not found", a
// missing folder on the way to it a bad path.
int OpenErrorCause(const std::string& path, int err);
// *error (when given) set to the cause, errno and path.
void Report(CFileException* error, int cause, int err, const std::string& path);

// Writes all of data to fd: false with err (ENOSPC when nothing more goes).
bool WriteAll(int fd, const unsigned char* data, std::size_t size, int& err);
// Copies an open descriptor to another, fsyncing the target.
bool CopyContents(int in, int out, int& err);
// The folder a file lives in, for temporaries beside it.
std::string FolderOf(const std::string& path);
// The name of a path without its folder.
std::string NameOf(const std::string& path);
// Makes a folder's new and removed names durable (best effort).
void SyncFolder(const std::string& folder);
// No write permission for the owner.
bool IsReadOnlyMode(mode_t mode);
// Whether two stats are of one file.
bool SameObject(const struct stat& a, const struct stat& b);
// The file a rewrite of path replaces: through a symbolic link the file it
// names, not the link.
std::string RewriteTarget(const std::string& path);
// Whether the name path (itself, not followed) still names the open file fd.
bool NameIsDescriptor(int fd, const std::string& path);

// What stands at a lock file's name when it is not a regular file: such a
// name is refused, never opened to be waited on.
enum class LockFileRefusal { None, Link, Fifo, Device, Folder, Socket, Other };
// The word naming it ("FIFO", "device", "folder", "link", "socket",
// "special file"); empty for None.
const char* LockFileRefusalWord(LockFileRefusal refusal);

// The one way every lock file is opened (change locks, folder locks, named
// locks, the crash handler's change lock); async-signal-safe (plain system
// calls on the caller's path, no allocation). Never through a link, never
// blocking: anything but a regular file at the name (a FIFO, a device, a
// folder, a socket, a link) is refused without being opened for use, and
// refusal tells which. Opened for writing where the file allows it (a
// network file system grants exclusive locks only so), else for reading.
// Made where mayCreate and the folder has its owner's write bit; a file made
// here, or one this user owns, gets the write bits its folder grants and no
// wider (MatchFolderWriters): no lock file lets a user who may not write its
// folder write into it. The descriptor, blocking mode restored, or -1 with
// errno (ENOENT: none there and none made).
int OpenLockFile(const char* lockPath, bool mayCreate, LockFileRefusal& refusal);
// Gives group and others the write bits (and the read bits a writer needs)
// of the folder they may write, and takes away those the folder does not
// grant: the group's only where the file is of the folder's group (it is
// given that group where the owner may), none in a folder with the sticky
// bit (its other writers may not replace the file). Only for a file this
// user owns and may write; async-signal-safe. file is fd's stat, folder its
// folder's.
void MatchFolderWriters(int fd, const struct stat& file, const struct stat& folder);
// The lock refusal LockExclusive and LockSharedNoWait simulate (HeldFile.h's
// SimulateLockRefusal).
void SetLockRefusal(int err, bool onlyNotOpenForWriting);
// An exclusive lock on fd, waited for or not: 0, or the errno of its refusal
// (EWOULDBLOCK alone means another holder has it). Honours SimulateLockRefusal.
int LockExclusive(int fd, bool wait);
// A shared lock on fd without waiting, for a descriptor open only for
// reading whose exclusive lock a network file system refuses: it still
// conflicts with another holder's exclusive lock. 0, or the errno of its
// refusal (EWOULDBLOCK: an exclusive holder has it). Honours
// SimulateLockRefusal where it refuses every lock.
int LockSharedNoWait(int fd);
// Creates path new (never through a link, never over a taken name) and locks
// it. A process that found the new, still empty file free may hold it for a
// moment and remove it: the lock waits for it, and the name is checked to
// still be this file, else it is made again (at most attempts times). The
// descriptor, or -1 with errno (EEXIST for a taken name); lockError gets the
// lock's own refusal, 0 when locked.
// The new file is made with mode (the umask applied).
int CreateNewAndHold(const std::string& path, mode_t mode, int attempts, int& lockError);
// Creates path as a new file open for reading and writing: never over a
// taken name, never through a link. made (when given) is told its identity
// first: before it has its name where the file system makes files without
// a name, else at once after. The descriptor, or -1 with err (EEXIST for a
// taken name; made's refusal, with nothing left).
int CreateNewToldFirst(const std::string& path, mode_t mode,
                       const std::function<bool(const FileIdentity&)>& made, FileIdentity& identity,
                       int& err);

// Removes the temporaries a killed or failed write left in folder (see
// RemoveStaleTemporariesIn), whether or not the folder is simulated read-only.
void RemoveStaleTemporaries(const std::string& folder);
// Creates a new, uniquely named hidden file beside target and locks it for as
// long as it is open; the mode follows the umask like any new file. Stale
// temporaries of earlier writes in the folder are removed first. Gives the
// descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath);

// ENOSPC when writing bytes more to path does not fit the simulated full
// disk (the bytes that fit are taken), else 0.
int SimulatedFullDiskError(const std::string& path, std::uint64_t bytes);
// EACCES when folder is the simulated read-only folder, else 0.
int SimulatedReadOnlyError(const std::string& folder);
// EPERM (no hard links there) when folder is the simulated one, else 0.
int SimulatedNoLinksError(const std::string& folder);

} // namespace file_internal
} // namespace platform
