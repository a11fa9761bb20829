/*
 * Shows the clear-memory question: the constructor makes OK close with IDOK, and OnInitDialog
 * translates the template, sets the Japanese font on both buttons for language 5, and gives Cancel
 * the focus.
 */
#include "download/ui/DlgClearMemoryReq.h"

#include "download/ui/DialogSupport.h"

namespace scarvon {

CDlg_ClearMemoryReq::CDlg_ClearMemoryReq(CWnd* parent) : CDialog("IDD_DLG_CLEAR_MEM", parent) {
    OnNotification(BN_CLICKED, IDOK, [this] { CDialog::OnOK(); });
}

BOOL CDlg_ClearMemoryReq::OnInitDialog() {
    CDialog::OnInitDialog();
    TranslateDownloadDialog(*this, "IDD_DLG_CLEAR_MEM", "IDD_DLG_CLEAR_MEM", IDD_DLG_CLEAR_MEM);
    if (UsesJapaneseUiFont()) ApplyJapaneseUiFont(*this, m_font, {IDOK, IDCANCEL});
    // The default button keeps the focus: Return does not clear.
    if (CWnd* keep = GetDlgItem(IDCANCEL)) keep->SetFocus();
    return TRUE;
}

} // namespace scarvon
