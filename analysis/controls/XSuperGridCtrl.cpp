/*
 * Shows a tree of items as the rows of an owner-drawn report list. Each CTreeItem holds its
 * CItemInfo texts, its parent and its children, and roots sit in m_roots. Only items whose
 * ancestors are all expanded have rows: each row's data points back at its tree item, and each
 * item caches its row in m_nIndex, which RenumberRows refreshes after rows move. Expanding inserts
 * a collapsed item's child rows and collapsing deletes the rows below it. Clicks open in-place
 * editors that report back as LVN_ENDLABELEDIT notifications, and a dropped row moves its subtree
 * below the target.
 */
#include "analysis/controls/XSuperGridCtrl.h"

#include <algorithm>
#include <functional>

#include "platform/ui/drawing/Dc.h"

namespace trelvo {

IMPLEMENT_DYNAMIC(CXSuperGridCtrl, CGridListCtrl)

namespace {
constexpr UINT DT_EXTERNALLEADING_FLAG = 0x0200;
// Every text drawn here stays on one line, centred vertically, with '&' shown as it is; cell texts
// add their column's alignment to these flags.
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXTERNALLEADING_FLAG | DT_NOPREFIX;
} // namespace

// --- CItemInfo -----------------------------------------------------------------

void CXSuperGridCtrl::CItemInfo::SetSubItemText(int index, const std::string& text) {
    // A negative index is ignored. An index past the end grows the list, so with two texts set,
    // index 4 also adds empty texts at 2 and 3.
    if (index < 0) return;
    if (index >= GetSubItemCount()) m_subItems.resize(static_cast<std::size_t>(index) + 1);
    m_subItems[static_cast<std::size_t>(index)] = text;
}

std::string CXSuperGridCtrl::CItemInfo::GetSubItemText(int index) const {
    // An index outside the list reads as an empty text, the same as a sub-item never set.
    return index >= 0 && index < GetSubItemCount() ? m_subItems[static_cast<std::size_t>(index)]
                                                   : std::string();
}

void CXSuperGridCtrl::CItemInfo::CopyFrom(const CItemInfo& other) {
    m_strItemName = other.m_strItemName;
    m_subItems = other.m_subItems;
    // Control types and combo lists are rebuilt only for columns below the other item's sub-item
    // count. Each such column gets an explicit type (edit when the other had none), and entries
    // for later columns are dropped.
    m_controlTypes.clear();
    m_combos.clear();
    for (int i = 0; i < other.GetSubItemCount(); ++i) {
        m_controlTypes[i] = other.GetControlType(i);
        if (const auto* entries = other.GetComboEntries(i)) m_combos[i] = *entries;
    }
    m_cellColors = other.m_cellColors;
    m_bCheck = other.m_bCheck;
    m_iImage = other.m_iImage;
    m_lParam = other.m_lParam;
    m_clf = other.m_clf;
    m_dwExtra = other.m_dwExtra;
    m_cellImages = other.m_cellImages;
}

CXSuperGridCtrl::CItemInfo::CONTROLTYPE CXSuperGridCtrl::CItemInfo::GetControlType(int column) const {
    auto it = m_controlTypes.find(column);
    // A column without an entry is an edit column.
    return it == m_controlTypes.end() ? edit : it->second;
}

const std::vector<std::string>* CXSuperGridCtrl::CItemInfo::GetComboEntries(int column) const {
    auto it = m_combos.find(column);
    return it == m_combos.end() ? nullptr : &it->second;
}

COLORREF CXSuperGridCtrl::CItemInfo::GetCellColor(int column) const {
    auto it = m_cellColors.find(column);
    // -1 stands for no colour of its own; DrawItem then leaves the cell with the background
    // already drawn.
    return it == m_cellColors.end() ? static_cast<COLORREF>(-1) : it->second;
}

int CXSuperGridCtrl::CItemInfo::GetCellImage(int column) const {
    auto it = m_cellImages.find(column);
    // -1 stands for no image; DrawItem and EditCell only act on a value of 0 or more.
    return it == m_cellImages.end() ? -1 : it->second;
}

// --- CTreeItem -----------------------------------------------------------------

CXSuperGridCtrl::CTreeItem::~CTreeItem() {
    // Each child's info is freed here, and the child's own destructor frees its children in turn.
    // The item's own info is not freed here, which is why FreeItem frees it before deleting the
    // top of a subtree.
    for (CTreeItem* child : m_listChild) {
        delete child->m_lpNodeInfo;
        child->m_lpNodeInfo = nullptr;
        delete child;
    }
}

namespace {
// Frees an item's info and then the item, whose destructor frees the whole subtree below it; null
// is ignored.
void FreeItem(CXSuperGridCtrl::CTreeItem* item) {
    if (!item) return;
    delete item->m_lpNodeInfo;
    item->m_lpNodeInfo = nullptr;
    delete item;
}
} // namespace

// --- CXSuperGridCtrl -----------------------------------------------------------

CXSuperGridCtrl::CXSuperGridCtrl() {
    // The font exists before the window does.
    MakeFont();
}

void CXSuperGridCtrl::MakeFont() {
    CFont pointFont;
    // 90 is in tenths of a point, so this is a 9-point font. Only its LOGFONT is kept, with the
    // character set replaced by m_nCharset.
    pointFont.CreatePointFont(90, "DejaVu Sans");
    LOGFONT lf = pointFont.Log();
    lf.lfCharSet = m_nCharset;
    m_font.CreateFontIndirect(lf);
}

void CXSuperGridCtrl::SetCharset(BYTE charset) {
    m_nCharset = charset;
    MakeFont();
    // Without a window only m_font changes; Create later sets it on the window.
    if (GetSafeHwnd()) SetFont(&m_font, TRUE);
}

CXSuperGridCtrl::~CXSuperGridCtrl() {
    for (CTreeItem* root : m_roots)
        FreeItem(root);
    m_roots.clear();
}

BOOL CXSuperGridCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // Whatever the caller passes, the list is a single-selection report list whose rows DrawItem
    // paints (owner-draw fixed).
    style |= WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
             LVS_OWNERDRAWFIXED;
    if (!CGridListCtrl::Create(style, rect, parent, id)) return FALSE;
    MakeFont();
    SetFont(&m_font, FALSE);
    return TRUE;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::InsertRootItem(CItemInfo* info) {
    // Without an info the root gets a new empty one.
    if (!info) info = new CItemInfo;
    auto* root = new CTreeItem;
    root->m_lpNodeInfo = info;
    root->m_nIndent = 1;
    // Roots are appended, so no earlier row moves and no renumbering is needed. Column 0 shows the
    // item text, and sub-item i goes to column i + 1.
    const int row = InsertItem(GetItemCount(), info->GetItemText());
    SetItemData(row, reinterpret_cast<DWORD_PTR>(root));
    SetItemIndent(row, root->m_nIndent);
    for (int i = 0; i < info->GetSubItemCount(); ++i)
        SetItemText(row, i + 1, info->GetSubItemText(i));
    root->m_nIndex = row;
    m_roots.push_back(root);
    return root;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::InsertChildItem(CTreeItem* parent, CItemInfo* info,
                                                             BOOL update) {
    if (!parent) return nullptr;
    if (!info) info = new CItemInfo;
    auto* item = new CTreeItem;
    item->m_lpNodeInfo = info;
    item->m_pParent = parent;
    item->m_nIndent = parent->m_nIndent + 1;
    parent->m_listChild.push_back(item);
    // Without update only the tree changes. The parent is marked collapsed so that its missing
    // child rows agree with its state, and a later ExpandItem inserts them.
    if (!update) {
        parent->m_bHideChildren = TRUE;
        return item;
    }
    // A row is found only when the parent and all its ancestors are open. Because the new item is
    // last in its parent's list, that row is the one right after the parent's earlier children and
    // their shown descendants.
    const int row = GetRowOfItem(item);
    if (row >= 0) {
        InsertItem(row, info->GetItemText());
        SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
        SetItemIndent(row, item->m_nIndent);
        if (info->m_bCheck) SetCheck(row, TRUE);
        for (int i = 0; i < info->GetSubItemCount(); ++i)
            SetItemText(row, i + 1, info->GetSubItemText(i));
        // Every row from here down moved by one, so the cached indexes are refreshed.
        RenumberRows();
    } else {
        // A parent that is hidden or collapsed keeps its children without
        // rows: it is collapsed, as every hidden item with children is.
        parent->m_bHideChildren = TRUE;
    }
    return item;
}

void CXSuperGridCtrl::AttachItemInfo(CTreeItem* item, CItemInfo* info, BOOL refresh) {
    if (!item) return;
    // The info it replaces is not freed here, and the row's texts change only when refresh is set.
    item->m_lpNodeInfo = info;
    if (refresh) RefreshRowTexts(item);
}

void CXSuperGridCtrl::RefreshRowTexts(CTreeItem* item) {
    // Only an item with a row and an info is written, with redrawing off while its columns change.
    if (!item || item->m_nIndex == -1 || !item->m_lpNodeInfo) return;
    SetRedraw(FALSE);
    const CItemInfo* info = item->m_lpNodeInfo;
    SetItemText(item->m_nIndex, 0, info->GetItemText());
    for (int i = 0; i < info->GetSubItemCount(); ++i)
        SetItemText(item->m_nIndex, i + 1, info->GetSubItemText(i));
    SetRedraw(TRUE);
}

// Inserts one row per direct child, in order, right below row. The children's own children get no
// rows; this matches the tree as long as hidden items with children are collapsed, which is how
// HideDescendants and AddChild leave them. Returns the number inserted and leaves m_nIndex to the
// caller's renumbering.
int CXSuperGridCtrl::InsertChildRows(CTreeItem* item, int row) {
    int inserted = 0;
    for (CTreeItem* child : item->m_listChild) {
        const int r = row + 1 + inserted;
        const CItemInfo* info = child->m_lpNodeInfo;
        InsertItem(r, info ? info->GetItemText() : std::string());
        SetItemData(r, reinterpret_cast<DWORD_PTR>(child));
        SetItemIndent(r, item->m_nIndent + 1);
        if (info) {
            if (info->m_bCheck) SetCheck(r, TRUE);
            for (int i = 0; i < info->GetSubItemCount(); ++i)
                SetItemText(r, i + 1, info->GetSubItemText(i));
        }
        ++inserted;
    }
    return inserted;
}

int CXSuperGridCtrl::ExpandItem(CTreeItem* item, int row) {
    int inserted = 0;
    // Acts only on a collapsed item that has children and a row. Otherwise nothing is inserted,
    // but the rows are still renumbered.
    if (item && ItemHasChildren(item) && item->m_bHideChildren && row >= 0) {
        SetItemIndent(row, item->m_nIndent);
        item->m_bHideChildren = FALSE;
        inserted = InsertChildRows(item, row);
    }
    RenumberRows();
    // Returns the last inserted row. An item at row 3 with two children gets rows 4 and 5 below it
    // and returns 5; with nothing inserted, row itself comes back.
    return row + inserted;
}

void CXSuperGridCtrl::CollapseItem(CTreeItem* item) {
    if (!ItemHasChildren(item)) return;
    // An item without a row shows no children to hide.
    const int row = GetRowOfItem(item);
    if (row < 0) return;
    SetRedraw(FALSE);
    // The descendants' rows start right below the item.
    HideDescendants(item, row + 1);
    RenumberRows();
    SetRedraw(TRUE);
}

// Deletes the rows of an item's shown descendants, which start at firstRow, and marks the item and
// each open descendant collapsed. A child's own descendants are removed first, from the row after
// it, then the child's row, after which the next child sits at firstRow. For an item with child A
// (open, holding a1 and a2) and child B, starting at row 3: a1 and a2 both go from row 4, A from
// row 3, then B from row 3.
void CXSuperGridCtrl::HideDescendants(CTreeItem* item, int firstRow) {
    // An item that is already collapsed has no descendant rows, so the walk stops there.
    if (!item || item->m_bHideChildren || !ItemHasChildren(item)) return;
    item->m_bHideChildren = TRUE;
    for (CTreeItem* child : item->m_listChild) {
        HideDescendants(child, firstRow + 1);
        DeleteItem(firstRow);
        child->m_nIndex = -1; // no row: a refresh of its texts writes nothing
    }
}

// Finds target below top with a depth-first walk of the child lists. When it is found, target's
// ancestors except the root are expanded, outermost first, because GetRowOfItem only gives a row
// once every ancestor above is open. An ancestor that is already open is only renumbered. A target
// not found below top changes nothing.
void CXSuperGridCtrl::ExpandPathTo(CTreeItem* top, CTreeItem* target) {
    if (!top || !target) return;
    std::function<bool(CTreeItem*)> walk = [&](CTreeItem* node) -> bool {
        if (std::find(node->m_listChild.begin(), node->m_listChild.end(), target) !=
            node->m_listChild.end()) {
            std::vector<CTreeItem*> ancestors;
            for (CTreeItem* a = target->m_pParent; a && a->m_pParent; a = a->m_pParent)
                ancestors.push_back(a);
            for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
                ExpandItem(*it, GetRowOfItem(*it));
            return true;
        }
        for (CTreeItem* child : node->m_listChild)
            if (walk(child)) return true;
        return false;
    };
    walk(top);
}

int CXSuperGridCtrl::SelectTreeItem(CTreeItem* item) {
    if (!item) return -1;
    // For a root, row 0 is selected and returned.
    if (IsRootItem(item)) {
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return 0;
    }
    // Climbs to the item's ancestor right below a root (the item itself when it is a root's
    // child); that root is the ancestor's parent.
    CTreeItem* ancestor = item;
    while (ancestor->m_pParent && !IsRootItem(ancestor->m_pParent))
        ancestor = ancestor->m_pParent;
    CTreeItem* root = ancestor->m_pParent;
    SetRedraw(FALSE);
    // The root is expanded at row 0 first, then the rest of the path below that ancestor.
    if (root && root->m_bHideChildren) ExpandItem(root, 0);
    ExpandPathTo(ancestor, item);
    const int row = GetRowOfItem(item);
    if (row >= 0) SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetRedraw(TRUE);
    // Scrolled into view only after redrawing is back on, and only when the item got a row.
    if (row >= 0) EnsureVisible(row, TRUE);
    return row;
}

// Counts rows from the tree, not the list. A pre-order walk adds one for each root after the first
// and for each child it meets, skipping the children of collapsed items. Roots R1 (open, with
// children a and b) and R2 give R1 0, a 1, b 2, R2 3. An item under a collapsed ancestor, or not
// in the tree, gives -1. The answer matches the list only while its rows mirror the tree.
int CXSuperGridCtrl::GetRowOfItem(CTreeItem* item) const {
    if (!item) return -1;
    int counter = 0;
    bool found = false;
    std::function<void(CTreeItem*)> walk = [&](CTreeItem* node) {
        if (node == item) {
            found = true;
            return;
        }
        if (node->m_bHideChildren) return;
        for (CTreeItem* child : node->m_listChild) {
            ++counter;
            walk(child);
            if (found) return;
        }
    };
    for (std::size_t i = 0; i < m_roots.size() && !found; ++i) {
        if (i > 0) ++counter;
        walk(m_roots[i]);
    }
    return found ? counter : -1;
}

// Returns the item after current in a pre-order walk of top's subtree, or current when none
// follows or current is not in it; with visibleOnly, the children of collapsed items are skipped.
// If top has children a (holding a1) and b, then a gives a1, a1 gives b, and b gives b.
CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::NextInSubtree(CTreeItem* top, CTreeItem* current, BOOL start,
                                                           BOOL visibleOnly) {
    if (!top) return current;
    bool met = false;
    if (start) met = false;
    CTreeItem* result = nullptr;
    std::function<bool(CTreeItem*)> walk = [&](CTreeItem* node) -> bool {
        if (met) {
            result = node;
            return true;
        }
        if (node == current) met = true;
        if (visibleOnly && node->m_bHideChildren) return false;
        for (CTreeItem* child : node->m_listChild)
            if (walk(child)) return true;
        return false;
    };
    walk(top);
    return result ? result : current;
}

BOOL CXSuperGridCtrl::IsInSubtree(const CTreeItem* top, const CTreeItem* item) const {
    // An item counts as being in its own subtree; a null item is in none.
    for (const CTreeItem* a = item; a; a = a->m_pParent)
        if (a == top) return TRUE;
    return FALSE;
}

BOOL CXSuperGridCtrl::IsRootItem(const CTreeItem* item) const {
    return std::find(m_roots.begin(), m_roots.end(), item) != m_roots.end();
}

int CXSuperGridCtrl::GetRootPosition(const CTreeItem* item) const {
    auto it = std::find(m_roots.begin(), m_roots.end(), item);
    return it == m_roots.end() ? -1 : static_cast<int>(it - m_roots.begin());
}

void CXSuperGridCtrl::EndBulkFill() {
    // Bulk fills nest, and only the end of the outermost one renumbers, since RenumberRows does
    // nothing while m_nBulkFill is nonzero.
    if (m_nBulkFill > 0 && --m_nBulkFill == 0) RenumberRows();
}

void CXSuperGridCtrl::RenumberRows() {
    if (m_nBulkFill) return;
    for (int row = 0; row < GetItemCount(); ++row)
        if (CTreeItem* item = GetTreeItem(row)) item->m_nIndex = row;
}

void CXSuperGridCtrl::DeleteAllTreeItems() {
    // The rows go before the items their data points at are freed.
    SetRedraw(FALSE);
    DeleteAllItems();
    for (CTreeItem* root : m_roots)
        FreeItem(root);
    m_roots.clear();
    SetRedraw(TRUE);
    Invalidate();
}

void CXSuperGridCtrl::DeleteRootItem(CTreeItem* root) {
    // A root not in m_roots is ignored; otherwise it leaves m_roots and is freed with its subtree.
    auto it = std::find(m_roots.begin(), m_roots.end(), root);
    if (it == m_roots.end()) return;
    m_roots.erase(it);
    FreeItem(root);
}

void CXSuperGridCtrl::RemoveTreeItem(CTreeItem* item) {
    // Looks for item below the roots, never among them, unlinks it from its parent's list and
    // frees it with its subtree. Its rows are not touched, so OnLButtonUp deletes them first.
    std::function<bool(CTreeItem*)> walk = [&](CTreeItem* node) -> bool {
        for (auto it = node->m_listChild.begin(); it != node->m_listChild.end(); ++it) {
            if (*it == item) {
                node->m_listChild.erase(it);
                FreeItem(item);
                return true;
            }
            if (walk(*it)) return true;
        }
        return false;
    };
    for (CTreeItem* root : m_roots)
        if (walk(root)) return;
}

void CXSuperGridCtrl::ExpandAll(CTreeItem* item) {
    // Each node with a row is expanded when collapsed, then its children are visited, so a whole
    // subtree opens from the top down. GetRowOfItem finds rows from the tree, so the stale
    // m_nIndex values during the bulk fill do not matter.
    std::function<void(CTreeItem*)> open = [&](CTreeItem* node) {
        const int row = GetRowOfItem(node);
        if (row < 0) return;
        if (ItemHasChildren(node) && node->m_bHideChildren) ExpandItem(node, row);
        for (CTreeItem* child : node->m_listChild)
            open(child);
    };
    SetRedraw(FALSE);
    BeginBulkFill(); // the rows are renumbered once, at the end
    if (item) {
        open(item);
    } else {
        const std::vector<CTreeItem*> roots = m_roots;
        for (CTreeItem* root : roots)
            open(root);
    }
    EndBulkFill();
    SetRedraw(TRUE);
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::PrevInSubtree(CTreeItem* top, CTreeItem* current,
                                                           BOOL visibleOnly) {
    // Returns the item before current in a pre-order walk of top's subtree, skipping the children
    // of collapsed items when visibleOnly is set. A current equal to top, or not found below it,
    // comes back unchanged. If top has children a (holding a1) and b, then b gives a1 and a gives
    // top.
    if (!top || !current) return current;
    CTreeItem* previous = nullptr;
    bool met = false;
    std::function<bool(CTreeItem*)> walk = [&](CTreeItem* node) -> bool {
        if (node == current) {
            met = true;
            return true;
        }
        previous = node;
        if (visibleOnly && node->m_bHideChildren) return false;
        for (CTreeItem* child : node->m_listChild)
            if (walk(child)) return true;
        return false;
    };
    walk(top);
    return met && previous ? previous : current;
}

int CXSuperGridCtrl::CountNodes(const CTreeItem* top, BOOL visibleOnly) const {
    // Each node counts itself, and visibleOnly stops below a collapsed item. A null top sums the
    // counts of all roots: two roots, one of them with three children, give 5 when everything is
    // counted.
    std::function<int(const CTreeItem*)> count = [&](const CTreeItem* node) {
        int n = 1;
        if (visibleOnly && node->m_bHideChildren) return n;
        for (const CTreeItem* child : node->m_listChild)
            n += count(child);
        return n;
    };
    if (top) return count(top);
    int n = 0;
    for (const CTreeItem* root : m_roots)
        n += count(root);
    return n;
}

BOOL CXSuperGridCtrl::DeleteTreeItem(CTreeItem* item) {
    if (!item) return FALSE;
    std::vector<CTreeItem*>* siblings = nullptr;
    // A root's siblings are m_roots; any other item's siblings are its parent's child list.
    if (IsRootItem(item)) {
        siblings = &m_roots;
    } else {
        // The item must hang below a root: a parent chain ending elsewhere is no item of this grid.
        const CTreeItem* top = item;
        while (top->m_pParent) top = top->m_pParent;
        if (!item->m_pParent || !IsRootItem(top)) return FALSE;
        siblings = &item->m_pParent->m_listChild;
    }
    // An item missing from that list is refused.
    auto it = std::find(siblings->begin(), siblings->end(), item);
    if (it == siblings->end()) return FALSE;
    SetRedraw(FALSE);
    const int row = GetRowOfItem(item);
    if (row >= 0) {
        // The item's row and the rows right after it that show its descendants.
        int last = row;
        // The rows after the item's row belong to its subtree for as long as their items lie in
        // it. They are deleted from the last one up.
        while (last + 1 < GetItemCount() && IsInSubtree(item, GetTreeItem(last + 1)))
            ++last;
        for (int r = last; r >= row; --r)
            DeleteItem(r);
    }
    siblings->erase(it);
    FreeItem(item);
    RenumberRows();
    SetRedraw(TRUE);
    return TRUE;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::GetRootAt(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= m_roots.size()) return nullptr;
    return m_roots[static_cast<std::size_t>(position)];
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::GetNextRoot(const CTreeItem* root) const {
    const int at = GetRootPosition(root);
    // The root after root, or null for the last root or for an item that is not a root.
    return at < 0 ? nullptr : GetRootAt(at + 1);
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::GetFirstChild(const CTreeItem* item) {
    return item && !item->m_listChild.empty() ? item->m_listChild.front() : nullptr;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::GetLastChild(const CTreeItem* item) {
    return item && !item->m_listChild.empty() ? item->m_listChild.back() : nullptr;
}

CXSuperGridCtrl::CTreeItem* CXSuperGridCtrl::GetNextChild(const CTreeItem* child) {
    if (!child || !child->m_pParent) return nullptr;
    const auto& siblings = child->m_pParent->m_listChild;
    auto it = std::find(siblings.begin(), siblings.end(), child);
    // Null for a root (it has no parent), for an item missing from its parent's list, and for the
    // last child.
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

BOOL CXSuperGridCtrl::AddChild(CTreeItem* parent, CTreeItem* child) {
    // Refuses a child that is already placed (it has a parent or is a root), and a parent inside
    // the child's own subtree, which would make a cycle.
    if (!parent || !child || child->m_pParent || IsRootItem(child) || IsInSubtree(child, parent)) return FALSE;
    child->m_pParent = parent;
    parent->m_listChild.push_back(child);
    // Levels follow the new parent, all the way down.
    std::function<void(CTreeItem*, int)> indent = [&](CTreeItem* node, int level) {
        node->m_nIndent = level;
        // No item of the moved subtree has a row yet.
        node->m_nIndex = -1;
        for (CTreeItem* c : node->m_listChild)
            indent(c, level + 1);
    };
    indent(child, parent->m_nIndent + 1);
    // A shown item enters without its children shown.
    if (ItemHasChildren(child)) {
        std::function<void(CTreeItem*)> collapse = [&](CTreeItem* node) {
            if (ItemHasChildren(node)) node->m_bHideChildren = TRUE;
            for (CTreeItem* c : node->m_listChild)
                collapse(c);
        };
        collapse(child);
    }
    const int parentRow = GetRowOfItem(parent);
    if (parentRow >= 0 && !parent->m_bHideChildren) {
        // The child is last in its parent's list and collapsed, so its row is the one right after
        // the parent's other shown descendants.
        const int row = GetRowOfItem(child);
        const CItemInfo* info = child->m_lpNodeInfo;
        InsertItem(row, info ? info->GetItemText() : std::string());
        SetItemData(row, reinterpret_cast<DWORD_PTR>(child));
        SetItemIndent(row, child->m_nIndent);
        if (info) {
            if (info->m_bCheck) SetCheck(row, TRUE);
            for (int i = 0; i < info->GetSubItemCount(); ++i)
                SetItemText(row, i + 1, info->GetSubItemText(i));
        }
        RenumberRows();
    } else {
        parent->m_bHideChildren = TRUE; // hidden items with children are collapsed
    }
    return TRUE;
}

CRect CXSuperGridCtrl::SignBox(const CTreeItem* item, const CRect& bounds) const {
    // The plus/minus box is (w/2 + 3) by (h/2 + 3), centred in the item's indent slot and
    // vertically on the image. With 16 by 16 images and indent 2 it is 11 by 11, centred at
    // bounds.left + 24, so it runs from left + 19 to left + 30.
    const int w = m_cxImage, h = m_cyImage;
    const int boxW = w / 2 + 3, boxH = h / 2 + 3;
    const int cx = bounds.left + item->m_nIndent * w - w / 2;
    const int cy = bounds.top + (bounds.Height() - h) / 2 + w / 2;
    const int left = cx - boxW / 2, top = cy - boxH / 2;
    return CRect(left, top, left + boxW, top + boxH);
}

// Returns 0 when the press toggled the item's expansion and 1 otherwise: no row, no tree item, no
// children, a press outside the box, or a refused toggle. It fills hit for the caller. On the
// check box it flips both the list's check and the info's m_bCheck before looking at the box.
int CXSuperGridCtrl::HitTestSign(int x, int y, LVHITTESTINFO& hit) {
    hit.pt = CPoint(x, y);
    SubItemHitTest(&hit);
    const int row = hit.iItem;
    if (row < 0) return 1;
    bool checkHit = false;
    if (GetExtendedStyle() & LVS_EX_CHECKBOXES) {
        // For a press on the item, the check box lies between the icon's left edge and the label.
        if (hit.flags == LVHT_ONITEM) {
            CRect icon, label;
            GetItemRect(row, &icon, LVIR_ICON);
            GetItemRect(row, &label, LVIR_LABEL);
            checkHit = x > icon.left && x < label.left;
        } else {
            checkHit = (hit.flags & LVHT_ONITEMSTATEICON) != 0;
        }
    }
    CTreeItem* item = GetTreeItem(row);
    if (!item) return 1;
    if (checkHit) {
        SetCheck(row, !GetCheck(row));
        if (item->m_lpNodeInfo) item->m_lpNodeInfo->m_bCheck = !item->m_lpNodeInfo->m_bCheck;
    }
    if (!ItemHasChildren(item)) return 1;
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    if (!SignBox(item, bounds).PtInRect(CPoint(x, y))) return 1;
    return ToggleItem(item, row) ? 0 : 1;
}

bool CXSuperGridCtrl::ToggleItem(CTreeItem* item, int row) {
    // Expands a collapsed item or collapses an open one, as the hooks allow,
    // then repaints its row and shows the last row it opened.
    SetRedraw(FALSE);
    bool toggled = false;
    int last = row;
    if (item->m_bHideChildren) {
        if (CanExpand(item, row)) {
            last = ExpandItem(item, row);
            AfterExpand(item, row);
            toggled = true;
        }
    } else if (CanCollapse(item)) {
        CollapseItem(item);
        AfterCollapse(item);
        // After a collapse, the item's own row, refreshed by CollapseItem, is the one to show.
        last = item->m_nIndex;
        toggled = true;
    }
    SetRedraw(TRUE);
    // A refused toggle repaints and scrolls nothing.
    if (!toggled) return false;
    InvalidateRow(row);
    EnsureVisible(last, TRUE);
    return true;
}

void CXSuperGridCtrl::InvalidateRow(int row) {
    if (row < 0) return;
    RedrawItems(row, row);
}

void CXSuperGridCtrl::ScrollColumnIntoView(int column) {
    // x is where the column starts in client coordinates: the row's left edge (negative when
    // scrolled right) plus the widths of the columns shown before it. With the row at -100, 150
    // pixels of columns before, a width of 200 and a client right of 220, x is 50; 250 > 220, so
    // the list scrolls by 50.
    if (column < 0 || GetItemCount() == 0) return;
    CRect bounds;
    GetItemRect(0, &bounds, LVIR_BOUNDS);
    int x = bounds.left;
    for (int p = 0; p < GetColumnDisplayPosition(column); ++p)
        x += GetColumnWidth(GetColumnAtPosition(p));
    const int w = GetColumnWidth(column);
    CRect client;
    GetClientRect(&client);
    if (x < 0 || x + w > client.right) {
        Scroll(CSize(x, 0));
        Invalidate();
    }
}

BOOL CXSuperGridCtrl::SetSubItemImageList(const CGridImageList* list) {
    if (!list) return FALSE;
    return m_subItemImages.CopyFrom(*list);
}

void CXSuperGridCtrl::SortRoots(BOOL children) {
    // Texts compare byte by byte, and an item without an info counts as an empty text; the stable
    // sort keeps equal texts in their order.
    auto byText = [](const CTreeItem* a, const CTreeItem* b) {
        const std::string ta = a->m_lpNodeInfo ? a->m_lpNodeInfo->GetItemText() : std::string();
        const std::string tb = b->m_lpNodeInfo ? b->m_lpNodeInfo->GetItemText() : std::string();
        return ta < tb;
    };
    std::function<void(CTreeItem*)> sortChildren = [&](CTreeItem* node) {
        std::stable_sort(node->m_listChild.begin(), node->m_listChild.end(), byText);
        for (CTreeItem* child : node->m_listChild)
            sortChildren(child);
    };
    std::stable_sort(m_roots.begin(), m_roots.end(), byText);
    if (children)
        for (CTreeItem* root : m_roots)
            sortChildren(root);
    // Rows follow the tree again: roots with their shown descendants.
    SetRedraw(FALSE);
    // All rows are rebuilt from the sorted tree: each node gets a row and an open node's children
    // follow it, so collapsed states carry over.
    DeleteAllItems();
    std::function<void(CTreeItem*)> addRows = [&](CTreeItem* node) {
        const int row = GetItemCount();
        const CItemInfo* info = node->m_lpNodeInfo;
        InsertItem(row, info ? info->GetItemText() : std::string());
        SetItemData(row, reinterpret_cast<DWORD_PTR>(node));
        SetItemIndent(row, node->m_nIndent);
        if (info)
            for (int i = 0; i < info->GetSubItemCount(); ++i)
                SetItemText(row, i + 1, info->GetSubItemText(i));
        if (!node->m_bHideChildren)
            for (CTreeItem* child : node->m_listChild)
                addRows(child);
    };
    for (CTreeItem* root : m_roots)
        addRows(root);
    RenumberRows();
    SetRedraw(TRUE);
}

// --- Drawing -------------------------------------------------------------------

int CXSuperGridCtrl::MeasureItem() const {
    CImageDC dc(1, 1);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_font));
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // Row height is the font's height and external leading plus 4, measured on a 1 by 1 image DC
    // so that no window is needed.
    return tm.tmHeight + tm.tmExternalLeading + 4;
}

std::string CXSuperGridCtrl::FitTextWithEllipsis(CDC* dc, const std::string& text, int width, int margin) {
    // A text that fits, margin included, comes back unchanged, as does an empty text.
    if (text.empty() || dc->GetTextExtent(text).cx + margin <= width) return text;
    // m_fitBuffer holds the text being shortened, and the returned string is a copy of it.
    m_fitBuffer = text;
    const int dots = dc->GetTextExtent("...").cx;
    while (m_fitBuffer.size() > 1) {
        // Remove one character (a whole UTF-8 sequence).
        std::size_t cut = m_fitBuffer.size() - 1;
        // Backs up from the last byte over UTF-8 continuation bytes (10xxxxxx) to the lead byte
        // and cuts there. 'ab' followed by a three-byte character (5 bytes) becomes 'ab'.
        while (cut > 0 && (static_cast<unsigned char>(m_fitBuffer[cut]) & 0xC0) == 0x80)
            --cut;
        m_fitBuffer.resize(cut);
        // Stops once the dots fit after the shortened text, or when a single byte remains; that
        // byte is kept with the dots even if they do not fit.
        if (m_fitBuffer.size() <= 1 || dots + margin + dc->GetTextExtent(m_fitBuffer).cx < width) break;
    }
    m_fitBuffer += "...";
    return m_fitBuffer;
}

// Draws one row's connecting lines from the cached rows (m_nIndex) and levels, so rows must be
// renumbered first. Each level, from the item up to a root's child, is scanned from its last
// sibling, and the first decisive sibling sets the shape. At the item's level, a later sibling
// gives a vertical line with a stub and the item being last gives an elbow. At an ancestor's
// level, a later sibling of that ancestor carries a vertical line through the row, and the
// ancestor being last gives none.
void CXSuperGridCtrl::DrawTreeLines(CDC* dc, CTreeItem* item, int row, const CRect& bounds) {
    const int w = m_cxImage, h = m_cyImage;
    const int c0 = GetColumnWidth(0);
    CPen* oldPen = dc->SelectObject(&m_linePen);
    const int myIndent = item->m_nIndent;
    const int yMid = bounds.top + (bounds.Height() - h) / 2 + w / 2;
    auto xOf = [&](int k) { return bounds.left + k * w - w / 2; };
    for (CTreeItem* node = item; node->m_pParent; node = node->m_pParent) {
        const auto& siblings = node->m_pParent->m_listChild;
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
            const CTreeItem* s = *it;
            const int sRow = s->m_nIndex, sIndent = s->m_nIndent;
            const int x = xOf(sIndent);
            // The horizontal stub never runs past column 0's right edge.
            const int stub = std::min(c0, x + w / 2);
            if (sRow < row && sIndent < myIndent) break;
            if (sRow == row && sIndent == myIndent) {
                dc->MoveTo(x, bounds.top);
                dc->LineTo(x, yMid);
                dc->LineTo(stub, yMid);
                break;
            }
            if (sRow > row && sIndent == myIndent) {
                dc->MoveTo(x, yMid);
                dc->LineTo(stub, yMid);
                dc->MoveTo(x, bounds.top);
                dc->LineTo(x, bounds.bottom);
                break;
            }
            if (sRow > row && sIndent < myIndent) {
                dc->MoveTo(x, bounds.top);
                dc->LineTo(x, bounds.bottom);
                break;
            }
        }
    }
    // Items with children get the box with a minus, plus a vertical bar when collapsed. When open,
    // a line runs from below the image to the row's foot one slot further right, where the
    // children's lines start.
    if (ItemHasChildren(item)) {
        const CRect box = SignBox(item, bounds);
        dc->SelectObject(&m_boxPen);
        CBrush* oldBrush = dc->SelectObject(&m_boxBrush);
        dc->Rectangle(box);
        dc->SelectObject(oldBrush);
        dc->SelectObject(&m_signPen);
        const int cx = bounds.left + item->m_nIndent * w - w / 2;
        const int cy = yMid;
        dc->MoveTo(cx - 2, cy);
        dc->LineTo(cx + 3, cy);
        if (item->m_bHideChildren) {
            dc->MoveTo(cx, cy - 2);
            dc->LineTo(cx, cy + 3);
        } else {
            dc->SelectObject(&m_linePen);
            dc->MoveTo(cx + w, bounds.top + (bounds.Height() - h) / 2 + h);
            dc->LineTo(cx + w, bounds.bottom);
        }
    }
    dc->SelectObject(oldPen);
}

void CXSuperGridCtrl::DrawFocusCell(CDC* dc, int row, int column, int offset) {
    // Only the current column gets the focus colour; offset leaves out a cell image at the cell's
    // left.
    if (column != m_nCurrentColumn) return;
    CRect r;
    if (column == 0)
        GetItemRect(row, &r, LVIR_LABEL);
    else
        GetSubItemRect(row, column, LVIR_BOUNDS, &r);
    r.left += offset;
    dc->FillSolidRect(r, GetFocusCellColor());
    CBrush frame(RGB(0, 0, 0));
    dc->FrameRect(r, &frame);
}

void CXSuperGridCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
    // Only whole-row draws are handled, and nothing is drawn until the small image list exists;
    // after the first successful look-up it is cached in m_pSmallCached.
    if (draw->CtlType != ODT_LISTVIEW || !(draw->itemAction & ODA_DRAWENTIRE)) return;
    if (!m_pSmallCached) m_pSmallCached = GetImageList(LVSIL_SMALL);
    if (!m_pSmallCached) return;
    CDC* dc = draw->pDC;
    const int row = static_cast<int>(draw->itemID);
    CTreeItem* item = reinterpret_cast<CTreeItem*>(draw->itemData);
    if (!item) return;
    CFont* oldFont = dc->SelectObject(&m_font);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const int image = GetRowImage(item);
    // The row's image comes from GetRowImage and is written into the list when it differs; -1
    // leaves the list's own image.
    if (image != -1 && image != GetItemImage(row)) SetItemImage(row, image);
    const int indent = GetItemIndent(row);
    const CRect& rc = draw->rcItem;
    const int w = m_cxImage, h = m_cyImage;
    // The image's top, centred in the row: a row from 0 to 20 with 16-pixel images gives 4 - 2 =
    // 2.
    const int imageTop = (rc.bottom - h) - (rc.bottom - h - rc.top) / 2;
    const int x0 = rc.left;
    const int c0 = GetColumnWidth(0);
    // d is how far the item's image slot, which ends at x0 + (indent + 1) * w, reaches past column
    // 0's right edge, or w when it ends 2 or more pixels short of it. Once the slot lies wholly
    // beyond the column, neither the image nor the lines are drawn. With w 16, indent 2 and column
    // 0 40 wide, the slot ends at 48, d is 8 and w - d is 8.
    const int d = x0 + (indent + 1) * w > c0 - 2 ? x0 + (indent + 1) * w - c0 : w;
    if (w - d >= 0) {
        m_pSmallCached->Draw(dc, GetItemImage(row), CPoint(x0 + indent * w, imageTop), w - d,
                             GetItemState(row, LVIS_DROPHILITED) ? TRUE : FALSE);
        DrawTreeLines(dc, item, row, rc);
    }
    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    // The background runs from after the image slot (2 pixels on, but not past column 0) to the
    // row's right end.
    CRect band(std::min(rc.left + (indent + 1) * w + 2, c0 + rc.left), rc.top, rc.right, rc.bottom);
    dc->FillSolidRect(band, back);
    CRect textArea(band.left, rc.top, std::min(band.right, label.right), rc.bottom);
    const CItemInfo* info = item->m_lpNodeInfo;
    COLORREF textBack = back;
    // m_clf, when not -1, colours the label area.
    if (info && info->m_clf != static_cast<COLORREF>(-1)) {
        dc->FillSolidRect(textArea, info->m_clf);
        textBack = info->m_clf;
    }
    // A selected row with column 0 current shows the label in the focus colour with a black frame,
    // as DrawFocusCell does for the other columns.
    if (selected && m_nCurrentColumn == 0) {
        dc->FillSolidRect(textArea, GetFocusCellColor());
        CBrush frame(RGB(0, 0, 0));
        dc->FrameRect(textArea, &frame);
        textBack = GetFocusCellColor();
    }
    if (CGridImageList* states = GetImageList(LVSIL_STATE)) {
        // The state image index sits in bits 12 and up and counts from 1, with 0 meaning none. It
        // is drawn only when it ends inside column 0.
        const UINT stateIndex = GetItemState(row, LVIS_STATEIMAGEMASK) >> 12;
        const int ws = states->GetImageSize().cx;
        if (stateIndex > 0 && x0 + (indent + 1) * w + ws < c0)
            states->Draw(dc, static_cast<int>(stateIndex) - 1, CPoint(x0 + indent * w + ws, imageTop));
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(fore);
    dc->SetBkColor(textBack);
    const std::string text = info ? info->GetItemText() : std::string();
    CRect textRect(label.left + 2, label.top, label.right - 2, label.bottom);
    if (textRect.Width() > 0)
        dc->DrawText(FitTextWithEllipsis(dc, text, label.Width(), 2), &textRect, kTextFormat);
    int left = label.right;
    for (int c = 1; c < GetColumnCount(); ++c) {
        CRect cell;
        GetSubItemRect(row, c, LVIR_BOUNDS, &cell);
        left = cell.left;
        const int width = GetColumnWidth(c);
        // Cells of zero width or outside the clip rectangle are skipped; column c shows sub-item c
        // - 1.
        if (width > 0 && cell.right > draw->rcClip.left && cell.left < draw->rcClip.right) {
            int offset = 0;
            if (info) {
                const COLORREF cellColor = info->GetCellColor(c - 1);
                if (cellColor != static_cast<COLORREF>(-1)) dc->FillSolidRect(cell, cellColor);
                const int cellImage = info->GetCellImage(c - 1);
                if (cellImage >= 0) {
                    m_subItemImages.Draw(dc, cellImage, CPoint(cell.left, imageTop));
                    // A cell image pushes the text right by the image width plus 2.
                    offset = w + 2;
                }
            }
            const std::string sub = info ? info->GetSubItemText(c - 1) : std::string();
            const std::string fitted = FitTextWithEllipsis(dc, sub, width - offset, 6);
            UINT align = DT_LEFT;
            // A shortened text stays left-aligned so its dots show; only a whole text takes its
            // column's alignment.
            if (fitted == sub) {
                const int fmt = GetColumnFormat(c);
                align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            }
            // The focus cell is not drawn while a drag is under way.
            if (selected && !m_bDragging) DrawFocusCell(dc, row, c, offset);
            CRect r(cell.left + offset + 6, cell.top, cell.right - 6, cell.bottom);
            if (r.Width() > 0) dc->DrawText(fitted, &r, align | kTextFormat);
        }
        (void)left;
    }
    dc->SelectObject(oldFont);
}

// --- Input ---------------------------------------------------------------------

// The common start of a click: focus, the hit cell, the derived grid's and the
// plus/minus box's say, the current column scrolled into view and the list's
// own handling. False when the click goes no further.
bool CXSuperGridCtrl::BeginCellClick(CPoint point, LVHITTESTINFO& hit) {
    if (!HasFocus()) SetFocus();
    hit.pt = point;
    SubItemHitTest(&hit);
    if (!CanProcessClick(hit)) return false;
    // HitTestSign repeats the hit test into hit, and a press that toggled the item ends the click
    // here.
    if (HitTestSign(point.x, point.y, hit) == 0) return false;
    if (hit.iItem < 0) return false;
    m_nCurrentColumn = GetColumnDisplayPosition(hit.iSubItem);
    ScrollColumnIntoView(hit.iSubItem);
    // Default passes the press to the list's own handling before OnCellClick or OnCellDoubleClick
    // sees it.
    Default();
    return true;
}

void CXSuperGridCtrl::OnLButtonDown(UINT flags, CPoint point) {
    LVHITTESTINFO hit;
    if (!BeginCellClick(point, hit)) return;
    OnCellClick(flags, point, hit);
    InvalidateRow(hit.iItem);
}

void CXSuperGridCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    LVHITTESTINFO hit;
    if (!BeginCellClick(point, hit)) return;
    OnCellDoubleClick(flags, point, hit);
    InvalidateRow(hit.iItem);
}

void CXSuperGridCtrl::OnDblClkNotify(const NMLISTVIEW& nm) {
    if (!HasFocus()) SetFocus();
    LVHITTESTINFO hit;
    hit.pt = nm.ptAction;
    SubItemHitTest(&hit);
    if (!CanProcessClick(hit)) return;
    LVHITTESTINFO signHit;
    // signHit only serves the box test, and the toggle acts on the selected row rather than the
    // hit one.
    if (HitTestSign(nm.ptAction.x, nm.ptAction.y, signHit) == 0 || hit.iItem < 0) return;
    const int row = GetSelectedRow();
    CTreeItem* item = GetTreeItem(row);
    // A double-click on an item with children expands or collapses it, as far as the hooks allow.
    if (!item || !ItemHasChildren(item)) return;
    ToggleItem(item, row);
}

BOOL CXSuperGridCtrl::OnNotifyReflect(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Returns TRUE for the codes handled here and FALSE for others; for a click, OnClickNotify
    // gives the answer.
    switch (header->code) {
    case NM_DBLCLK:
        OnDblClkNotify(*reinterpret_cast<NMLISTVIEW*>(header));
        return TRUE;
    case NM_CLICK:
        return OnClickNotify(*reinterpret_cast<NMLISTVIEW*>(header));
    case LVN_ENDLABELEDIT:
        OnEndLabelEdit(*reinterpret_cast<NMLVDISPINFO*>(header));
        return TRUE;
    case LVN_BEGINDRAG:
        OnBeginDragItem(*reinterpret_cast<NMLISTVIEW*>(header));
        return TRUE;
    default:
        return FALSE;
    }
}

void CXSuperGridCtrl::OnScrollBar(BOOL vertical) {
    (void)vertical;
    if (!HasFocus()) SetFocus(); // ends an open in-place editor
}

// --- Editing -------------------------------------------------------------------

void CXSuperGridCtrl::OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) {
    (void)flags, (void)point;
    const int row = hit.iItem;
    if (row < 0) return;
    // Column 0 edits the item text in an editor over the label; any other column goes to EditCell.
    if (hit.iSubItem == 0) {
        CRect label;
        GetItemRect(row, &label, LVIR_LABEL);
        auto* edit = new CListEditCtrl(this, row, 0, GetItemText(row, 0));
        // An editor that could not be created is deleted here; a created one is not stored by the
        // grid.
        if (!edit->Create(this, label, IDC_GRID_EDIT_LABEL, LVCFMT_LEFT, GetItemText(row, 0))) delete edit;
        return;
    }
    EditCell(row, hit.iSubItem);
}

// Scrolls the row into view, and when the cell starts left or right of the client area, scrolls
// sideways so that it starts at 0. The editor's right edge is the column's width from there,
// clipped to the client area: a cell at x 300, 120 wide, in a 350-wide client gives 300 to 350.
BOOL CXSuperGridCtrl::CellEditorRect(int row, int column, CRect& cell) {
    if (!EnsureVisible(row, TRUE)) return FALSE;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, &cell)) return FALSE;
    CRect client;
    GetClientRect(&client);
    if (cell.left < 0 || cell.left > client.right) {
        Scroll(CSize(cell.left, 0));
        cell.left = 0;
    }
    cell.right = std::min(cell.left + GetColumnWidth(column), client.right);
    return TRUE;
}

