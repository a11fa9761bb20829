#pragma once
// CXSuperGridCtrl: an owner-drawn report list that shows a tree as rows.
// Every visible tree item is one row, indented by its level, with connector
// lines, a plus/minus box on items with children, a row image, the item's
// text in the first column and sub-item texts in the others. Items live in a
// tree the grid owns; rows exist only for visible items (a root is always
// visible, a child when its parent is visible and expanded). Cells can be
// edited in place and items dragged below other items; derived grids decide
// through the virtual hooks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/TreeGrid.h"

namespace trelvo {

// Control ids of the in-place editors.
inline constexpr UINT IDC_GRID_EDIT_LABEL = 4659;
inline constexpr UINT IDC_GRID_EDIT_CELL = 4660;
inline constexpr UINT IDC_GRID_COMBO = 4661;
inline constexpr UINT_PTR kGridDragTimer = 1;
inline constexpr UINT kGridDragTimerMs = 300;

class CXSuperGridCtrl : public CGridListCtrl {
public:
    DECLARE_DYNAMIC(CXSuperGridCtrl)

    // The data of one row.
    class CItemInfo {
    public:
        enum CONTROLTYPE { edit = 0, combobox = 1 };
        CItemInfo() = default;
        virtual ~CItemInfo() = default;
        void SetItemText(const std::string& text) { m_strItemName = text; }
        const std::string& GetItemText() const { return m_strItemName; }
        void AddSubItemText(const std::string& text) { m_subItems.push_back(text); }
        void SetSubItemText(int index, const std::string& text);
        std::string GetSubItemText(int index) const;
        int GetSubItemCount() const { return static_cast<int>(m_subItems.size()); }
        void CopyFrom(const CItemInfo& other);
        void SetControlType(int column, CONTROLTYPE type) { m_controlTypes[column] = type; }
        CONTROLTYPE GetControlType(int column) const;
        void SetComboEntries(int column, const std::vector<std::string>& entries) {
            m_combos[column] = entries;
        }
        const std::vector<std::string>* GetComboEntries(int column) const;
        void SetCellColor(int column, COLORREF color) { m_cellColors[column] = color; }
        COLORREF GetCellColor(int column) const; // -1 when none
        void SetCellImage(int column, int image) { m_cellImages[column] = image; }
        int GetCellImage(int column) const; // -1 when none

        DWORD m_lParam = 0; // tag
        BOOL m_bCheck = FALSE;
        int m_iImage = -1;
        int m_nKind = -1;
        DWORD m_dwExtra = 0;
        COLORREF m_clf = static_cast<COLORREF>(-1); // row colour of the first column

    private:
        std::map<int, CONTROLTYPE> m_controlTypes;
        std::map<int, COLORREF> m_cellColors;
        std::map<int, std::vector<std::string>> m_combos;
        std::string m_strItemName;
        std::vector<std::string> m_subItems;
        std::map<int, int> m_cellImages;
    };

    // One tree node; owns its children and their infos.
    class CTreeItem {
    public:
        CTreeItem() = default;
        virtual ~CTreeItem();
        CTreeItem(const CTreeItem&) = delete;
        CTreeItem& operator=(const CTreeItem&) = delete;
        std::vector<CTreeItem*> m_listChild;
        CTreeItem* m_pParent = nullptr;
        CItemInfo* m_lpNodeInfo = nullptr;
        BOOL m_bHideChildren = FALSE; // collapsed
        int m_nIndex = -1;            // row
        int m_nIndent = -1;
        int m_bSetChildFlag = -1;
    };

    CXSuperGridCtrl();
    ~CXSuperGridCtrl() override;

    // Adds the grid's styles (report, single selection, selection always
    // shown, owner drawn) to style.
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    // The character set of the grid's font (the views give the program's:
    // SHIFTJIS_CHARSET under Japanese, else ANSI); the font is remade in it.
    void SetCharset(BYTE charset);
    BYTE GetCharset() const { return m_nCharset; }
    const CFont& GetGridFont() const { return m_font; }

