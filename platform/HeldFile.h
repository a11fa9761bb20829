#pragma once
// A file one process holds by an exclusive lock (a save's marker), taken over
// once its holder is gone, and the locks' seam.
#include <functional>
#include <string>

namespace platform {

// Exclusive locks are asked for on descriptors open for writing wherever
// the file allows it: a network file system refuses an exclusive lock on
// one that is not (EBADF). Test seam: every lock refused with err (0: none),
// or only those on descriptors not open for writing, as on such a file system.
void SimulateLockRefusal(int err, bool onlyNotOpenForWriting);

// A file held by one process: created new with its contents (never through a
// link, never over an existing name) and locked exclusively for as long as
// it is held, for any user of the machine; or an existing such file taken
// over once its holder is gone. A process that ends, however, lets go.
class HeldFile {
public:
    // Taken: held now. Held: another holder has it (its lock would block).
    // NotAFile: a link, a folder or a missing name. Moved: the name was
    // given to another file between its opening and its lock. LockFailed:
    // the lock was refused for another reason (LastError tells it).
    enum class TakeOver { Taken, Held, NotAFile, Moved, LockFailed };
    HeldFile() = default;
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Creates path new with text, flushed, and holds it. false with errno
    // (EEXIST for a taken name, a link among them; the lock's own error
    // when it cannot be locked).
    bool Create(const std::string& path, const std::string& text);
    // Holds the existing regular file path when nobody holds it and the name
    // still names the file locked.
    TakeOver Take(const std::string& path);
    // The held file's contents, read from what is held (never by name
    // again); false when not held, unreadable or longer than maxBytes.
    bool ReadText(std::string& out, std::size_t maxBytes) const;
    // Adds text at the held file's end, flushed; false with errno.
    bool Append(const std::string& text);
    // Removes the held file's name, when it still names the held file.
    bool Remove();
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The errno of the last refused lock.
    int LastError() const { return m_lastError; }
    // Test seam: called with the path between Take's opening and its lock.
    static void SetTakeHook(std::function<void(const std::string&)> hook);

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::string m_path;
};

} // namespace platform
