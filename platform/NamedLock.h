#pragma once
// Per-user named locks, standing in for named mutexes and events: a lock file
// in the user's runtime folder, held with an exclusive advisory lock for the
// object's life. The system releases it when its holder ends, even by a crash,
// so a lock file left behind never blocks a later start.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class NamedLock {
public:
    enum class Result {
        Acquired,      // this object holds the lock now
        AlreadyExists, // another holder (another process or object) has it
        Failed         // the lock file could not be made or opened
    };

    explicit NamedLock(std::string_view name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Tries to take the lock without waiting. Taking it again while held gives Acquired.
    Result Acquire();
    bool IsHeld() const { return m_fd >= 0; }
    // What the last Acquire found; like a named object's "already exists".
    bool AlreadyExisted() const { return m_last == Result::AlreadyExists; }
    void Release();

    const std::string& Name() const { return m_name; }
    // The lock file's path (in UserRuntimeFolder()).
    std::string Path() const;

    // The lock file's name for a lock name: characters outside [A-Za-z0-9._-{}]
    // become '_', and a hash of the exact name keeps names that differ apart.
    static std::string FileNameFor(std::string_view name);

private:
    std::string m_name;
    int m_fd = -1;
    Result m_last = Result::Failed;
};

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of
// the user's own, else /tmp/fenno-<uid> (created with mode 0700 and checked to
// belong to the user). Empty when neither can be had.
std::string UserRuntimeFolder();

// The 32-bit FNV-1a hash of a name: the part of the lock files' and the
// instance sockets' names that keeps names differing apart.
std::uint32_t NameHash(std::string_view name);

} // namespace platform
