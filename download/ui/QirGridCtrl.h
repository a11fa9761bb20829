#pragma once
// The download program's grid: a cell kind per column applied to every data
// row, column widths held as weights and fitted to the window, four
// background colours per column chosen by (row selected, row unchecked), a
// selected cell of its own, an int of data per row, a per-column editable
// flag, a "..." button in the top-right corner and a floating "Remove column"
// button under a header cell. The run grid and the column chooser's grid
// derive from it.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "download/ui/XButton_Zkt.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/GridCtrl.h"

namespace scarvon {

// Cell kinds of a column.
constexpr int GRIDCELL_DEFAULT = 0;
constexpr int GRIDCELL_TEXT = 1;
constexpr int GRIDCELL_COMBO = 2;
constexpr int GRIDCELL_READONLY = 3;
constexpr int GRIDCELL_CHECK = 4;

// A check-box cell whose editing opens no editor: the check changes only
// through the grid's rules (SetCellCheck).
class CQirGridCellCheck : public CGridCellCheck {
public:
    DECLARE_DYNCREATE(CQirGridCellCheck)
    GridEditor GetEditorKind() const override { return GridEditor::None; }
};

// A text cell the user cannot change.
class CQirGridCellNoEdit : public CGridCell {
public:
    DECLARE_DYNCREATE(CQirGridCellNoEdit)
    GridEditor GetEditorKind() const override { return GridEditor::None; }
};

// A drop-down cell whose list shows m_nLines lines (at least 4).
class CQirGridCellCombo : public CGridCellCombo {
public:
    DECLARE_DYNCREATE(CQirGridCellCombo)
    int GetDropDownLines() const override { return m_nLines < 4 ? 4 : m_nLines; }
    int m_nLines = 4;
};

// One column as a derived grid describes it.
struct tagGRID_COLUMN {
    std::string title = "Title";
    int weight = 100; // also the initial pixel width; 0 hides the column
    int kind = GRIDCELL_DEFAULT;
    std::array<COLORREF, 4> colours{RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                    RGB(255, 255, 255)};
    BOOL editable = TRUE;
};

// Child ids of the grid's two buttons.
constexpr UINT kGridColumnButtonId = 1;
constexpr UINT kGridRemoveButtonId = 2;

class CQirGridCtrl : public CGridCtrl {
public:
    CQirGridCtrl();
    ~CQirGridCtrl() override;

    void SetColumns(int count, const tagGRID_COLUMN* columns);
    void SetColumnKind(int column, int kind);
    int GetColumnKind(int column) const;
    void SetCellKind(int row, int column, int kind);
    void SetColumnWeight(int column, int weight);
    int GetColumnWeight(int column) const;
    int GetWeightTotal() const { return m_nWeightTotal; }
    void FitColumnsToWidth(BOOL keepFixedColumns);
    void SetRowData(int row, int value);
    int GetRowData(int row) const;
    BOOL IsColumnEditable(int column) const;
    void SetRowColour(int row, int colourIndex);
    void ShowRowUnselected(int row, BOOL unchecked);
    void ShowRowSelected(int row, BOOL unchecked);
    // Colours a row by its tick and by whether it is the selected row.
    void ColourRow(int row, BOOL ticked, BOOL selected);
    // The selection of a tick grid moved to (row, column). A click on the
    // selected row's tick column (1) flips its tick; elsewhere the selection
    // moves. tickOf gives a row's tick (-1: no record), flipTick flips it and
    // gives the new one.
    void MoveTickSelection(int row, int column, const std::function<int(int row)>& tickOf,
                           const std::function<BOOL(int row)>& flipTick);
    void SetSelectedCell(int row, int column);
    void GetSelectedCell(int& row, int& column) const {
        row = m_nSelRow;
        column = m_nSelCol;
    }
    void SetCellText(int row, int column, const std::string& text);
    void SetCellCheck(int row, int column, BOOL check);
    BOOL GetCellCheck(int row, int column) const;
    void SetRowCountTyped(int count);
    void AppendRow();
    void EnableColumnButton(BOOL enable) { m_bColumnButton = enable; }
    void PlaceColumnButton();
    void RefreshGrid();
    void OnRemoveColumn();

    virtual int ShowRemoveColumnButton(int row, int column, const std::string& text);
    virtual void OnColumnButton() {}

    // The two buttons, for the dialogs' tests.
    CButton* ColumnButton() { return m_pColumnButton.get(); }
    XButton_Zkt* RemoveButton() { return m_pRemoveButton.get(); }
    int GetPendingColumn() const { return m_nPendingColumn; }

    void OnSize(UINT type, int cx, int cy) override;

protected:
    void OnGridCreated() override;
    void OnColumnResized(int column) override;

private:
    std::map<int, int> m_columnKinds;
    std::map<int, int> m_columnWeights;
    int m_nWeightTotal = 0;
    float m_fitScale = 0; // width per weight of the last fit (0: not fitted yet)
    std::map<int, int> m_rowData;
    int m_nSelRow = 0;
    int m_nSelCol = 0;
    std::map<int, BOOL> m_columnEditable;
    std::map<int, std::array<COLORREF, 4>> m_columnColours;
    CFont m_columnButtonFont; // before the button, which uses it
    std::unique_ptr<CButton> m_pColumnButton;
    BOOL m_bColumnButton = FALSE;
    std::unique_ptr<XButton_Zkt> m_pRemoveButton;
    int m_nPendingColumn = -1;
};

} // namespace scarvon