CWnd* CXSuperGridCtrl::EditCell(int row, int column) {
    CRect cell;
    if (!CellEditorRect(row, column, cell)) return nullptr;
    CTreeItem* item = GetTreeItem(row);
    // A cell with an image starts its editor after the image; the info's index for column c is c -
    // 1.
    if (item && item->m_lpNodeInfo && item->m_lpNodeInfo->GetCellImage(column - 1) >= 0)
        cell.left += m_cxImage;
    const std::string text = GetItemText(row, column);
    auto* edit = new CListEditCtrl(this, row, column, text);
    if (!edit->Create(this, cell, IDC_GRID_EDIT_CELL, GetColumnFormat(column), text)) {
        delete edit;
        return nullptr;
    }
    return edit;
}

CWnd* CXSuperGridCtrl::ShowComboInCell(int row, int column, const std::vector<std::string>& entries) {
    const std::string text = GetItemText(row, column);
    CRect cell;
    if (!CellEditorRect(row, column, cell)) return nullptr;
    // The toolkit's drop-down brings its own room for the list: the box keeps the row's height.
    auto* combo = new CComboInListView(this, row, column, entries);
    if (!combo->Create(this, cell, IDC_GRID_COMBO, entries)) {
        delete combo;
        return nullptr;
    }
    // The first entry equal to the cell's text is selected; with no match, none is.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (entries[static_cast<std::size_t>(i)] == text) {
            combo->SetCurSel(i);
            break;
        }
    return combo;
}

