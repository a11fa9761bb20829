#pragma once
// The run list's grid: one row per run record, 17 columns (some hidden at
// first), a tick column, sorting by any column, a "Remove column" button under
// a header cell and the column chooser behind the "..." button. Which columns
// are visible is kept in "GIRF.ini" between sessions.
#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "download/logger/InfoRun.h"
#include "download/logger/XMapInfoRun.h"
#include "download/ui/InfoColGrid.h"
#include "download/ui/QirGridCtrl.h"

class CComboBox;

namespace scarvon {

constexpr int kRunGridColumns = 17;
constexpr int kRunGridDateColumn = 4;
// Row colours shared by the run grid and the column chooser: normal ticked,
// normal unticked, selected ticked, selected unticked.
constexpr std::array<COLORREF, 4> kRunGridColours{RGB(207, 207, 255), RGB(255, 255, 255), RGB(255, 255, 0),
                                                  RGB(255, 200, 90)};

// A sort key: a number or a text.
using GridSortKey = std::variant<std::int64_t, std::string>;
// Sorts (key, item) pairs stably: equal keys keep their order.
template <class T> void StableSortPairs(std::vector<std::pair<GridSortKey, T>>& list, bool ascending) {
    std::stable_sort(list.begin(), list.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
}

class CGridInfoRun : public CQirGridCtrl {
public:
    CGridInfoRun();
    ~CGridInfoRun() override; // saves the column settings

    void SetRecordMap(XMapInfoRun* runs) { m_pRuns = runs; }
    void SetupColumns();
    void SetSortColumn(int column);
    int GetSortColumn() const { return m_nSortColumn; }
    void FillSortCombo(CComboBox& combo, int column);
    void SortRecords();
    void FillRows();
    void SetRowFromRecord(int row, CInfoRun& run);
    void OnSelChanged(int row, int column);
    void OnHeaderClick(int row, int column);
    void OnHeaderRightClick(int row, int column);
    void OnColumnButton() override;
    void ApplyColumnVisibility();
    void CaptureColumnVisibility();
    void LoadColumnSettings();
    void SaveColumnSettings();

    XMapInfoColGrid& ColumnRecords() { return m_columns; }
    const tagGRID_COLUMN& Descriptor(int column) const {
        return m_descriptors[static_cast<std::size_t>(column)];
    }
    // The run shown in a row (by its row data), or null.
    CInfoRun* RunOfRow(int row) const;
    // The settings file: the program folder's "GIRF.ini" unless set.
    void SetSettingsPath(const std::string& path) { m_strSettings = path; }
    std::string SettingsPath() const;

    // The sort column and direction the program remembers across run grids.
    static int LastSortColumn();
    static bool LastSortAscending();
    static void ForgetLastSort();

private:
    XMapInfoRun* m_pRuns = nullptr;
    std::vector<std::pair<GridSortKey, CInfoRun*>> m_sortList;
    int m_nSortColumn = kRunGridDateColumn;
    std::array<tagGRID_COLUMN, kRunGridColumns> m_descriptors{};
    XMapInfoColGrid m_columns;
    std::vector<std::unique_ptr<CInfoColGrid>> m_ownedColumns;
    std::string m_strSettings;
};

// "Today", "Yesterday" or the date as the run grid shows it, for a local
// midnight date, seen at the moment now.
std::string RunDateText(std::int64_t date, std::int64_t now);

} // namespace scarvon
