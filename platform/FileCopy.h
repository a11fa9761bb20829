#pragma once
// Copies of files: a copy made now, over a target or to a new file only, and
// a file copied on a thread of its own while the caller goes on (a run's
// backup made while the run is read), at the system's speed.
#include <functional>
#include <string>
#include <thread>

namespace platform {

struct FileIdentity;

// CopyFile semantics: with failIfExists an existing target is an error.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Copies from to a new file to (never over a taken name, never through a
// link); made is told the new file's identity first, as CFile::OpenNew
// tells it, before any byte is copied, and a false answer ends the copy
// (nothing left). false with errno on failure.
bool CopyFileToNew(const std::string& from, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made);

// Copies the rest of in into out with copy_file_range (the system copies
// without passing the bytes through this process), falling back to reading and
// writing where the system cannot copy between these files; then makes out
// durable. false with err set on a failure.
bool CopyFileContents(int in, int out, int& err);

// One copy of a file to a new target. Start opens the source and creates the
// target (an existing target is kept and nothing is copied), so the copy
// holds the source's bytes as they were at Start even when a new file is
// renamed over the source meanwhile. The copy keeps the source's dates; a
// failed copy leaves no target. Wait (and the destructor) wait for the end.
class CBackgroundCopy {
public:
    CBackgroundCopy() = default;
    CBackgroundCopy(const CBackgroundCopy&) = delete;
    CBackgroundCopy& operator=(const CBackgroundCopy&) = delete;
    ~CBackgroundCopy();

    // false when the copy cannot start: no readable source, a folder, or
    // the target exists or cannot be created.
    bool Start(const std::string& from, const std::string& to);
    // true when the whole copy is made and durable; false when it failed or never started.
    bool Wait();

private:
    std::thread m_thread;
    std::string m_to;
    int m_in = -1;
    int m_out = -1;
    bool m_ok = false;
};

} // namespace platform
