#pragma once
// The owner-drawn report list under the tree grids: rows with texts per
// column, a 32-bit item parameter, an indent, a row image and list states
// (selected, focused, drop target), a header of columns, vertical scrolling by
// rows and horizontal scrolling by pixels. The list draws nothing itself: for
// every visible row it calls DrawItem with a device context, as an owner-drawn
// list control asks its owner. Clicks and keys reach the virtual handlers
// first; Default() then runs the list's own handling (selection), and the
// list tells its parent of clicks, double clicks, right clicks, keys, column
// clicks and drag starts with WM_NOTIFY, reflecting them to itself first.
//
// Client coordinates are those of the rows' area (below the header).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/ListCtrl.h"
#include "platform/ui/windows/Wnd.h"

class CDC;
class CMenu;

namespace platform::ui {
class Picture;
class GridWidget;
} // namespace platform::ui

// List styles, states, rectangles, formats, NMHDR and NMLISTVIEW come from
// the report list and input headers; what only the tree grid's list uses is here.
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;

// Item states.
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) {
    return i << 12;
}

// Rectangles and hit tests.
inline constexpr int LVIR_ICON = 1;
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

// Column widths and image lists.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

// Keys and scrolling.
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINEDOWN = 1;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_PARAM = 0x0004;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
};
struct LVITEMINFO {
    UINT mask = 0;
    int iItem = -1;
    int iSubItem = 0;
    const char* pszText = nullptr; // none: the edit was cancelled
    int cchTextMax = 0;
    LPARAM lParam = 0;
};
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEMINFO item;
};
// A header's notification, passed on by the list to its parent with control
// id 0 (the header's own id): HDN_ENDTRACK when the user has finished
// dragging a column's divider.
inline constexpr int HDN_ENDTRACK = -307;
struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;  // the column
    int iButton = 0; // 0: the left button
    int cxy = 0;     // the column's new width
};

