#pragma once
// CListCtrl: a report list (rows of cells under a column header). Rows and
// columns are 0-based; each row carries item data. The user's press selects
// a row (the control hears the mouse first, see CWnd::OnMouse, and may
// swallow it); the release notifies NM_CLICK, a click on the header
// LVN_COLUMNCLICK, first to the control (OnChildNotify) and then to the
// parent as WM_NOTIFY. OnDrawCell lets the control paint a cell itself;
// SetRowSpan makes a row's first cell span the whole row.
#include <string>
#include <vector>

#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Wnd.h"

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int HDF_LEFT = 0;
constexpr int HDF_RIGHT = 1;
constexpr int HDF_CENTER = 2;
constexpr int HDF_JUSTIFYMASK = 3;
constexpr int HDF_STRING = 0x4000;
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_LABEL = 2;

struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    std::string pszText;
    int fmt = 0;
};

// NM_CLICK of a list: the row and column under the click (-1 none) and the point.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = -1;
    CPoint ptAction;
};
// LVN_COLUMNCLICK: the column.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = -1;
    CPoint ptAction;
};

// The column header of a list. A header may paint its items itself
// (OnDrawSection giving TRUE); otherwise the toolkit paints them.
class CHeaderCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CHeaderCtrl)
    virtual BOOL OnDrawSection(CDC* dc, const CRect& rect, int index) {
        (void)dc, (void)rect, (void)index;
        return FALSE;
    }
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL GetItemRect(int index, CRect* rect) const; // in the header's client coordinates
};

class CListCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CListCtrl)
    CListCtrl();
    ~CListCtrl() override;
    virtual BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    DWORD SetExtendedStyle(DWORD style); // the previous one

    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    CHeaderCtrl* GetHeaderCtrl();
    // Puts another header window object over the list's header (it paints the header from then on).
    BOOL SubclassHeader(CHeaderCtrl* header);
    // Gives the header back to the list's own header object (before the other one goes).
    void RestoreHeader();

    int GetItemCount() const;
    // The new row's index, -1 on failure (an index past the end appends).
    virtual int InsertItem(int row, const std::string& text);
    virtual BOOL DeleteItem(int row);
    virtual BOOL DeleteAllItems();
    BOOL SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;
    UINT GetItemState(int row, UINT mask) const;
    BOOL SetItemState(int row, UINT state, UINT mask);
    // The next row after start (-1: from the first) with the flags (LVNI_SELECTED), or -1.
    int GetNextItem(int start, UINT flags) const;
    // Rectangles in the list's client coordinates (the header is above the rows).
    BOOL GetItemRect(int row, CRect* rect, int code) const;
    BOOL GetSubItemRect(int row, int column, int code, CRect* rect) const;
    // The row under a client point, or -1; with column, the column too.
    int HitTest(CPoint point, int* column = nullptr) const;
    // The first cell of the row is drawn across the whole row.
    void SetRowSpan(int row, BOOL span);
    // Repaints a rectangle of the client area at once.
    void RedrawRect(const CRect& rect);
    // Draws every cell through OnDrawCell into dc as the toolkit paints the
    // visible ones (a spanned row's first cell across its row), every row,
    // also those scrolled away, in client coordinates: layout checks.
    void DrawCellsInto(CDC* dc);

    // Painting one cell: TRUE when the control drew it (rect in client coordinates).
    virtual BOOL OnDrawCell(CDC* dc, int row, int column, const CRect& rect) {
        (void)dc, (void)row, (void)column, (void)rect;
        return FALSE;
    }
    // A notification of this control before its parent sees it; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(int code, NMHDR* hdr) {
        (void)code, (void)hdr;
        return FALSE;
    }
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;

protected:
    void OnAttached() override;
    void Notify(NMHDR* hdr);

private:
    DWORD m_dwStyle = LVS_REPORT;
    DWORD m_dwExStyle = 0;
    CHeaderCtrl m_header;
    CHeaderCtrl* m_pHeader = &m_header;
    std::vector<int> m_formats;
    bool m_bPressed = false;
};
