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
#include "download/ui/RunGridShared.h"

class CComboBox;

namespace scarvon {

constexpr int kRunGridColumns = 17;
constexpr int kRunGridDateColumn = 4;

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