void CXSuperGridCtrl::OnCellEdited(CTreeItem* item, const LVITEMINFO& edited) {
    const std::string text = edited.pszText ? edited.pszText : "";
    if (item && item->m_lpNodeInfo) {
        // Column 0 is the item text and column c is sub-item c - 1.
        if (edited.iSubItem == 0)
            item->m_lpNodeInfo->SetItemText(text);
        else
            item->m_lpNodeInfo->SetSubItemText(edited.iSubItem - 1, text);
        AttachItemInfo(item, item->m_lpNodeInfo, FALSE);
    }
    // The list's text is set even when the row has no info.
    SetItemText(edited.iItem, edited.iSubItem, text);
}

void CXSuperGridCtrl::OnEndLabelEdit(const NMLVDISPINFO& info) {
    // A null text is a cancelled edit (Escape) and leaves the cell as it was.
    if (!info.item.pszText || info.item.iItem == -1) return;
    CTreeItem* item = GetTreeItem(info.item.iItem);
    if (!item) return;
    OnCellEdited(item, info.item);
}

void CListEditCtrl::OnChar(UINT ch) {
    // Escape marks the edit cancelled; both keys hand the focus back to the grid and end the edit.
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        if (ch == VK_ESCAPE) m_bVK_ESCAPE = TRUE;
        m_pGrid->SetFocus();
        OnKillFocus(); // the focus may not move in a window that is not active
        return;
    }
    // Grow with the text, up to the grid's right edge.
    CRect mine;
    GetClientRect(&mine);
    // The editor widens to the text width plus 5, up to the grid's right edge and at least 1
    // pixel. With the editor at x 100, a text 80 wide and a client right of 150, it becomes 50
    // wide.
    const int needed = GetTextWidth(GetWindowText()) + 5;
    if (mine.Width() < needed) {
        CRect client;
        m_pGrid->GetClientRect(&client);
        const CPoint origin = GetPositionInList();
        const int right = std::min(static_cast<int>(origin.x) + needed, static_cast<int>(client.right));
        MoveWindow(origin.x, origin.y, std::max(1, right - static_cast<int>(origin.x)), mine.Height());
    }
}