struct LVHITTESTINFO {
    CPoint pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

// Small pictures of one size, drawn transparent (alpha), optionally blended
// 50 % (a drop target). Pictures are painted through CDC when the list is made.
class CGridImageList {
public:
    CGridImageList();
    ~CGridImageList();
    CGridImageList(const CGridImageList&) = delete;
    CGridImageList& operator=(const CGridImageList&) = delete;
    BOOL Create(int cx, int cy);
    // Adds count pictures, each painted by paint(dc, index) on a transparent cx × cy area.
    int AddPainted(int count, const std::function<void(CDC& dc, int index)>& paint);
    // A copy of another list (same size, every picture).
    BOOL CopyFrom(const CGridImageList& other);
    int GetImageCount() const;
    CSize GetImageSize() const { return {m_cx, m_cy}; }
    // Draws picture index at p; width 0 (or the full width) draws it whole,
    // a smaller width only its left part.
    BOOL Draw(CDC* dc, int index, CPoint p, int width = 0, BOOL blend50 = FALSE) const;

private:
    struct Images;
    std::unique_ptr<Images> m_images;
    int m_cx = 0;
    int m_cy = 0;
};

class CGridListCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CGridListCtrl)
    CGridListCtrl();
    ~CGridListCtrl() override;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_dwStyle; }
    void ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    void SetExtendedStyle(DWORD style);

    // --- Columns.
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = 100);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    // LVSCW_AUTOSIZE: the widest text of the column (rows' texts in the list's font).
    BOOL SetColumnWidth(int column, int width);
    // Every column to the width of its widest text, in one pass over the rows.
    void AutoSizeAllColumns();
    int GetColumnFormat(int column) const;
    std::string GetColumnText(int column) const;
    // Position of the column in the header's display order, or -1.
    int GetColumnDisplayPosition(int column) const;
    // The column shown at a display position, or -1.
    int GetColumnAtPosition(int position) const;

    // --- Rows.
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    int InsertItem(int row, const std::string& text); // the new row's index, -1 on failure
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    BOOL SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;
    BOOL SetItemIndent(int row, int indent);
    int GetItemIndent(int row) const;
    BOOL SetItemImage(int row, int image);
    int GetItemImage(int row) const;
    // State bits of one row, or of every row with row -1.
    BOOL SetItemState(int row, UINT state, UINT mask);
    UINT GetItemState(int row, UINT mask) const;
    BOOL SetCheck(int row, BOOL check);
    BOOL GetCheck(int row) const;
    UINT GetSelectedCount() const;
    // The next selected row after after (-1: the first), or -1.
    int GetNextSelected(int after = -1) const;
    int GetFocusedRow() const;

    // --- Geometry (client coordinates of the rows' area).
    int GetRowHeight() const;
    BOOL GetItemRect(int row, CRect* rect, int code) const;
    BOOL GetSubItemRect(int row, int column, int code, CRect* rect) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    BOOL EnsureVisible(int row, BOOL partialOk);
    BOOL Scroll(CSize size); // cx pixels, cy pixels (whole rows)
    int GetTopIndex() const;
    int GetCountPerPage() const;
    int GetScrollX() const;

    // --- Painting.
    void SetRedraw(BOOL redraw);
    BOOL IsRedrawOn() const { return m_nRedrawOff == 0; }
    void RedrawItems(int first, int last);
    // Paints every visible row into dc (as the list paints itself).
    void PaintRows(CDC* dc, const CRect& clip);
    CGridImageList* SetImageList(CGridImageList* list, int kind);
    CGridImageList* GetImageList(int kind) const;
    int m_nPaintCount = 0; // rows drawn so far (tests)

    // --- Mouse capture of the list (held while a drag runs).
    void SetCapture() { m_bCapture = true; }
    void ReleaseCapture() { m_bCapture = false; }
    bool HasCapture() const { return m_bCapture; }
    bool HasFocus() const;

    // --- The drag picture (as the system's image-list drag): a copy of one
    // picture of a list, drawn over the rows with its hot spot at a point
    // until DragLeave. The list keeps its own copy.
    BOOL DragEnter(const CGridImageList& images, int index, CPoint hotSpot, CPoint point);
    void DragMove(CPoint point);
    void DragShowNolock(BOOL show);
    void DragLeave();
    // Where the picture is drawn (client coordinates); empty when it is not shown.
    CRect GetDragPictureRect() const;

    // --- Keys held down while the list has the focus (the key state a drag
    // looks at); forgotten when the focus leaves.
    bool IsKeyDown(UINT key) const;

    // --- Owner drawing and input: overridden by the derived lists.
    virtual void DrawItem(DRAWITEMSTRUCT* draw) { (void)draw; }
    // Row height: text height + external leading of the list's font + 4.
    virtual int MeasureItem() const;
    virtual void OnLButtonDown(UINT flags, CPoint point) { (void)flags, (void)point, Default(); }
    virtual void OnLButtonDblClk(UINT flags, CPoint point) { (void)flags, (void)point, Default(); }
    virtual void OnLButtonUp(UINT flags, CPoint point) { (void)flags, (void)point, Default(); }
    virtual void OnMouseMove(UINT flags, CPoint point) { (void)flags, (void)point, Default(); }
    virtual void OnRButtonDown(UINT flags, CPoint point) { (void)flags, (void)point, Default(); }
    virtual void OnKeyDown(UINT key) { (void)key, Default(); }
    // Scrolling by the user (scroll bars, wheel) comes here first.
    virtual void OnScrollBar(BOOL vertical) { (void)vertical; }
    // A notification reflected to the list itself; TRUE when handled (the
    // parent then does not see it).
    virtual BOOL OnNotifyReflect(NMHDR* header, LRESULT* result) {
        (void)header, (void)result;
        return FALSE;
    }
    // The list's own handling of the input being dispatched: a click selects
    // (Control toggles, Shift extends in a multiple-selection list) and may
    // notify NM_CLICK / NM_DBLCLK / NM_RCLICK / LVN_BEGINDRAG; a key moves
    // the focus and notifies LVN_KEYDOWN.
    void Default();
    // Sends a notification: reflected first, then to the parent (or owner).
    LRESULT Notify(NMHDR& header);

    // --- Input as a user gives it (tests, and the widget's events).
    void UserMouse(UINT message, UINT flags, CPoint point);
    void UserKey(UINT key);
    // A key pressed and held (then UserKey), and its release.
    void UserKeyDown(UINT key);
    void UserKeyUp(UINT key);
    void ForgetHeldKeys() { m_heldKeys.clear(); }
    // A drag start as the list detects it (the button held and moved).
    void UserBeginDrag(int row, CPoint point);
    void UserHeaderClick(int column);
    // The user dragged a column's divider to width: the column takes it and,
    // when the button is released, the header tells HDN_ENDTRACK.
    void UserResizeColumn(int column, int width);
    // The end of a divider drag: HDN_ENDTRACK to the parent, id 0.
    void NotifyHeaderEndTrack(int column);

    // Layer internals.
    platform::ui::GridWidget* Widget() const;
    void OnAttached() override;

