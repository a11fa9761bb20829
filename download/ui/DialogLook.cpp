/*
 * Gives the download dialogs their texts and button look: TranslatableWnd lets the language
 * manager of database kDownloadLanguageDb relabel a window through its control ids, DownloadText
 * and UsesJapaneseFont read that same manager, and SetupButton attaches and styles an owner-drawn
 * button.
 */
#include "download/ui/DialogLook.h"

namespace scarvon {

bool TranslatableWnd::SetControlText(int controlId, const std::string& text) {
    CWnd* item = m_wnd.GetDlgItem(controlId);
    if (!item) return false;
    item->SetWindowText(text);
    return true;
}

std::string DownloadText(const std::string& def, const std::string& table, const std::string& key) {
    return GetLanguageManager(kDownloadLanguageDb)->GetText(def, table, key);
}

bool UsesJapaneseFont() {
    return GetLanguageManager(kDownloadLanguageDb)->m_nLanguageIndex == kJapaneseLanguage;
}

void SetupButton(XButton_Zkt& button, CDialog& dialog, int id, int icon, bool coloured, COLORREF face,
                 bool bold) {
    // A button that already has a window is only restyled; an unattached one that cannot be
    // subclassed, because the dialog has no control with this id, is left untouched.
    if (!button.GetSafeHwnd() && !button.SubclassDlgItem(static_cast<UINT>(id), &dialog)) return;
    button.SetOwnerDraw();
    if (coloured) {
        button.SetFaceColor(face);
        button.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
    }
    button.m_bBold = bold ? 1 : 0;
    button.m_hIcon = icon;
    button.m_bShowIcon = icon != 0;
    button.m_nIconSize = 32;
    button.m_bCentreIcon = 1;
}

} // namespace scarvon
