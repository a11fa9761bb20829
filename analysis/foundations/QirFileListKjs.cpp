#include "analysis/foundations/QirFileListKjs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Values are read wider than the limit so that an over-long one is seen as such.
constexpr DWORD kProbeBuffer = 1024;

std::string EntryKey(const char* stem, int i) {
    return platform::Format("%s_%04d", stem, i);
}

// The entry number of a key "PATH_0012" / "NAME_0012", or 0.
int EntryIndexOfKey(const std::string& key) {
    for (const char* stem : {CTrelvoGlobals::kListPathStem, CTrelvoGlobals::kListNameStem}) {
        const std::string prefix = std::string(stem) + "_";
        if (!platform::StartsWithNoCase(key, prefix)) continue;
        const std::string digits = key.substr(prefix.size());
        if (digits.empty() || digits.size() > 9) return 0;
        for (char c : digits)
            if (c < '0' || c > '9') return 0;
        return std::atoi(digits.c_str());
    }
    return 0;
}

// A value read as GetPrivateProfileInt reads it: an optional sign, then
// digits up to the first other character, wrapping at 32 bits; empty is 0.
std::uint32_t ProfileNumberOf(const std::string& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    std::uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(value[i] - '0');
    return negative ? 0u - n : n;
}

} // namespace

void CQirFileListKjs::BuildPaths() {
    const std::string folder = platform::GetProgramFolder();
    m_strOpenList = platform::JoinPath(folder, kOpenListFile);
    m_strAddList = platform::JoinPath(folder, kAddListFile);
    m_strRunList = platform::JoinPath(platform::JoinPath(folder, "DATA"), CTrelvoGlobals::kRunListFile);
}

int CQirFileListKjs::ReadCount(const std::string& listFile) {
    const int count = static_cast<int>(
        GetPrivateProfileInt(CTrelvoGlobals::kListSection, CTrelvoGlobals::kListCountKey, 0, listFile));
    if (count <= 0) return 0;
    // Entries past the highest one written read as empty anyway; holding the
    // count there keeps a damaged NFILES from making the readers walk billions
    // of missing entries.
    int highest = 0;
    for (const std::string& key : platform::ProfileKeyNames(listFile, CTrelvoGlobals::kListSection)) {
        const int index = EntryIndexOfKey(key);
        if (index > highest) highest = index;
    }
    return count < highest ? count : highest;
}