private:
    struct Row {
        std::vector<std::string> texts;
        DWORD_PTR data = 0;
        int indent = 0;
        int image = -1;
        UINT state = 0;
    };
    struct Pending {
        UINT message = 0;
        UINT flags = 0;
        CPoint point;
        UINT key = 0;
        bool handled = true;
    };
    void Update(bool layout = false);
    void UpdateArea(const CRect& area);
    void DefaultMouse(const Pending& p);
    void DefaultKey(UINT key);
    void SelectOnly(int row);
    // Widest text of each column (the row image and indent in column 0).
    std::vector<int> MeasureColumns(int onlyColumn) const;
    std::vector<Row> m_rows;
    platform::ui::GridWidget* m_pWidget = nullptr;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    int m_nRedrawOff = 0;
    bool m_bCapture = false;
    int m_nAnchor = -1;
    CGridImageList* m_pSmall = nullptr;
    CGridImageList* m_pState = nullptr;
    Pending m_pending;
    std::unique_ptr<CGridImageList> m_dragPicture;
    int m_nDragPicture = 0;
    CPoint m_dragHotSpot;
    CPoint m_dragPoint;
    bool m_bDragShown = false;
    std::vector<UINT> m_heldKeys;
};

// The in-place editor of a cell: an edit over the list that tells its owner
// each character (after the edit took it) and the loss of the focus.
class CGridInPlaceEdit : public CEdit {
public:
    DECLARE_DYNAMIC(CGridInPlaceEdit)
    // Made as a child of the list's rows area; the object deletes itself
    // once its window is gone (Close, or the list destroyed).
    BOOL Create(CGridListCtrl* list, const CRect& rect, UINT id, int alignment, const std::string& text);
    // Return and Escape come here instead of being typed; other characters
    // after the edit took them.
    virtual void OnChar(UINT ch) { (void)ch; }
    virtual void OnKillFocus() {}
    // Destroys the window after the current message.
    void Close();
    void OnFocusChanged(BOOL gained) override;
    int GetTextWidth(const std::string& text) const;
    // Keys as a user presses them (tests).
    void UserChar(UINT ch);
    bool IsClosing() const { return m_bClosing; }
    // The top left corner inside the list's rows area.
    CPoint GetPositionInList() const;

private:
    bool m_bClosing = false;
};

// Shows a drop-down menu at a point of a window (client coordinates) and
// gives the chosen command id, 0 when none was chosen. Tests install a
// tracker that answers instead (nullptr restores the real menu).
UINT TrackPopupMenuAt(CMenu& menu, CWnd* owner, CPoint client);
void SetPopupMenuTracker(std::function<UINT(CMenu& menu, CPoint client)> tracker);

// The drop-down list over a cell: tells its owner Return and Escape, the
// closing of the list and the loss of the focus.
class CGridInPlaceCombo : public CComboBox {
public:
    DECLARE_DYNAMIC(CGridInPlaceCombo)
    // Made as a child of the list's rows area with the entries; the object
    // deletes itself once its window is gone.
    BOOL Create(CGridListCtrl* list, const CRect& rect, UINT id, const std::vector<std::string>& entries);
    virtual void OnChar(UINT ch) { (void)ch; }
    virtual void OnCloseUp() {}
    virtual void OnKillFocus() {}
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    // The width of the widest entry (the list's horizontal extent).
    int GetHorizontalExtent() const;
    void Close();
    bool IsClosing() const { return m_bClosing; }
    void OnFocusChanged(BOOL gained) override;
    // As a user: picks an entry and closes the list, or presses a key.
    void UserPick(int index);
    void UserKey(UINT ch);

private:
    bool m_bClosing = false;
};
