#pragma once
// The run-file naming rule: an ordered list of up to ten name items (track,
// driver, year, month, day, logger type), the composer that holds it and
// builds a preview pattern, the name of one run built from the list, the free
// target path for a run, and the list and run-file folder in the settings.
#include <array>
#include <string>

#include "download/logger/InfoRun.h"

namespace scarvon {

constexpr int kNameItemTrack = 1;
constexpr int kNameItemDriver = 2;
constexpr int kNameItemYear = 3;
constexpr int kNameItemMonth = 4;
constexpr int kNameItemDay = 5;
constexpr int kNameItemLoggerType = 6;
constexpr int kMaxNameItems = 10;

class ZozNameComposer {
public:
    ZozNameComposer(); // no items; the item labels loaded
    // Position of the new item, or the count when nothing was added.
    int AddItem(int code);
    bool RemoveAt(int position);
    bool MoveUp(int position);
    bool MoveDown(int position);
    void Clear();
    bool IsEmpty() const { return m_items[0] == 0; }
    void Assign(const ZozNameComposer& other) { *this = other; }
    void BuildPreview();
    void LoadItemLabels();

    int GetCount() const { return m_count; }
    int GetItem(int position) const {
        return position >= 0 && position < kMaxNameItems ? m_items[static_cast<std::size_t>(position)] : 0;
    }
    const std::string& GetPreview() const { return m_strPreview; }
    // The label of an item code (codes 0 to 6; empty for any other).
    std::string Label(int code) const;

    std::string m_strSeparator;
    std::string m_strNumberSeparator;
    std::string m_strLabelPrefix;
    std::string m_strLabelSuffix;

private:
    int m_count = 0;
    std::array<int, kMaxNameItems> m_items{};
    std::array<std::string, 7> m_labels;
    std::string m_strPreview;
};

// A run's name (no extension) by the composer's list.
std::string BuildRunName(const ZozNameComposer& composer, const CInfoRun& run);

// The title a run's file gets, as the run list shows it: its name made a
// plain file name ("file_001" when empty), otherwise whole.
std::string ComposeRunTitle(const ZozNameComposer& composer, const CInfoRun& run);

// The free target of a run in folder: its title (ComposeRunTitle), ".zoz",
// numbered on while taken (FirstFreeNumberedTitle). The folder is created (one
// level) when missing; false, after its message, when it cannot be, or when
// the name does not fit the run file's name field or is taken and its
// numbered form would not (RunFileNameRefusal).
struct ZozTarget {
    std::string drive;  // always empty here
    std::string folder; // with its trailing "/"
    std::string title;
    std::string extension; // ".zoz"
    std::string Path() const { return drive + folder + title + extension; }
};
bool BuildTarget(const ZozNameComposer& composer, const std::string& runFolder, const CInfoRun& run,
                 ZozTarget& out);

// The naming settings of the settings file "QIR_scaricocentraline.ini" in programFolder.
void ReadNamingSettings(const std::string& programFolder, ZozNameComposer& composer, std::string& runFolder);
void WriteNamingSettings(const std::string& programFolder, const ZozNameComposer& composer,
                         const std::string& runFolder);

} // namespace scarvon