void CListEditCtrl::OnKillFocus() {
    // Once the editor is closing it reports nothing more.
    if (IsClosing()) return;
    const std::string text = GetWindowText();
    NMLVDISPINFO disp;
    disp.hdr.code = LVN_ENDLABELEDIT;
    disp.item.mask = LVIF_TEXT;
    disp.item.iItem = m_iItem;
    disp.item.iSubItem = m_iSubItem;
    // Escape reports a null text, which OnEndLabelEdit ignores. Otherwise the pointer goes into
    // the local copy read before Close, which lasts through the Notify call.
    disp.item.pszText = m_bVK_ESCAPE ? nullptr : text.c_str();
    disp.item.cchTextMax = static_cast<int>(text.size());
    Close();
    m_pGrid->Notify(disp.hdr);
}

// --- Dragging ------------------------------------------------------------------

std::unique_ptr<CGridImageList> CXSuperGridCtrl::MakeDragImage(int row) {
    // Null for a row outside the list or when the image list cannot be created. The picture is
    // column 0's width and the row's height.
    if (row < 0 || row >= GetItemCount()) return nullptr;
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    auto list = std::make_unique<CGridImageList>();
    if (!list->Create(std::max(1, GetColumnWidth(0)), std::max(1, static_cast<int>(bounds.Height()))))
        return nullptr;
    const int image = GetItemImage(row);
    const std::string text = GetItemText(row, 0);
    CGridImageList* small = GetImageList(LVSIL_SMALL);
    // The picture is the window background, the row's small image at the left and its text after
    // the image slot.
    list->AddPainted(1, [&](CDC& dc, int) {
        dc.FillSolidRect(CRect(0, 0, GetColumnWidth(0), bounds.Height()), GetSysColor(COLOR_WINDOW));
        if (small) small->Draw(&dc, image, CPoint(0, 0));
        dc.SelectObject(&m_font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(m_cxImage + 4, 0, text);
    });
    return list;
}

void CXSuperGridCtrl::OnBeginDragItem(const NMLISTVIEW& nm) {
    if (nm.iItem < 0) return;
    m_nDragRow = nm.iItem;
    // The list keeps its own copy of the picture; this one goes at once.
    std::unique_ptr<CGridImageList> image = MakeDragImage(m_nDragRow);
    // The drag starts only when the picture exists and DragEnter succeeds; the grid then captures
    // the mouse and keeps the press point for the timer.
    if (!image || !DragEnter(*image, 0, CPoint(0, 0), nm.ptAction)) return;
    m_lastDragPoint = nm.ptAction;
    SetCapture();
    m_bDragging = TRUE;
}

void CXSuperGridCtrl::EndDrag() {
    // Removes the drop highlight and the drag picture and releases the capture; each caller clears
    // m_bDragging itself.
    if (m_nDropRow >= 0) SetItemState(m_nDropRow, 0, LVIS_DROPHILITED);
    DragLeave();
    ReleaseCapture();
    Invalidate();
}

void CXSuperGridCtrl::OnKeyDown(UINT key) {
    // Escape ends a drag at once, as the next move with it held would.
    if (m_bDragging && key == VK_ESCAPE) {
        KillTimer(kGridDragTimer);
        EndDrag();
        m_bDragging = FALSE;
        return;
    }
    Default();
}

void CXSuperGridCtrl::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging) {
        Default();
        return;
    }
    // Each move restarts the wait, so the timer fires only when the cursor rests.
    KillTimer(kGridDragTimer);
    // A lost capture, the right or middle button alone, or a held Escape ends the drag.
    if (!HasCapture() || flags == MK_RBUTTON || flags == MK_MBUTTON || IsKeyDown(VK_ESCAPE)) {
        EndDrag();
        m_bDragging = FALSE;
        Default();
        return;
    }
    m_lastDragPoint = point;
    DragMove(point);
    LVHITTESTINFO hit;
    hit.pt = point;
    m_nDropRow = SubItemHitTest(&hit);
    // At most one other row loses its drop highlight before the hit row gets it.
    for (int r = 0; r < GetItemCount(); ++r)
        if (r != m_nDropRow && GetItemState(r, LVIS_DROPHILITED)) {
            SetItemState(r, 0, LVIS_DROPHILITED);
            break;
        }
    if (m_nDropRow >= 0) {
        SetItemState(m_nDropRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
        CRect client;
        GetClientRect(&client);
        CTreeItem* target = GetTreeItem(m_nDropRow);
        const bool topBand = point.y >= 0 && point.y <= m_cyImage;
        const bool bottomBand = point.y >= client.bottom - m_cyImage && point.y <= client.bottom;
        // The timer is armed when the cursor rests within one image height of the top or bottom
        // edge, which scrolls the list, or over a collapsed item with children, which expands it.
        if (topBand || bottomBand || (target && ItemHasChildren(target) && target->m_bHideChildren))
            SetTimer(kGridDragTimer, kGridDragTimerMs);
    }
    Default();
}

