#pragma once
// The run tab strip of a run view as the document's tab helpers see it: a
// CXTabCtrl behind ILapTabControl. Texts are given and read without thinking
// of the close mark's blanks (the control adds them to closable tabs).
#include "analysis/controls/XTabCtrl.h"
#include "analysis/shell/TrelvoDocInterfaces.h"

namespace trelvo {

class CXTabCtrlLapTabs : public ILapTabControl {
public:
    explicit CXTabCtrlLapTabs(CXTabCtrl& tabs) : m_tabs(tabs) {}
    int GetItemCount() const override { return m_tabs.GetItemCount(); }
    std::string GetItemText(int index) const override { return m_tabs.GetItemText(index); }
    void SetItemText(int index, const std::string& text) override {
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        m_tabs.SetItem(index, &item);
    }
    void InsertItem(int index, const std::string& text, BYTE flag) override {
        m_tabs.InsertItem(index, text, flag);
    }
    void DeleteItem(int index) override { m_tabs.DeleteItem(index); }
    int GetCurSel() const override { return m_tabs.GetCurSel(); }
    void SetCurSel(int index) override { m_tabs.SetCurSel(index); }

private:
    CXTabCtrl& m_tabs;
};

} // namespace trelvo
