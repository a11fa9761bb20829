#pragma once
// The lock a file several processes change is read, changed and rewritten under.
#include <cstdint>
#include <string>

namespace platform {

// The lock a file that several processes change is changed under: an
// exclusive lock on the lock file "." + its name + ".lock" beside it (beside
// the file a symbolic link names, as AtomicRewrite rewrites that one), taken
// for the read, the change and the rewrite, and honoured by every process of
// every user: the lock file is opened as every lock file is (OpenLockFile in
// FileSteps.h: for writing where the file allows it, as a network file system
// grants exclusive locks only so; never through a link, never blocking, a
// regular file only; writable by the users who may write its folder). The
// lock goes with its holder, even one killed, so none is left behind; the
// empty lock file stays for the next change. A wait holds up nothing but its
// own caller.
class FileChangeLock {
public:
    enum class Result {
        Held,     // held now
        NotMade,  // no lock file there and the folder takes no new name: nothing can be written there
        InUse,    // another holder kept it for all of the wait
        NotAFile, // something else stands at the lock file's name (Refusal names it): never waited on
        Failed,   // the lock could not be had (errno tells why)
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
    // What the last Take found at the lock file's name when NotAFile: "FIFO",
    // "device", "folder", "socket", "link"; empty otherwise.
    const char* Refusal() const { return m_refusal; }
    // The lock file of file.
    static std::string LockPathFor(const std::string& file);

private:
    int m_fd = -1;
    const char* m_refusal = "";
};

} // namespace platform
