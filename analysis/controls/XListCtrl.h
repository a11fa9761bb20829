#pragma once
// CXListCtrl: the program's report list. It keeps a record of display
// attributes for every cell (tagLIST_CELL, one array per row, created when the
// row is inserted) and paints every cell itself: text in the cell's colours
// and weight, check boxes as a small box or as a whole-cell push button,
// progress bars with a percentage text, signed value bars around a zero line,
// and rows whose first cell spans the whole row. Clicks are told to the
// parent through registered messages ("WM_XLISTCTRL_BTN_LBUTTONDOWN",
// "WM_XLISTCTRL_CHECKBOX_CLICKED", "WM_XLISTCTRL_CLICK_SELECTED"; wParam the
// row, lParam the column).
//
// Every operation that takes a row and a column checks them against the row
// and column counts first; out of range it does nothing. Owners create all
// columns before they insert rows.
#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/controls/XComboList.h"
#include "analysis/controls/XHeaderCtrl.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/ListCtrl.h"
#include "platform/ui/windows/TreeGrid.h"

namespace trelvo {

// The display attributes of one cell; row-level ones live in the row's first cell.
struct tagLIST_CELL {
    BOOL bEnabled = TRUE; // row enabled (first cell)
    BOOL bBold = FALSE;
    BOOL bBorder = FALSE;
    int nImage = -1;
    std::string strTip;
    BOOL bCombo = FALSE;
    BOOL bComboOpen = FALSE;
    std::shared_ptr<std::vector<std::string>> pComboItems; // the choices, shared by copies of the cell
    int nComboRows = 10;
    int nComboInitial = 0;
    COLORREF crText = 0; // also the positive colour of a value bar
    COLORREF crBackground = 0;
    COLORREF crPressedText = 0; // also the negative colour of a value bar
    COLORREF crPressedBackground = 0;
    COLORREF crValueText = static_cast<COLORREF>(-1);
    COLORREF crBar = 0;
    BOOL bProgress = FALSE;
    int nPercent = 0;
    std::string strProgressFormat;
    BOOL bShowProgressText = TRUE;
    BOOL bValueBar = FALSE;
    float fValue = 0.0f;
    std::string strValueFormat;
    BOOL bShowValueText = TRUE;
    float fMinimum = -1.0f;
    float fMaximum = 1.0f;
    int nCheck = -1; // -1 none, 0 unchecked, 1 checked, 2 third state
    BOOL bCheckAsButton = FALSE;
    BOOL bPushButton = FALSE;
    BOOL bButtonUp = TRUE;
    BOOL bCheckClickable = TRUE;
    DWORD dwRowData = 0;   // first cell
    BOOL bSpanRow = FALSE; // first cell
};

// One extra text cell of a spreadsheet export, given by the caller.
struct tagEXPORT_CELL {
    int row = 0;    // sheet row, from 0
    int column = 0; // sheet column, from 0
    std::string text;
};

class CXListCtrl : public CListCtrl {
public:
    DECLARE_DYNAMIC(CXListCtrl)
    explicit CXListCtrl(BYTE charSet = 0);
    ~CXListCtrl() override;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) override;

    int InsertItem(int row, const std::string& text) override;
    int InsertItem(int row, const std::string& text, COLORREF textColor, COLORREF background);
    int InsertItem(int row, const std::string& text, COLORREF textColor, COLORREF background, BOOL spanRow);
    BOOL DeleteItem(int row) override;
    BOOL DeleteAllItems() override;
    using CListCtrl::SetItemText;
    // Null text leaves the text as it is; -1 colours take the defaults.
    BOOL SetItemText(int row, int column, const char* text, COLORREF textColor, COLORREF background,
                     COLORREF pressedText = static_cast<COLORREF>(-1),
                     COLORREF pressedBackground = static_cast<COLORREF>(-1));
    BOOL SetBold(int row, int column, BOOL bold);
    BOOL GetBold(int row, int column) const;
    BOOL SetCheckbox(int row, int column, int state, BOOL asButton = FALSE, BOOL clickable = TRUE);
    int GetCheckbox(int row, int column) const;
    BOOL SetRowData(int row, DWORD data);
    DWORD GetRowData(int row) const;
    BOOL SetProgress(int row, int column, BOOL showText = TRUE, const std::string& format = "",
                     COLORREF barColor = static_cast<COLORREF>(-1),
                     COLORREF background = static_cast<COLORREF>(-1),
                     COLORREF textColor = static_cast<COLORREF>(-1));
    void SetProgressPercent(int row, int column, int percent);
    void ClearProgress(int row, int column);
    BOOL GetProgress(int row, int column, BOOL* showText = nullptr, std::string* format = nullptr,
                     COLORREF* textColor = nullptr, COLORREF* background = nullptr,
                     int* percent = nullptr) const;
    COLORREF GetProgressColor(int row, int column) const;
    BOOL SetValueBar(int row, int column, float minimum, float maximum, BOOL showText = TRUE,
                     const std::string& format = "", COLORREF positive = static_cast<COLORREF>(-1),
                     COLORREF negative = static_cast<COLORREF>(-1),
                     COLORREF background = static_cast<COLORREF>(-1),
                     COLORREF valueText = static_cast<COLORREF>(-1));
    void SetValueBarValue(int row, int column, float value);
    COLORREF GetCellTextColor(int row, int column) const;
    COLORREF GetCellBackground(int row, int column) const;
    int GetColumnCount() const;
    void UpdateCell(int row, int column);
    BOOL GetCellRect(int row, int column, int code, CRect* rect) const;
    // The attributes of a cell, or null.
    const tagLIST_CELL* GetCell(int row, int column) const;

