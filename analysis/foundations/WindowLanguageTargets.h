#pragma once
// The window layer's dialogs, form views and menus as targets of the language
// manager's translations (LanguageTargets.h).
#include <string>

#include "analysis/foundations/LanguageTargets.h"

class CWnd;
class CMenu;
class CFormView;

namespace trelvo {

// A dialog (or any window with child controls): the caption is the window's
// text, controls are found by id.
class CWndLangTarget : public ILangDialogTarget {
public:
    explicit CWndLangTarget(CWnd& wnd) : m_wnd(wnd) {}
    void SetCaption(const std::string& text) override;
    bool SetControlText(int controlId, const std::string& text) override;

private:
    CWnd& m_wnd;
};

// A form view: its controls as a dialog's, the caption on the view's frame window.
class CFormViewLangTarget : public ILangDialogTarget {
public:
    explicit CFormViewLangTarget(CFormView& view) : m_view(view) {}
    void SetCaption(const std::string& text) override;
    bool SetControlText(int controlId, const std::string& text) override;

private:
    CFormView& m_view;
};

// A menu bar: items renamed keep their ids and states.
class CMenuLangTarget : public ILangMenuTarget {
public:
    explicit CMenuLangTarget(CMenu& menu) : m_menu(menu) {}
    bool SetTextByCommand(UINT commandId, const std::string& text) override;
    bool SetBarItemText(int position, const std::string& text) override;
    bool SetDropDownItemText(int barPosition, int position, const std::string& text) override;

private:
    CMenu& m_menu;
};

} // namespace trelvo
