/*
 * Keeps an ordered list of name-item codes and turns it into a label pattern for display, a run's
 * file name, and a free target path under the run folder. AddItem, RemoveAt, MoveUp and MoveDown
 * keep the used codes packed at the front, with a 0 in the slot after the last one whenever there
 * is room. BuildPreview and BuildRunName both read that list, so editing it changes the next
 * preview and name alike. ReadNamingSettings and WriteNamingSettings carry the list and the folder
 * to and from the settings file, with a 0 ending the stored list.
 */
#include "download/ui/ZozNameComposer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunFileNames.h"
#include "download/ui/DialogLook.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace scarvon {

namespace {

// Year, month and day codes; two of them in a row are joined by the number separator rather than
// the plain one.
bool IsNumberItem(int code) {
    return code == kNameItemYear || code == kNameItemMonth || code == kNameItemDay;
}

bool IsNameItem(int code) {
    return code >= kNameItemTrack && code <= kNameItemLoggerType;
}

// Track, driver, day, month, year, logger type: used when the settings hold no list.
constexpr int kDefaultItems[] = {1, 2, 5, 4, 3, 6};

} // namespace

ZozNameComposer::ZozNameComposer()
    : m_strSeparator(" "), m_strNumberSeparator("-"), m_strLabelPrefix("<"), m_strLabelSuffix(">") {
    LoadItemLabels();
}

void ZozNameComposer::LoadItemLabels() {
    CGestioneLingue* lang = GetLanguageManager(kDownloadLanguageDb);
    // Seven labels, indexed by code 0 to 6, so Label can index them directly.
    for (int i = 0; i < 7; ++i)
        m_labels[static_cast<std::size_t>(i)] = lang->GetTextById("", "ITEM_NAME_ZOZ", i);
}

std::string ZozNameComposer::Label(int code) const {
    return code >= 0 && code <= 6 ? m_labels[static_cast<std::size_t>(code)] : std::string();
}

int ZozNameComposer::AddItem(int code) {
    // A full list is left unchanged, and the caller gets the count back rather than a position.
    if (m_count >= kMaxNameItems) return m_count;
    m_items[static_cast<std::size_t>(m_count)] = code;
    // A 0 only marks the end: it is written but not counted, so the next AddItem overwrites it.
    if (code == 0) return m_count;
    ++m_count;
    // Keeps the end marker right after the last item unless all ten slots are used.
    if (m_count < kMaxNameItems) m_items[static_cast<std::size_t>(m_count)] = 0;
    return m_count - 1;
}

bool ZozNameComposer::RemoveAt(int p) {
    if (p < 0 || p >= kMaxNameItems || m_items[static_cast<std::size_t>(p)] == 0) return false;
    // Shifts the later items down one slot so the list stays packed; the freed last slot becomes
    // 0.
    for (int i = p; i < kMaxNameItems - 1; ++i)
        m_items[static_cast<std::size_t>(i)] = m_items[static_cast<std::size_t>(i + 1)];
    m_items[kMaxNameItems - 1] = 0;
    --m_count;
    return true;
}

bool ZozNameComposer::MoveUp(int p) {
    if (p < 1 || p > 9 || m_items[static_cast<std::size_t>(p)] == 0) return false;
    std::swap(m_items[static_cast<std::size_t>(p)], m_items[static_cast<std::size_t>(p - 1)]);
    return true;
}

bool ZozNameComposer::MoveDown(int p) {
    // Only moves an item that has a used slot after it, so the end marker is never swapped up into
    // the list.
    if (p < 0 || p > 8 || m_items[static_cast<std::size_t>(p + 1)] == 0) return false;
    std::swap(m_items[static_cast<std::size_t>(p)], m_items[static_cast<std::size_t>(p + 1)]);
    return true;
}

void ZozNameComposer::Clear() {
    m_items.fill(0);
    m_count = 0;
}

void ZozNameComposer::BuildPreview() {
    std::string out;
    int prev = 0;
    // Stops at the first 0. With labels T, D and M for items {1, 5, 4}, this gives "<T>
    // <D>-<M>.zoz".
    for (int i = 0; i < kMaxNameItems && m_items[static_cast<std::size_t>(i)] != 0; ++i) {
        int code = m_items[static_cast<std::size_t>(i)];
        if (!IsNameItem(code)) continue; // kept in the list, not part of a name
        if (prev != 0)
            out += (IsNumberItem(prev) && IsNumberItem(code)) ? m_strNumberSeparator : m_strSeparator;
        out += m_strLabelPrefix + Label(code) + m_strLabelSuffix;
        prev = code;
    }
    m_strPreview = out + ".zoz";
}