    // --- Facilities no list of the program uses today.
    // A drop-down choice in a cell: a click opens the choices (rows shown at
    // most) under the cell, the one equal to the cell's text selected; Enter
    // or a click on a choice puts it into the cell and tells the parent
    // "WM_XLISTCTRL_COMBO_SELECTION" (row, column) when the text changed;
    // Escape puts the earlier text back. A cell without text shows the
    // initial choice. Off (enable FALSE) the cell is a text cell again.
    BOOL SetComboBox(int row, int column, BOOL enable, const std::vector<std::string>* items = nullptr,
                     int rows = 10, int initial = 0);
    BOOL IsComboCell(int row, int column) const;
    // The open drop-down list, or null.
    CXComboList* GetOpenCombo() const { return m_pCombo.get(); }
    // Closes the open drop-down list: with accept its choice goes into the
    // cell, else the cell's earlier text comes back.
    void CloseCombo(BOOL accept);
    // A cell's tool tip, shown while the mouse rests on the cell.
    BOOL SetItemToolTipText(int row, int column, const std::string& text);
    std::string GetItemToolTipText(int row, int column) const;
    // The cell under a point: its index (row × columns + column) and its tip,
    // or -1 when no cell with a tip is there.
    virtual int OnToolHitTest(CPoint point, std::string* tip) const;
    // The tip of a cell index given by OnToolHitTest.
    virtual std::string OnToolTipText(int cellIndex) const;
    // Pictures before a cell's text, from the list's picture list (not owned).
    void SetSmallImageList(const CGridImageList* images) { m_pImages = images; }
    BOOL SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    // A cell drawn as a push button, raised while up; it is down while the
    // left button is held on it.
    BOOL SetPushButton(int row, int column, BOOL enable, BOOL up = TRUE);
    BOOL GetButtonState(int row, int column) const; // TRUE: up
    // Grey lines along a cell's bottom and right edge.
    BOOL SetBorder(int row, int column, BOOL border);
    BOOL GetBorder(int row, int column) const;
    // A disabled row draws its texts grey and takes no clicks.
    BOOL EnableRow(int row, BOOL enable);
    BOOL IsRowEnabled(int row) const;
    // A check box in a column's header (state 1 unchecked, 2 checked, 0 none):
    // a click on the header sets every check box of the column to its new
    // state; the check-box operations keep it in step with the column.
    BOOL SetHeaderCheckedState(int column, int state);
    int GetHeaderCheckedState(int column) const;

    // Clicks the middle of a cell as the user would (tests, scripted dialogs).
    void ClickCell(int row, int column);

    // Paints one cell (rect in client coordinates) as the list does.
    void PaintCell(CDC& dc, int row, int column, const CRect& rect);
    // Widens every column to the widest cell it holds (a bold text measured
    // bold, a check box with its box), in the font the list paints with;
    // columns are never narrowed, span rows do not count. Translated texts
    // of any length stay whole.
    void FitColumnsToTexts();
    // The width a cell's content needs, in pixels (0 for an empty cell).
    int GetCellNeededWidth(int row, int column);