    // --- Hooks of the derived grids.
    virtual CItemInfo* CloneItemInfo(CItemInfo* info) {
        (void)info;
        return nullptr;
    }
    virtual int GetRowImage(CTreeItem* item) const {
        (void)item;
        return 0;
    }
    virtual COLORREF GetFocusCellColor() const { return RGB(192, 0, 0); }
    virtual void OnCellEdited(CTreeItem* item, const LVITEMINFO& edited);
    virtual void OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit);
    virtual void OnCellDoubleClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) {
        (void)flags, (void)point, (void)hit;
    }
    // A drag picture of the row; none means no drag.
    virtual std::unique_ptr<CGridImageList> MakeDragImage(int row);
    virtual BOOL CanExpand(CTreeItem* item, int row) { return (void)item, (void)row, TRUE; }
    virtual BOOL AfterExpand(CTreeItem* item, int row) { return (void)item, (void)row, TRUE; }
    virtual BOOL CanCollapse(CTreeItem* item) { return (void)item, TRUE; }
    virtual BOOL AfterCollapse(CTreeItem* item) { return (void)item, TRUE; }
    virtual BOOL CanProcessClick(const LVHITTESTINFO& hit) { return (void)hit, TRUE; }

    // --- Tree and rows.
    CTreeItem* InsertRootItem(CItemInfo* info);
    CTreeItem* InsertChildItem(CTreeItem* parent, CItemInfo* info, BOOL update);
    void AttachItemInfo(CTreeItem* item, CItemInfo* info, BOOL refresh);
    void RefreshRowTexts(CTreeItem* item);
    int ExpandItem(CTreeItem* item, int row);
    void CollapseItem(CTreeItem* item);
    // Opens or closes the item's children as the hooks allow; true when it did.
    bool ToggleItem(CTreeItem* item, int row);
    void HideDescendants(CTreeItem* item, int firstRow);
    void ExpandPathTo(CTreeItem* top, CTreeItem* target);
    int SelectTreeItem(CTreeItem* item);
    int GetRowOfItem(CTreeItem* item) const;
    CTreeItem* NextInSubtree(CTreeItem* top, CTreeItem* current, BOOL start, BOOL visibleOnly);
    BOOL IsInSubtree(const CTreeItem* top, const CTreeItem* item) const;
    BOOL IsRootItem(const CTreeItem* item) const;
    int GetRootPosition(const CTreeItem* item) const;
    void RenumberRows();
    // While a grid fills many items, expansions leave the renumbering of the
    // rows to EndBulkFill, which does it once.
    void BeginBulkFill() { ++m_nBulkFill; }
    void EndBulkFill();
    void DeleteAllTreeItems();
    void DeleteRootItem(CTreeItem* root);
    void RemoveTreeItem(CTreeItem* item);
    // 0 when the click was on a box or check box and handled, 1 otherwise.
    int HitTestSign(int x, int y, LVHITTESTINFO& hit);
    CTreeItem* GetTreeItem(int row) const { return reinterpret_cast<CTreeItem*>(GetItemData(row)); }
    int GetSelectedRow() const { return GetNextSelected(-1); }
    void InvalidateRow(int row);
    void ScrollColumnIntoView(int column);
    BOOL SetSubItemImageList(const CGridImageList* list);
    // Sorts the roots (and with children, every child list) by first-column
    // text, then rebuilds the rows of the roots that are shown.
    void SortRoots(BOOL children);
    const std::vector<CTreeItem*>& Roots() const { return m_roots; }
    static BOOL ItemHasChildren(const CTreeItem* item) {
        return item && (item->m_bSetChildFlag != -1 || !item->m_listChild.empty());
    }

    // --- Walks and accessors of the tree.
    // Expands the item and every item below it (the item must have a row);
    // with none, every root. Hooks are not asked: this is the program's own
    // expansion, as ExpandItem is.
    void ExpandAll(CTreeItem* item);
    // The item before current in the pre-order walk of top's subtree
    // (children of collapsed items skipped with visibleOnly); current itself
    // when it is top or not in the subtree.
    CTreeItem* PrevInSubtree(CTreeItem* top, CTreeItem* current, BOOL visibleOnly);
    // Items of top's subtree, top included (only those with rows with
    // visibleOnly); with no top, of the whole tree.
    int CountNodes(const CTreeItem* top, BOOL visibleOnly) const;
    // Removes the item with its subtree: its row and the rows of its shown
    // descendants go, it is unlinked from its parent (or the roots) and freed
    // with its info. FALSE when the item is not in the tree.
    BOOL DeleteTreeItem(CTreeItem* item);
    // The root at a position of the root list, or null.
    CTreeItem* GetRootAt(int position) const;
    CTreeItem* GetLastRoot() const { return m_roots.empty() ? nullptr : m_roots.back(); }
    CTreeItem* GetFirstRoot() const { return GetRootAt(0); }
    // The root after root in the root list, or null.
    CTreeItem* GetNextRoot(const CTreeItem* root) const;
    static CTreeItem* GetFirstChild(const CTreeItem* item);
    static CTreeItem* GetLastChild(const CTreeItem* item);
    // The child after child among its parent's children, or null.
    static CTreeItem* GetNextChild(const CTreeItem* child);
    static int GetChildCount(const CTreeItem* item) {
        return item ? static_cast<int>(item->m_listChild.size()) : 0;
    }
    // Appends an item that is in no tree (with its own subtree) to parent's
    // children; levels follow the parent. When the parent shows its children
    // the new item gets its row (collapsed). FALSE for an item already in a
    // tree, or a parent below the item.
    BOOL AddChild(CTreeItem* parent, CTreeItem* child);
    // The child marker: any value but -1 makes the item count as having
    // children before it has any (a box is drawn; expanding shows nothing).
    static void SetChildMarker(CTreeItem* item, int marker) {
        if (item) item->m_bSetChildFlag = marker;
    }

    // --- Drawing.
    void DrawItem(DRAWITEMSTRUCT* draw) override;
    int MeasureItem() const override;
    void DrawTreeLines(CDC* dc, CTreeItem* item, int row, const CRect& bounds);
    void DrawFocusCell(CDC* dc, int row, int column, int offset);
    std::string FitTextWithEllipsis(CDC* dc, const std::string& text, int width, int margin);
    // The plus/minus box of an item drawn in a row with these bounds.
    CRect SignBox(const CTreeItem* item, const CRect& bounds) const;

    // --- Editing and dragging.
    CWnd* EditCell(int row, int column);
    // A drop-down list over a cell with the entries; the entry equal to the
    // cell's text is selected.
    CWnd* ShowComboInCell(int row, int column, const std::vector<std::string>& entries);
    BOOL CopySubtree(CTreeItem* target, CTreeItem* source);
    virtual void OnBeginDragItem(const NMLISTVIEW& nm);
    void OnTimer(UINT_PTR id) override;

    // --- Input.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    bool BeginCellClick(CPoint point, LVHITTESTINFO& hit);
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnScrollBar(BOOL vertical) override;
    BOOL OnNotifyReflect(NMHDR* header, LRESULT* result) override;
    // NM_DBLCLK: toggles the selected item (derived grids replace it).
    virtual void OnDblClkNotify(const NMLISTVIEW& nm);
    virtual BOOL OnClickNotify(const NMLISTVIEW& nm) { return (void)nm, FALSE; }
    void OnEndLabelEdit(const NMLVDISPINFO& info);

    int m_cxImage = 0; // image size of the row images
    int m_cyImage = 0;
    int m_nCurrentColumn = 0;
    int m_nDragRow = -1;
    int m_nDropRow = -1;
    BOOL m_bDragging = FALSE;
    BYTE m_nCharset = 0;
    CPoint m_lastDragPoint; // the cursor during a drag, in client coordinates

