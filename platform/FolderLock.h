#pragma once
// A folder held by one process for its life (one copy of a program per
// program folder), whichever user runs it.
#include <string>

namespace platform {

// How a folder's hold for this process went.
enum class FolderHold {
    Held,   // held by this process (now or already)
    InUse,  // another process holds it
    Failed, // the hold could not be taken (errno tells why); nobody else is known to hold it
};
// The name of the lock file a folder is held by, inside it.
inline constexpr char kFolderLockName[] = ".folder.lock";
// Holds a folder exclusively (any user) for this process's life: every copy,
// whichever user runs it and whichever starts first, locks the folder itself
// (where the file system grants it) and the lock file kFolderLockName inside
// it (opened as every lock file is: for writing where the file allows it, so
// that every file system grants that lock; made where the folder takes it,
// writable by the users who may write the folder; one who may not opens it
// for reading and, where a network file system refuses an exclusive lock on
// that, locks it shared, which still meets a writer's hold). In use when either is
// held by another; failed when neither could be locked. A folder this
// process holds already is held again.
FolderHold HoldFolderForProcess(const std::string& folder);

} // namespace platform