void CXSuperGridCtrl::OnTimer(UINT_PTR id) {
    if (id != kGridDragTimer) return;
    // A drag whose capture is gone ends here.
    if (!HasCapture()) {
        EndDrag();
        m_bDragging = FALSE;
        KillTimer(kGridDragTimer);
        return;
    }
    // Re-armed first, so scrolling repeats while the cursor stays in a band.
    SetTimer(kGridDragTimer, kGridDragTimerMs);
    const CPoint cursor = m_lastDragPoint;
    CRect client;
    GetClientRect(&client);
    const int top = GetTopIndex();
    const bool topBand = cursor.y >= 0 && cursor.y <= m_cyImage;
    const bool bottomBand = cursor.y >= client.bottom - m_cyImage && cursor.y <= client.bottom;
    if (topBand || bottomBand) {
        DragShowNolock(FALSE);
        // Scrolls one row up in the top band or one row down in the bottom band, with the drag
        // picture hidden meanwhile.
        Scroll(CSize(0, topBand ? -GetRowHeight() : GetRowHeight()));
        DragShowNolock(TRUE);
    }
    // When the list scrolled, the picture follows and the timer keeps running; otherwise the wait
    // is over.
    if (GetTopIndex() != top) {
        DragShowNolock(FALSE);
        DragMove(cursor);
        DragShowNolock(TRUE);
        return;
    }
    KillTimer(kGridDragTimer);
    DragMove(cursor);
    LVHITTESTINFO hit;
    hit.pt = cursor;
    m_nDropRow = SubItemHitTest(&hit);
    CTreeItem* target = GetTreeItem(m_nDropRow);
    if (target && ItemHasChildren(target) && target->m_bHideChildren && m_nDragRow >= 0) {
        CTreeItem* dragged = GetTreeItem(m_nDragRow);
        DragShowNolock(FALSE);
        SetRedraw(FALSE);
        int last = -1;
        if (CanExpand(target, m_nDropRow)) {
            last = ExpandItem(target, m_nDropRow);
            AfterExpand(target, m_nDropRow);
        }
        // Expanding inserts rows below the target, so the dragged row is looked up again.
        m_nDragRow = GetRowOfItem(dragged);
        SetRedraw(TRUE);
        if (last >= 0) EnsureVisible(last, TRUE);
        Invalidate();
        DragShowNolock(TRUE);
    }
    KillTimer(kGridDragTimer);
}

