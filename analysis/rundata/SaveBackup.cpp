#include "analysis/rundata/SaveBackup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"

namespace trelvo {

namespace {

// The notes are empty hidden files beside the copy whose name is the
// record: this prefix, then lower-case hex fields joined by "-": the copy's
// device, inode, size and birth time ("x" where none is known), a hash of
// the run file's name, and the saving process and a counter (unique to the
// save). Nothing the user types is in a name, and a note takes no room on
// the disk beyond its name.
constexpr char kNotePrefix[] = ".QIR_AnalysisZoz.bak.note1-";

std::function<void(ESaveBackupStep)>& BackupObserver() {
    static std::function<void(ESaveBackupStep)> observer;
    return observer;
}

void ReachedBackupStep(ESaveBackupStep step) {
    if (const auto& observer = BackupObserver()) observer(step);
}

// FNV-1a over the name's bytes: which run file a note is of.
std::uint64_t NameHash(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// One field: 1 to 16 lower-case hex digits.
bool HexField(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.size() > 16) return false;
    out = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        out = out * 16 + static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

// The names of the notes in folder (regular files only), without the folder.
std::vector<std::string> NotesIn(const std::string& folder) {
    std::vector<std::string> notes;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return notes;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kNotePrefix, 0) != 0) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            notes.push_back(name);
    }
    ::closedir(dir);
    return notes;
}

} // namespace

void SetSaveBackupObserver(std::function<void(ESaveBackupStep)> observer) {
    BackupObserver() = std::move(observer);
}

std::string SaveBackupNoteName(const std::string& runName, const platform::FileIdentity& copy) {
    static std::atomic<unsigned> counter{0};
    return std::string(kNotePrefix) + Hex(copy.device) + "-" + Hex(copy.inode) + "-" +
           Hex(static_cast<std::uint64_t>(copy.size < 0 ? 0 : copy.size)) + "-" +
           (copy.bornNs ? Hex(static_cast<std::uint64_t>(*copy.bornNs)) : std::string("x")) + "-" +
           Hex(NameHash(runName)) + "-" + Hex(static_cast<std::uint64_t>(::getpid())) + "-" +
           Hex(counter.fetch_add(1));
}

bool ParseSaveBackupNoteName(const std::string& name, std::uint64_t& runHash, platform::FileIdentity& copy) {
    if (name.rfind(kNotePrefix, 0) != 0) return false;
    std::vector<std::string> fields;
    std::size_t at = sizeof kNotePrefix - 1;
    for (;;) {
        const std::size_t end = name.find('-', at);
        fields.push_back(name.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::uint64_t size = 0, born = 0, ignored = 0;
    copy = {};
    if (fields.size() != 7 || !HexField(fields[0], copy.device) || !HexField(fields[1], copy.inode) ||
        !HexField(fields[2], size) || size > static_cast<std::uint64_t>(INT64_MAX) ||
        !(fields[3] == "x" || HexField(fields[3], born)) || !HexField(fields[4], runHash) ||
        !HexField(fields[5], ignored) || !HexField(fields[6], ignored))
        return false;
    copy.size = static_cast<std::int64_t>(size);
    if (fields[3] != "x") copy.bornNs = static_cast<std::int64_t>(born);
    return true;
}

bool SaveBackupNoteIsOf(std::uint64_t runHash, const std::string& runName) {
    return runHash == NameHash(runName);
}

CSaveBackup::~CSaveBackup() {
    m_note.Remove();
    m_note.Release();
}

void CSaveBackup::Make(const std::string& runPath) {
    const platform::PathParts parts = platform::SplitPath(runPath);
    m_backup = parts.dir + kFileName;
    // The copy is the program's own file: it never keeps a write-protected
    // run file's protection, so that a later save in the folder can replace it.
    if (platform::IsReadOnly(m_backup)) platform::SetReadOnly(m_backup, false);
    if (!platform::CopyFile(runPath, m_backup, false)) return;
    platform::SetReadOnly(m_backup, false);
    m_madeKnown = platform::GetFileIdentity(m_backup, m_made);
    if (m_madeKnown) {
        // Held while the save runs: a note nobody holds is a killed save's.
        const std::string folder = parts.dir.empty() ? std::string(".") : parts.dir;
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (m_note.Create(platform::JoinPath(folder, SaveBackupNoteName(parts.fname + parts.ext, m_made)),
                              ""))
                break;
            if (errno != EEXIST) break;
        }
    }
    ReachedBackupStep(ESaveBackupStep::kMade);
}

void CSaveBackup::Discard() {
    ReachedBackupStep(ESaveBackupStep::kFileReplaced);
    if (m_madeKnown) platform::RemoveIfSameFile(m_backup, m_made);
    m_note.Remove();
    m_note.Release();
}

void RemoveKilledSaveBackup(const std::string& runPath) {
    const platform::PathParts parts = platform::SplitPath(runPath);
    const std::string folder = parts.dir.empty() ? std::string(".") : parts.dir;
    const std::string runName = parts.fname + parts.ext;
    const std::string backup = platform::JoinPath(folder, CSaveBackup::kFileName);
    for (const std::string& name : NotesIn(folder)) {
        const std::string note = platform::JoinPath(folder, name);
        // A save in progress holds its note: it is left alone.
        platform::HeldFile held;
        if (held.Take(note) != platform::HeldFile::TakeOver::Taken) continue;
        std::uint64_t runHash = 0;
        platform::FileIdentity copy;
        if (!ParseSaveBackupNoteName(name, runHash, copy)) {
            held.Remove(); // of our naming but no record: it shows nothing
            continue;
        }
        const bool copyThere = platform::IsSameFileAs(backup, copy);
        if (copyThere && !SaveBackupNoteIsOf(runHash, runName)) continue; // that run file's load decides
        // Only a copy known by its birth time is shown to be the one made: a
        // file of the user's own may have taken its inode since.
        if (copyThere && copy.bornNs) platform::RemoveIfSameFile(backup, copy);
        held.Remove();
    }
}

} // namespace trelvo