std::vector<int> CQirFileListKjs::ReadEntryNumbers(const std::string& listFile) {
    const int count = ReadCount(listFile);
    std::vector<int> numbers;
    for (const std::string& key : platform::ProfileKeyNames(listFile, CTrelvoGlobals::kListSection)) {
        const int index = EntryIndexOfKey(key);
        if (index >= 1 && index <= count) numbers.push_back(index);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

BOOL CQirFileListKjs::ReadEntry(const std::string& listFile, int i, std::string& path) {
    path.clear();
    if (i < 1) return FALSE;
    // Read as texts: a value quoted to keep blanks or quotes at its ends comes
    // back as written; an unquoted one, as outside software writes it, reads
    // as a plain read gives it.
    const std::string folder = platform::ReadProfileText(
        CTrelvoGlobals::kListSection, EntryKey(CTrelvoGlobals::kListPathStem, i), "", listFile, kProbeBuffer);
    const std::string name = platform::ReadProfileText(
        CTrelvoGlobals::kListSection, EntryKey(CTrelvoGlobals::kListNameStem, i), "", listFile, kProbeBuffer);
    // A value that does not fit is refused whole: cutting it would name another file.
    if (folder.size() > kMaxValueLength || name.size() > kMaxValueLength) return FALSE;
    path = folder + name;
    return path.empty() ? FALSE : TRUE;
}

CQirFileListKjs::AppendOutcome CQirFileListKjs::AppendEntryTold(const std::string& listFile,
                                                                const std::string& folder,
                                                                const std::string& name) {
    if (folder.size() > kMaxValueLength || name.size() > kMaxValueLength) return AppendOutcome::ValueRefused;
    // A line break would not come back as written (nor a NUL at all): such a name is refused.
    for (const std::string* value : {&folder, &name})
        if (value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return AppendOutcome::ValueRefused;
    // The count is read and the count and the entry written in one change of
    // the list under its change lock, so that another appender's entry is
    // never written over; folder and name as texts, quoted where blanks or
    // quotes at their ends would be lost.
    bool full = false;
    const std::string section = CTrelvoGlobals::kListSection;
    const BOOL written = platform::WriteProfileChangesFrom(
        listFile, [&](const platform::ProfileValues& values, std::vector<platform::ProfileChange>& changes) {
            std::string text;
            const long long count = values.Value(section, CTrelvoGlobals::kListCountKey, text)
                                        ? static_cast<int>(ProfileNumberOf(text))
                                        : 0;
            // A damaged count, or one whose next entry number the readers
            // would not take: no entry is added.
            full = count < 0 || count >= kMaxEntryNumber;
            if (full) return false;
            const int n = static_cast<int>(count + 1);
            using Kind = platform::ProfileChange::Kind;
            changes = {{Kind::Value, section, CTrelvoGlobals::kListCountKey, platform::Format("%d", n)},
                       {Kind::Text, section, EntryKey(CTrelvoGlobals::kListPathStem, n), folder},
                       {Kind::Text, section, EntryKey(CTrelvoGlobals::kListNameStem, n), name}};
            return true;
        });
    if (written) return AppendOutcome::Appended;
    return full ? AppendOutcome::ListFull : AppendOutcome::NotWritten;
}

BOOL CQirFileListKjs::AppendEntry(const std::string& listFile, const std::string& folder,
                                  const std::string& name) {
    return AppendEntryTold(listFile, folder, name) == AppendOutcome::Appended ? TRUE : FALSE;
}

int CQirFileListKjs::GetOpenListCount() {
    BuildPaths();
    return ReadCount(m_strOpenList);
}
int CQirFileListKjs::GetAddListCount() {
    BuildPaths();
    return ReadCount(m_strAddList);
}
int CQirFileListKjs::GetRunListCount() {
    BuildPaths();
    return ReadCount(m_strRunList);
}

std::vector<int> CQirFileListKjs::GetOpenListEntryNumbers() {
    BuildPaths();
    return ReadEntryNumbers(m_strOpenList);
}
std::vector<int> CQirFileListKjs::GetAddListEntryNumbers() {
    BuildPaths();
    return ReadEntryNumbers(m_strAddList);
}

BOOL CQirFileListKjs::GetOpenListEntry(int i, std::string& path) {
    BuildPaths();
    return ReadEntry(m_strOpenList, i, path);
}
BOOL CQirFileListKjs::GetAddListEntry(int i, std::string& path) {
    BuildPaths();
    return ReadEntry(m_strAddList, i, path);
}
BOOL CQirFileListKjs::GetRunListEntry(int i, std::string& path) {
    BuildPaths();
    return ReadEntry(m_strRunList, i, path);
}

void CQirFileListKjs::DeleteOpenList() {
    // Works on the paths as they are: empty before the first BuildPaths.
    if (!m_strOpenList.empty()) platform::DeleteFile(m_strOpenList);
}
void CQirFileListKjs::DeleteAddList() {
    BuildPaths();
    platform::DeleteFile(m_strAddList);
}
void CQirFileListKjs::DeleteRunList() {
    BuildPaths();
    platform::DeleteFile(m_strRunList);
}

BOOL CQirFileListKjs::AppendOpenListEntry(const std::string& folder, const std::string& name) {
    BuildPaths();
    return AppendEntry(m_strOpenList, folder, name);
}

BOOL CQirFileListKjs::AppendRunListEntry(const std::string& folder, const std::string& name) {
    BuildPaths();
    if (name.size() > kMaxValueLength) return FALSE;
    const std::string target = platform::JoinPath(folder, CTrelvoGlobals::kRunListFile);
    // The list in DATA itself is the working copy: append in place, or the
    // final clean-up would delete it.
    if (platform::NormalizeSeparators(target) == platform::NormalizeSeparators(m_strRunList))
        return AppendEntry(m_strRunList, "", name);
    // Work on a copy at the run-list path; a missing target starts a new list.
    platform::DeleteFile(m_strRunList);
    if (platform::PathIsFile(target) && !platform::CopyFile(target, m_strRunList, false)) return FALSE;
    BOOL ok = AppendEntry(m_strRunList, "", name);
    if (ok) ok = platform::CopyFile(m_strRunList, target, false) ? TRUE : FALSE;
    platform::DeleteFile(m_strRunList);
    return ok;
}

} // namespace trelvo