void CXSuperGridCtrl::OnLButtonUp(UINT flags, CPoint point) {
    (void)flags, (void)point;
    if (!m_bDragging) {
        Default();
        return;
    }
    KillTimer(kGridDragTimer);
    DragLeave();
    ReleaseCapture();
    m_bDragging = FALSE;
    if (m_nDropRow >= 0) SetItemState(m_nDropRow, 0, LVIS_DROPHILITED);
    // Nothing moves on a drop outside the rows or onto the dragged row itself.
    if (m_nDropRow < 0 || m_nDropRow == m_nDragRow || m_nDragRow < 0) return;
    CTreeItem* dragged = GetTreeItem(m_nDragRow);
    CTreeItem* target = GetTreeItem(m_nDropRow);
    // A root is never moved, and no item is dropped onto its own parent or into its own subtree (a
    // target inside dragged).
    if (!dragged || !target || IsRootItem(dragged) || dragged->m_pParent == target ||
        IsInSubtree(dragged, target))
        return;
    SetRedraw(FALSE);
    // The target keeps its row, since the copy lands below it.
    if (CopySubtree(target, dragged)) {
        SetItemState(m_nDropRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Looked up after the copy, which may have added a row above it. The dragged row goes
        // first; its shown descendants then start at that same row, where HideDescendants deletes
        // them.
        const int row = GetRowOfItem(dragged);
        m_nDragRow = -1;
        if (row >= 0) {
            DeleteItem(row);
            HideDescendants(dragged, row);
        }
        RemoveTreeItem(dragged);
        RenumberRows();
    }
    SetRedraw(TRUE);
    Invalidate();
}

BOOL CXSuperGridCtrl::CopySubtree(CTreeItem* target, CTreeItem* source) {
    if (!target || !source) return FALSE;
    // Infos are cloned, so the copy shares none with the source. The copy's top gets a row only
    // when the target is open, and every descendant is added without a row, which leaves each
    // copied parent collapsed.
    CItemInfo* info = source->m_lpNodeInfo ? CloneItemInfo(source->m_lpNodeInfo) : nullptr;
    CTreeItem* copy = InsertChildItem(target, info, !target->m_bHideChildren);
    std::function<void(CTreeItem*, CTreeItem*)> copyChildren = [&](CTreeItem* to, CTreeItem* from) {
        for (CTreeItem* child : from->m_listChild) {
            CItemInfo* childInfo = child->m_lpNodeInfo ? CloneItemInfo(child->m_lpNodeInfo) : nullptr;
            CTreeItem* made = InsertChildItem(to, childInfo, FALSE);
            copyChildren(made, child);
        }
    };
    copyChildren(copy, source);
    return TRUE;
}

} // namespace trelvo

