#pragma once
// The column chooser ("Grid Options", dialog 142): one row per run-grid
// column with a tick for the columns to show, "Select all" and "Deselect
// all", OK (enabled while at least one column is ticked) and Cancel. It works
// on the run grid's column records directly.
#include <memory>
#include <vector>

#include "download/ui/InfoColGrid.h"
#include "download/ui/QirGridCtrl.h"
#include "download/ui/RunGridShared.h"
#include "download/ui/XButton_Zkt.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace scarvon {

constexpr UINT IDD_DLG_GRID_COL_MANAGER = 142;
constexpr int IDC_GCM_SELECT_ALL = 1000;
constexpr int IDC_GCM_DESELECT_ALL = 1003;
constexpr int IDC_GCM_GRID = 1026;

// The chooser's grid: N, Sel., Col. Number, Column; always in column order.
class CGridColManager : public CQirGridCtrl {
public:
    void SetRecordMap(XMapInfoColGrid* records) { m_pRecords = records; }
    void SetupColumns();
    void SetSortColumn(int column);
    void SortRecords();
    void FillRows();
    void SetRowFromRecord(int row, CInfoColGrid& record);
    void OnSelChanged(int row, int column);
    void OnHeaderClick(int row, int column);
    CInfoColGrid* RecordOfRow(int row) const;

private:
    XMapInfoColGrid* m_pRecords = nullptr;
    std::vector<std::pair<GridSortKey, CInfoColGrid*>> m_sortList;
    int m_nSortColumn = 2;
    std::array<tagGRID_COLUMN, 4> m_descriptors{};
};

class CDlg_GridColManager : public CDialog {
public:
    explicit CDlg_GridColManager(CWnd* parent = nullptr);
    void SetRecordMap(XMapInfoColGrid* records) { m_pRecords = records; }
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void Layout();
    CGridColManager& Grid() { return m_grid; }

private:
    void SetAllVisible(BOOL visible);
    bool AnyVisible() const;
    CFont m_font;
    BOOL m_bFirstLayout = FALSE;
    BOOL m_bInitialized = FALSE;
    XMapInfoColGrid* m_pRecords = nullptr;
    CGridColManager m_grid;
    XButton_Zkt m_btnOk, m_btnCancel, m_btnSelectAll, m_btnDeselectAll;
};

} // namespace scarvon