    // Prints one page (from 1) of the list into a rectangle of a printer or
    // preview device: pages run across the columns first; each cell with its
    // colours, progress or value bar; span rows across the page's columns.
    // fontHeight in tenths of a millimetre under MM_HIMETRIC.
    void PrintPage(CDC* dc, const CRect& rect, int page, int fontHeight, WORD colsPerPage, WORD rowsPerPage);
    // The text a cell shows: a value bar's formatted value, else the item text.
    std::string GetCellDisplayText(int row, int column) const;
    // Writes the extra cells, then every row below them (from the largest
    // extra row + 1): a name ending in ".txt" gets tab-separated UTF-8 text,
    // any other name a BIFF2 worksheet, its texts in the code page of the
    // list's character set (932 under Japanese, else 1252). False when the
    // path is empty or the file cannot be written, with the system's error
    // number in *osError when given.
    bool ExportToSpreadsheet(const std::string& path, const tagEXPORT_CELL* cells, int count,
                             int* osError = nullptr);

    BOOL OnDrawCell(CDC* dc, int row, int column, const CRect& rect) override;
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;
    BOOL OnChildNotify(int code, NMHDR* hdr) override;
    void OnTimer(UINT_PTR id) override;
    CXHeaderCtrl& Header() { return m_header; }

    int m_nCurrentRow = -1;
    int m_nCurrentColumn = -1;
    BOOL m_bLeftButtonDown = FALSE;
    BYTE m_charSet;

protected:
    // The header is taken over once, whichever way the list came to be.
    void OnAttached() override;
    // The row's cell array (item data), or null.
    std::vector<tagLIST_CELL>* Cells(int row) const;
    tagLIST_CELL* Cell(int row, int column) const;
    bool InRange(int row, int column) const;
    // The parent, or the owner when there is none, gets a registered message.
    void SendToParent(const char* name, WPARAM wParam, LPARAM lParam);

private:
    void ReadSystemColors();
    // The list's font in its character set (the Japanese font is made once).
    void UseCharSetFont();
    void GetDrawColors(int row, int column, COLORREF& text, COLORREF& background);
    void DrawText(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background);
    void DrawCheckbox(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background);
    void DrawCheckButton(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background);
    void DrawProgress(CDC& dc, const tagLIST_CELL& cell, const CRect& rect, COLORREF text,
                      COLORREF background, COLORREF bar);
    void DrawValueBar(CDC& dc, const tagLIST_CELL& cell, const CRect& rect, COLORREF background);
    void DrawCombo(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background);
    void DrawPushButton(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background);
    // The picture of a cell after the header's spacing; the width it takes (0 without one).
    int DrawImage(CDC& dc, int row, int column, const CRect& rect, COLORREF background);
    void DrawBorder(CDC& dc, const CRect& rect);
    void OpenCombo(int row, int column);
    void OnComboTimer(UINT_PTR id);
    // The header check box of a column follows its check boxes.
    void SyncHeaderCheck(int column);
    void OnHeaderClick(int column);
    void FreeRow(int row);
    UINT ColumnAlignment(int column);

    // Button face, highlight, shadow, face, shadow, text, grey text, highlight,
    // highlight text, window, window text.
    COLORREF m_crBtnFace = 0, m_crBtnHighlight = 0, m_crBtnShadow = 0, m_cr3DFace = 0, m_cr3DShadow = 0,
             m_crBtnText = 0, m_crGrayText = 0, m_crHighlight = 0, m_crHighlightText = 0, m_crWindow = 0,
             m_crWindowText = 0;
    CPoint m_lastClick;
    UINT m_lastClickKeys = 0;
    std::unordered_set<std::vector<tagLIST_CELL>*> m_rowCells; // every row's cells, owned
    std::unique_ptr<CFont> m_boldFont;
    std::unique_ptr<CFont> m_japaneseFont;
    CXHeaderCtrl m_header;
    BOOL m_bHeaderAttached = FALSE;
    const CGridImageList* m_pImages = nullptr;
    // The open drop-down: its cell and the cell's text before it opened.
    std::unique_ptr<CXComboList> m_pCombo;
    int m_nComboRow = -1;
    int m_nComboColumn = -1;
    std::string m_strComboInitialText;
    // The push-button cell held down by the left button, (-1, -1) for none.
    int m_nButtonRow = -1;
    int m_nButtonColumn = -1;
};

// Timers of the drop-down list (50 ms, so the list is never closed inside its own message).
inline constexpr UINT_PTR kComboCancelTimer = 2;
inline constexpr UINT_PTR kComboEndTimer = 3;
inline constexpr UINT_PTR kComboFollowTimer = 4;
inline constexpr UINT kComboTimerMs = 50;
inline constexpr UINT IDC_XLIST_COMBO = 4700;

// A 3-D edge around a rectangle: sunken (shadow above and left) or raised.
void DrawEdge3D(CDC& dc, const CRect& rect, bool sunken);

} // namespace trelvo