namespace trelvo {

void CComboInListView::OnChar(UINT ch) {
    // Only Escape and Return end the choice here, and Escape marks it cancelled.
    if (ch != VK_ESCAPE && ch != VK_RETURN) return;
    if (ch == VK_ESCAPE) m_bVK_ESCAPE = TRUE;
    m_pGrid->SetFocus();
    OnKillFocus();
}

void CComboInListView::OnCloseUp() {
    // Closing the drop-down ends the choice and reports the entry selected at that moment.
    m_pGrid->SetFocus();
    OnKillFocus();
}

void CComboInListView::OnKillFocus() {
    // Once the box is closing nothing more is reported; the selection and its item data are read
    // before Close.
    if (IsClosing()) return;
    const int selected = GetCurSel();
    const std::string text = selected >= 0 ? GetLBText(selected) : std::string();
    const LPARAM data = selected >= 0 ? static_cast<LPARAM>(GetItemData(selected)) : 0;
    Close();
    if (selected < 0) return; // closed without a choice: nothing to report
    NMLVDISPINFO disp;
    disp.hdr.code = LVN_ENDLABELEDIT;
    disp.item.mask = LVIF_TEXT | LVIF_PARAM;
    disp.item.iItem = m_iItem;
    disp.item.iSubItem = m_iSubItem;
    // Escape reports a null text, which OnEndLabelEdit ignores; lParam carries the entry's item
    // data.
    disp.item.pszText = m_bVK_ESCAPE ? nullptr : text.c_str();
    disp.item.cchTextMax = static_cast<int>(text.size());
    disp.item.lParam = data;
    m_pGrid->Notify(disp.hdr);
}

} // namespace trelvo
