/*
 * Applies translated texts to windows and menus. Dialogs and form views set the text of child
 * controls found by id. Menus rewrite an item's string in place through Rename, which reads the
 * item's state first so that the renamed item keeps its id, its grey state and its check mark.
 */
#include "analysis/foundations/WindowLanguageTargets.h"

#include "platform/ui/frames/DocView.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/windows/Wnd.h"

namespace trelvo {

namespace {

// False when the parent has no child with that id, so the caller learns that the text went
// nowhere.
bool SetChildText(CWnd& parent, int controlId, const std::string& text) {
    CWnd* control = parent.GetDlgItem(controlId);
    if (!control) return false;
    control->SetWindowText(text);
    return true;
}

// Renames an item, keeping its id and its enabled and checked states.
bool Rename(CMenu& menu, UINT item, UINT by, const std::string& text) {
    UINT state = menu.GetMenuState(item, by);
    if (state == kMenuError || (state & MF_SEPARATOR)) return false;
    UINT id = (by & MF_BYPOSITION) ? menu.GetMenuItemID(static_cast<int>(item)) : item;
    // ModifyMenu replaces the item's flags, so only the grey state is passed on and the check mark
    // is set again afterwards; popups get no check mark.
    if (!menu.ModifyMenu(item, by | MF_STRING | (state & MF_GRAYED), id, text)) return false;
    if (!(state & MF_POPUP) && (state & MF_CHECKED)) menu.CheckMenuItem(item, by | MF_CHECKED);
    return true;
}

} // namespace

void CWndLangTarget::SetCaption(const std::string& text) {
    m_wnd.SetWindowText(text);
}

bool CWndLangTarget::SetControlText(int controlId, const std::string& text) {
    return SetChildText(m_wnd, controlId, text);
}

void CFormViewLangTarget::SetCaption(const std::string& text) {
    // Without a parent frame, the caption is dropped.
    if (CFrameWnd* frame = m_view.GetParentFrame()) frame->SetWindowText(text);
}

bool CFormViewLangTarget::SetControlText(int controlId, const std::string& text) {
    return SetChildText(m_view, controlId, text);
}

bool CMenuLangTarget::SetTextByCommand(UINT commandId, const std::string& text) {
    return Rename(m_menu, commandId, MF_BYCOMMAND, text);
}

bool CMenuLangTarget::SetBarItemText(int position, const std::string& text) {
    return position >= 0 && Rename(m_menu, static_cast<UINT>(position), MF_BYPOSITION, text);
}

bool CMenuLangTarget::SetDropDownItemText(int barPosition, int position, const std::string& text) {
    CMenu* sub = m_menu.GetSubMenu(barPosition);
    return sub && position >= 0 && Rename(*sub, static_cast<UINT>(position), MF_BYPOSITION, text);
}

} // namespace trelvo
