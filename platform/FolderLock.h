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
// Holds a folder exclusively (any user) for this process's life, by a lock
// on the lock file kFolderLockName inside it (opened for writing, so every
// file system grants the lock; a folder where it cannot be made or written
// is held by a lock on the folder itself). A folder this process holds
// already is held again.
FolderHold HoldFolderForProcess(const std::string& folder);

} // namespace platform
