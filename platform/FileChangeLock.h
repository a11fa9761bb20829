#pragma once
// The lock a file several processes change is read, changed and rewritten under.
#include <cstdint>
#include <string>

namespace platform {

// The lock a file that several processes change is changed under: an
// exclusive lock on the lock file "." + its name + ".lock" beside it (beside
// the file a symbolic link names, as AtomicRewrite rewrites that one), taken
// for the read, the change and the rewrite, and honoured by every process of
// every user: the lock file is opened for writing (a network file system
// grants exclusive locks only so) and its owner makes it writable for every
// user. The lock goes with its holder, even one killed, so none is left
// behind; the empty lock file stays for the next change.
class FileChangeLock {
public:
    enum class Result {
        Held,    // held now
        NotMade, // no lock file there and the folder takes no new name: nothing can be written there
        InUse,   // another holder kept it for all of the wait
        Failed,  // the lock could not be had (errno tells why)
    };
    FileChangeLock() = default;
    ~FileChangeLock() { Release(); }
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;
    // Takes the lock of file, waiting at most waitMs while another holder
    // has it (through the clock seam, so that a test's clock runs the wait
    // at once).
    Result Take(const std::string& file, std::uint32_t waitMs);
    void Release();
    // The lock file of file.
    static std::string LockPathFor(const std::string& file);

private:
    int m_fd = -1;
};

} // namespace platform