protected:
    CFont m_font;

private:
    // The rectangle of an editor over a cell (scrolled into view), or FALSE.
    BOOL CellEditorRect(int row, int column, CRect& cell);
    // Inserts the rows of an item's children after row; the count inserted.
    int InsertChildRows(CTreeItem* item, int row);
    void EndDrag();
    void MakeFont();
    CGridImageList m_subItemImages;
    std::vector<CTreeItem*> m_roots;
    CPen m_linePen{PS_SOLID, 1, RGB(192, 192, 192)};
    CPen m_boxPen{PS_SOLID, 1, RGB(198, 198, 198)};
    CPen m_signPen{PS_SOLID, 1, RGB(0, 0, 0)};
    CBrush m_boxBrush{RGB(255, 255, 255)};
    CGridImageList* m_pSmallCached = nullptr;
    std::string m_fitBuffer;
    int m_nBulkFill = 0;
};

// The in-place edit over a cell.
class CListEditCtrl : public CGridInPlaceEdit {
public:
    CListEditCtrl(CXSuperGridCtrl* grid, int row, int column, std::string text)
        : m_pGrid(grid), m_iItem(row), m_iSubItem(column), m_strInitText(std::move(text)) {}
    void OnChar(UINT ch) override;
    void OnKillFocus() override;
    CXSuperGridCtrl* m_pGrid;
    int m_iItem;
    int m_iSubItem;
    std::string m_strInitText;
    BOOL m_bVK_ESCAPE = FALSE;
};

// The drop-down list over a cell.
class CComboInListView : public CGridInPlaceCombo {
public:
    CComboInListView(CXSuperGridCtrl* grid, int row, int column, std::vector<std::string> entries)
        : m_pGrid(grid), m_iItem(row), m_iSubItem(column), m_entries(std::move(entries)) {}
    void OnChar(UINT ch) override;
    void OnCloseUp() override;
    void OnKillFocus() override;
    CXSuperGridCtrl* m_pGrid;
    int m_iItem;
    int m_iSubItem;
    std::vector<std::string> m_entries;
    BOOL m_bVK_ESCAPE = FALSE;
};

} // namespace trelvo
