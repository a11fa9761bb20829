#pragma once
// CGridCtrl: a grid of cells over Qt's table view, in the shape of the grid
// kit the download program's grids are written for. Row and column indices
// include the fixed (header) rows and columns: row 0 is the first fixed row.
// Every cell is an object of a cell class chosen per cell by run-time class
// (CGridCell, CGridCellCheck, CGridCellCombo or a class derived from them);
// the cell decides whether starting to edit it opens an in-place editor.
//
// The grid tells its parent window what the user did through WM_NOTIFY
// (wParam = the grid's control id, lParam = a pointer to NM_GRIDVIEW): a
// left click on a data cell sends GVN_SELCHANGED and then NM_CLICK, a left
// click on a fixed cell NM_CLICK only, a right click NM_RCLICK. Changes made
// by the program send nothing.
//
// With column resizing on (SetColumnResize), the user widens or narrows a
// column by dragging its right border in a fixed row; the press on the
// border sends no click, and the new width is told to the grid itself
// (OnColumnResized). A hidden (zero-width) column cannot be dragged open.
// The kit offers no drag and drop and no whole-row or whole-column selection
// by clicking fixed cells.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Wnd.h"

class CGridCtrl;

// Notification codes of the grid (the code field of NM_GRIDVIEW): NM_CLICK,
// NM_RCLICK (platform/ui/windows/Input.h) and the selection change.
constexpr int GVN_SELCHANGED = -101;

// What WM_NOTIFY's lParam points at.
struct NM_GRIDVIEW {
    CWnd* hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
    int iRow = -1;
    int iColumn = -1;
};

// "No colour set": the cell shows the grid's default background.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

struct CCellID {
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
};

struct CCellRange {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool InRange(int row, int col) const {
        return IsValid() && row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
};

// The editor a cell opens when editing starts.
enum class GridEditor { None, Text, List };

// A text cell (the kit's default cell class).
class CGridCell : public CObject {
public:
    DECLARE_DYNCREATE(CGridCell)
    // Starts editing: marks the cell as being edited; TRUE on success. The
    // grid then opens the editor of GetEditorKind.
    virtual BOOL Edit(int row, int col);
    virtual void EndEdit() { m_bEditing = FALSE; }
    virtual GridEditor GetEditorKind() const { return GridEditor::Text; }
    BOOL IsEditing() const { return m_bEditing; }