std::string BuildRunName(const ZozNameComposer& composer, const CInfoRun& run) {
    std::string out;
    bool appended = false, lastNumber = false;
    // Empty slots read as 0 and match neither branch. Numbers are written without padding: items
    // {1, 5, 4} with track "A", day 7 and month 3 give "A 7-3".
    for (int i = 0; i < kMaxNameItems; ++i) {
        int code = composer.GetItem(i);
        if (code == kNameItemTrack || code == kNameItemDriver || code == kNameItemLoggerType) {
            if (appended) out += composer.m_strSeparator;
            if (code == kNameItemTrack)
                out += run.m_track;
            else if (code == kNameItemDriver)
                out += run.m_driver;
            else
                out += GetLanguageManager(kDownloadLanguageDb)
                           ->GetTextById("logger", "NOMI_LOGGER", run.m_loggerModel);
            lastNumber = false;
            appended = true;
        } else if (IsNumberItem(code)) {
            if (lastNumber)
                out += composer.m_strNumberSeparator;
            else if (appended)
                out += composer.m_strSeparator;
            // Any date code other than year or month is the day.
            int v = code == kNameItemYear ? run.m_year : code == kNameItemMonth ? run.m_month : run.m_day;
            out += std::to_string(v);
            lastNumber = true;
            appended = true;
        }
    }
    return out;
}

std::string ComposeRunTitle(const ZozNameComposer& composer, const CInfoRun& run) {
    const std::string name = BuildRunName(composer, run);
    // Names come from the logger's texts: they stay plain file names inside
    // the chosen folder, and otherwise whole, as composed.
    return name.empty() ? std::string("file_001") : SanitizeRunFileTitle(name);
}

bool BuildTarget(const ZozNameComposer& composer, const std::string& runFolder, const CInfoRun& run,
                 ZozTarget& out) {
    const std::string name = ComposeRunTitle(composer, run);
    // The folder in the one form rows and save markers record; one too long
    // to be used whole is refused, never cut.
    std::string folder = NormalFolder(runFolder.empty() ? AppFolder() + "DATA/" : runFolder);
    // The length check comes before anything is created, so a refused folder is never made.
    if (const std::string tooLong = FolderTooLongText(folder); !tooLong.empty()) {
        AfxMessageBox(tooLong, MB_ICONWARNING);
        return false;
    }
    std::string path = folder + name + ".zoz";
    ZozTarget t;
    SplitPath(path, t.drive, t.folder, t.title, t.extension);
    // Set after splitting so the extension is ".zoz" whatever the composed title holds.
    t.extension = ".zoz";
    if (!CreateTargetFolder(t.drive + t.folder)) {
        AfxMessageBox("Please check the path of file,\nsystem cannot create specified path.", MB_OK);
        return false;
    }
    // The one rule of every way to name a test: a name too long for its
    // field, or taken with a numbered form that would be, is refused.
    if (const std::string refused = RunFileNameRefusal(t.drive + t.folder, t.title); !refused.empty()) {
        AfxMessageBox(refused, MB_ICONWARNING);
        return false;
    }
    t.title = FirstFreeNumberedTitle(t.drive + t.folder, t.title);
    // out is written only here, so it is left as it was after any refusal.
    out = t;
    return true;
}

void ReadNamingSettings(const std::string& programFolder, ZozNameComposer& composer, std::string& runFolder) {
    const std::string file = AddTrailingBackslash(programFolder) + g_strIniFileName;
    composer.Clear();
    for (int i = 0; i < kMaxNameItems; ++i) {
        char key[16];
        // Keys are "item0" to "item9" in the "ZOZ_Name_Items" section.
        std::snprintf(key, sizeof key, "%s%d", "item", i);
        std::string text = GetPrivateProfileString("ZOZ_Name_Items", key, "", file);
        unsigned long code = 0;
        // Text that does not start with a digit parses as 0 and ends the list just as a missing
        // key does.
        if (!text.empty()) code = std::strtoul(text.c_str(), nullptr, 10);
        // An unsigned 32-bit code, as the settings file holds it.
        code = std::min<unsigned long>(code, 0xFFFFFFFFul);
        if (code == 0) break;
        // Every code is kept, so that writing the list back keeps the user's
        // setting; a code that names no item adds nothing to a name.
        composer.AddItem(static_cast<int>(static_cast<std::uint32_t>(code)));
    }
    if (composer.IsEmpty()) {
        composer.Clear();
        for (int code : kDefaultItems)
            composer.AddItem(code);
        // Writes the end marker after the defaults.
        composer.AddItem(0);
    }
    runFolder = GetPrivateProfileString("ZOZ_Path_Folder", "path", "", file);
    // The folder falls back to the program's "DATA/" subfolder, the same default BuildTarget uses
    // for an empty folder.
    if (runFolder.empty()) runFolder = AddTrailingBackslash(programFolder) + "DATA/";
}

void WriteNamingSettings(const std::string& programFolder, const ZozNameComposer& composer,
                         const std::string& runFolder) {
    const std::string file = AddTrailingBackslash(programFolder) + g_strIniFileName;
    for (int i = 0; i < kMaxNameItems; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%s%d", "item", i);
        int code = composer.GetItem(i);
        WritePrivateProfileString("ZOZ_Name_Items", key, std::to_string(code), file);
        // The 0 that ends a shorter list is written too, so a later read stops there. A full list
        // writes ten keys and no 0.
        if (code == 0) break;
    }
    WritePrivateProfileString("ZOZ_Path_Folder", "path", runFolder, file);
}

} // namespace scarvon
