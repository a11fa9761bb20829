#pragma once
// The file-list hand-off files through which other software hands run files to
// the program: "FileToOpen.kjs" (open at once) and "FileToAdd.kjs" (add to the
// tests database) in the program folder, and the run list "DATA/FileRD.kjs".
// Each is a profile file: [GENERAL] NFILES=n, then PATH_0001/NAME_0001 ... with
// the folder (ending in a separator) and the file name of each entry. The
// values are written as profile texts: one with blanks or double quotes at
// its ends is quoted so that it reads back as written; unquoted values, as
// other software writes them, read as before.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace trelvo {

class CQirFileListKjs {
public:
    static constexpr const char* kOpenListFile = "FileToOpen.kjs";
    static constexpr const char* kAddListFile = "FileToAdd.kjs";
    // Longest PATH or NAME value taken; a longer one makes the entry unusable.
    static constexpr std::size_t kMaxValueLength = 254;
    // The highest entry number the readers take (nine digits after the stem).
    static constexpr int kMaxEntryNumber = 999999999;
    // How an append went.
    enum class AppendOutcome {
        Appended,
        ValueRefused, // a value too long, or holding a line break or a NUL
        ListFull,     // no entry number left the readers take, or a damaged count
        NotWritten,   // the list could not be read or written (its lock not had, among others)
    };

    CQirFileListKjs() = default;

    // Sets the three list paths from the program folder.
    void BuildPaths();

    // Number of entries (NFILES); 0 for a missing list or key. A count larger
    // than the entries written is held to the highest entry present.
    int GetOpenListCount();
    int GetAddListCount();
    int GetRunListCount();
    // The numbers 1 to NFILES that have a PATH or NAME key, ascending: the
    // entries worth reading (the others read as empty). A damaged NFILES or a
    // far entry number costs nothing beyond the keys really there.
    std::vector<int> GetOpenListEntryNumbers();
    std::vector<int> GetAddListEntryNumbers();
    // Entry i (from 1): PATH_i immediately followed by NAME_i. False with an
    // empty path when the entry is empty or a value is longer than the limit.
    BOOL GetOpenListEntry(int i, std::string& path);
    BOOL GetAddListEntry(int i, std::string& path);
    BOOL GetRunListEntry(int i, std::string& path);
    // Deletes the list file; a missing list is fine.
    void DeleteOpenList();
    void DeleteAddList();
    void DeleteRunList();

    // Appends folder + name to the open list: the count read and the count
    // and the entry written in one change under the list's change lock, so
    // that appenders in other processes never write over each other's
    // entries. False (nothing written) when a value is longer than the
    // limit, holds a line break or a NUL, the list is full (its next entry
    // number would be past kMaxEntryNumber, or its count is damaged), or the
    // file cannot be written.
    BOOL AppendOpenListEntry(const std::string& folder, const std::string& name);
    // Appends an entry with an empty PATH and NAME = name to folder's "FileRD.kjs",
    // working on a copy at the run-list path.
    BOOL AppendRunListEntry(const std::string& folder, const std::string& name);

    const std::string& GetOpenListPath() const { return m_strOpenList; }
    const std::string& GetAddListPath() const { return m_strAddList; }
    const std::string& GetRunListPath() const { return m_strRunList; }

    // The list readers on any list file (shared by the three lists).
    static int ReadCount(const std::string& listFile);
    static std::vector<int> ReadEntryNumbers(const std::string& listFile);
    static BOOL ReadEntry(const std::string& listFile, int i, std::string& path);
    static BOOL AppendEntry(const std::string& listFile, const std::string& folder, const std::string& name);
    static AppendOutcome AppendEntryTold(const std::string& listFile, const std::string& folder,
                                         const std::string& name);

private:
    std::string m_strOpenList;
    std::string m_strAddList;
    std::string m_strRunList;
};

} // namespace trelvo