    std::string m_strText;
    COLORREF m_crBkClr = CLR_DEFAULT;

protected:
    BOOL m_bEditing = FALSE;
};

// A cell with a check box beside its text.
class CGridCellCheck : public CGridCell {
public:
    DECLARE_DYNCREATE(CGridCellCheck)
    BOOL SetCheck(BOOL check = TRUE); // the previous state
    BOOL GetCheck() const { return m_bChecked; }

private:
    BOOL m_bChecked = FALSE;
};

// A cell edited by choosing from a list of options.
class CGridCellCombo : public CGridCell {
public:
    DECLARE_DYNCREATE(CGridCellCombo)
    GridEditor GetEditorKind() const override { return GridEditor::List; }
    void SetOptions(const std::vector<std::string>& options) { m_options = options; }
    const std::vector<std::string>& GetOptions() const { return m_options; }
    // Lines the in-place list shows at once.
    virtual int GetDropDownLines() const { return 8; }

private:
    std::vector<std::string> m_options;
};

class CGridCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CGridCtrl)
    CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CGridCtrl() override;

    // A grid window of its own, child of parent.
    BOOL Create(const CRect& rect, CWnd* parent, UINT id);
    // Takes over a table control of a dialog template (QTableWidget).
    BOOL SubclassGrid(UINT id, CWnd* parent);

    // --- Size.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int cols);
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int cols);
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFixedRowCount() const;
    int GetFixedColumnCount() const;
    BOOL IsValid(int row, int col) const;

    // --- Cells.
    // Replaces the cell by a new object of the class (text, colour and check
    // kept); FALSE for a cell outside the grid or a class that is no cell.
    BOOL SetCellType(int row, int col, const CRuntimeClass* cls);
    // Cells made by SetRowCount / SetColumnCount later are of this class.
    void SetDefaultCellType(const CRuntimeClass* cls) { m_pDefaultCell = cls; }
    CGridCell* GetCell(int row, int col) const;
    BOOL SetItemText(int row, int col, std::string_view text);
    std::string GetItemText(int row, int col) const;
    BOOL SetItemBkColour(int row, int col, COLORREF colour);
    COLORREF GetItemBkColour(int row, int col) const; // CLR_DEFAULT when none set
    // Redraws one cell from its object (text, colour, check state).
    BOOL RedrawCell(int row, int col);
    // The cell's rectangle in the grid's client coordinates; FALSE when hidden or outside.
    BOOL GetCellRect(int row, int col, CRect* rect) const;

    // --- Columns.
    BOOL SetColumnWidth(int col, int width); // 0 hides the column
    int GetColumnWidth(int col) const;
    // The column width that shows the cell's text whole (in the cell's font,
    // with its margins and check box as the grid draws them); 0 for no cell.
    int GetItemTextWidth(int row, int col) const;
    BOOL SetRowHeight(int row, int height);
    // Width of the area the columns share (the window less its frame and scroll bar).
    int GetGridClientWidth() const;
    // Whether the user may resize columns with the mouse (off by default).
    void SetColumnResize(BOOL allow) { m_bColumnResize = allow; }
    BOOL GetColumnResize() const { return m_bColumnResize; }
    // The column whose right border lies within a few pixels of x (client
    // coordinates) in a fixed row; -1 when none or resizing is off.
    int ColumnBorderAt(int x, int y) const;

    // --- Focus and selection.
    void SetFocusCell(int row, int col);
    CCellID GetFocusCell() const { return m_focus; }
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE);
    CCellRange GetSelectedCellRange() const { return m_selection; }
    BOOL IsCellSelected(int row, int col) const { return m_selection.InRange(row, col); }

    // --- Editing.
    void SetEditable(BOOL editable = TRUE) { m_bEditable = editable; }
    BOOL IsEditable() const { return m_bEditable; }
    // Starts editing a data cell as a double click would: TRUE when an
    // in-place editor opened (the grid and the cell allow it).
    BOOL BeginEditCell(int row, int col);
    // Edits a cell as a user would: opens its editor, enters the text (a
    // list editor picks the option), confirms. FALSE when no editor opened.
    BOOL UserEdit(int row, int col, std::string_view text);
    // The lines the open list editor shows at once; 0 without one.
    int OpenListEditorLines() const;

    // --- Drawing.
    void Refresh(); // repaints the grid when drawing is allowed
    void SetRedraw(BOOL allow);

    // --- The user's clicks, as the mouse gives them (tests and scripted dialogs).
    void UserClick(int row, int col);
    void UserRightClick(int row, int col);
    // Drags a column's right border to a new width as the mouse does
    // (nothing when resizing is off or the column is hidden).
    BOOL UserResizeColumn(int col, int width);

    // Sends a notification to the parent.
    void SendNotify(int code, int row, int col);

protected:
    // A hook for derived grids once a window exists.
    virtual void OnGridCreated() {}
    // The user has dragged the column to its new width (GetColumnWidth).
    virtual void OnColumnResized(int /*col*/) {}

private:
    struct Impl;
    friend struct GridCtrlAccess;
    void Setup();
    void SyncCell(int row, int col);
    void SyncAll();
    void ResizeCells();
    std::unique_ptr<Impl> m_pImpl;
    int m_nRows = 0, m_nCols = 0, m_nFixedRows = 0, m_nFixedCols = 0;
    std::vector<std::vector<std::unique_ptr<CGridCell>>> m_cells;
    std::vector<int> m_colWidths;
    const CRuntimeClass* m_pDefaultCell = RUNTIME_CLASS(CGridCell);
    CCellID m_focus;
    CCellRange m_selection;
    BOOL m_bEditable = TRUE;
    BOOL m_bRedraw = TRUE;
    BOOL m_bColumnResize = FALSE;
    CCellID m_editing;
};
