#pragma once
// A file kept while it is replaced, so that a failure puts the very same
// file back.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A file kept under a second, hidden name in its folder while it is replaced,
// so that a failure after the replacement puts the very same file back: a
// hard link (no data is written, so it works on a full disk), or where the
// file system has no links, its bytes in memory. A folder that takes no
// second name (no permission, no space) cannot be replaced in either: Keep
// refuses it, so that the caller leaves the file untouched. Through a
// symbolic link the file it names is kept. The second name goes with the
// object (or with the next load or write in that folder, after a kill).
class KeptFile {
public:
    KeptFile() = default;
    ~KeptFile() { Release(); }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    // false, with errno, when there is no regular file at path or it cannot
    // be kept (its folder takes no second name, or its bytes do not fit in memory).
    bool Keep(const std::string& path);
    bool IsKept() const { return !m_target.empty(); }
    // Puts the kept file back in its place; a file that never left is not
    // touched. false, with errno, when that failed (the file stays as it is).
    bool PutBack();
    // Forgets the kept file and drops its second name.
    void Release();

private:
    std::string m_target;               // the file kept
    std::string m_second;               // its second name, or empty (kept in memory)
    int m_fd = -1;                      // holds the second name's lock
    std::vector<unsigned char> m_bytes; // kept in memory
    unsigned m_mode = 0;
    std::uint64_t m_device = 0, m_inode = 0; // the file kept in memory, to tell whether it left
};

} // namespace platform
