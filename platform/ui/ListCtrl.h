#pragma once
// CListCtrl: a report-style list (columns of text, one row per item, item
// data) over a table widget. Beside the usual text cells, any cell can carry a
// check box, as the suite's extended lists draw them; a left click on such a
// cell toggles it. After the list has handled a click it calls OnCellClick,
// which derived lists override, and tells its parent (NM_CLICK through
// WM_COMMAND). Changes made by the program notify nobody.
#include <string>
#include <string_view>

#include "platform/ui/Wnd.h"

// Extended styles.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
// Column formats.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// The click notification sent to the parent.
constexpr WORD NM_CLICK = 0xFFFE;

class CListCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CListCtrl)

    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    // Sets the extended styles; gives the previous ones.
    DWORD SetExtendedStyle(DWORD style);

    // Inserts a column at index (clamped to the columns there); gives its index, -1 without a list.
    int InsertColumn(int index, std::string_view heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int index);
    int GetColumnCount() const;
    int GetColumnWidth(int index) const;
    int GetColumnFormat(int index) const;

    int GetItemCount() const;
    // Inserts a row at index (clamped) with the text of column 0; gives its index, -1 without a list.
    int InsertItem(int index, std::string_view text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL SetItemText(int item, int subItem, std::string_view text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;

    // Cell check boxes: check 0 or 1 puts a box in the cell, -1 removes it.
    BOOL SetCellCheck(int item, int subItem, int check);
    // 1 ticked, 0 not, -1 when the cell has no box.
    int GetCellCheck(int item, int subItem) const;

    int GetSelectionMark() const;

    // Clicks a cell as the user would: a check-box cell toggles, then
    // OnCellClick runs and the parent is told. For tests and scripted dialogs.
    void ClickCell(int item, int subItem);

    void OnAttached() override;

protected:
    // After the list handled a left click on a cell.
    virtual void OnCellClick(int item, int subItem) {
        (void)item;
        (void)subItem;
    }

private:
    void HandleClick(int item, int subItem);
    DWORD m_dwExStyle = 0;
};
