/*
 * Dialog for building a naming list: the user picks one of six item codes, adds it to the ordered
 * list held by the composer, reorders or removes entries, and sees a preview of the resulting
 * name. Every handler changes the composer first and then rebuilds the view from it: FillChosen
 * refills the chosen list, FollowList resets the buttons and ShowPreview redraws the preview. The
 * composer is therefore the only state that lasts. OnOK asks an optional name check and keeps the
 * dialog open when that check returns a reason.
 */
#include "download/ui/Dlg_NamingZoz.h"

#include "download/logger/QirGestioneUtility.h"
#include "download/ui/DialogLook.h"
#include "platform/MessageBox.h"

namespace scarvon {

// Each list button's click goes to its handler. OK and Cancel go through the OnOK and OnCancel
// overrides instead.
CDlg_NamingZoz::CDlg_NamingZoz(CWnd* parent) : CDialog("IDD_DLG_NAMING_ZOZ", parent) {
    OnNotification(BN_CLICKED, IDC_NZ_ADD, [this] { OnAdd(); });
    OnNotification(BN_CLICKED, IDC_NZ_REMOVE, [this] { OnRemove(); });
    OnNotification(BN_CLICKED, IDC_NZ_UP, [this] { OnMoveUp(); });
    OnNotification(BN_CLICKED, IDC_NZ_DOWN, [this] { OnMoveDown(); });
    OnNotification(BN_CLICKED, IDC_NZ_CLEAR, [this] { OnClear(); });
    OnNotification(BN_CLICKED, IDC_NZ_CHOOSE_FOLDER, [this] { OnChooseFolder(); });
}

void CDlg_NamingZoz::Enable(int id, BOOL on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

BOOL CDlg_NamingZoz::OnInitDialog() {
    CDialog::OnInitDialog();
    // The folder picker and the folder field start hidden. OnChooseFolder still writes the chosen
    // path into the field.
    if (CWnd* w = GetDlgItem(IDC_NZ_CHOOSE_FOLDER)) w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_NZ_FOLDER)) w->ShowWindow(SW_HIDE);
    SetupButton(m_btnOk, *this, IDOK, 172, true, RGB(0, 175, 0));
    SetupButton(m_btnCancel, *this, IDCANCEL, 158, true, RGB(220, 0, 0));
    SetupButton(m_btnFolder, *this, IDC_NZ_CHOOSE_FOLDER, 159);
    SetupButton(m_btnAdd, *this, IDC_NZ_ADD, 154);
    SetupButton(m_btnUp, *this, IDC_NZ_UP, 152);
    SetupButton(m_btnDown, *this, IDC_NZ_DOWN, 153);
    SetupButton(m_btnRemove, *this, IDC_NZ_REMOVE, 155);
    SetupButton(m_btnClear, *this, IDC_NZ_CLEAR, 173);
    if (UsesJapaneseFont()) {
        CQirGestioneUtility().CreateJapaneseUiFont(m_font);
        for (XButton_Zkt* b : {&m_btnOk, &m_btnCancel, &m_btnFolder, &m_btnAdd, &m_btnUp, &m_btnDown,
                               &m_btnRemove, &m_btnClear})
            b->SetFont(&m_font);
        for (int id : {IDC_NZ_PREVIEW, IDC_NZ_FOLDER})
            if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_font);
    }
    TranslatableWnd texts(*this);
    GetLanguageManager(kDownloadLanguageDb)
        ->TranslateDialog("IDD_DLG_NAMING_ZOZ", "IDD_DLG_NAMING_ZOZ", IDD_DLG_NAMING_ZOZ, texts);
    if (CListBox* items = Items()) {
        items->ResetContent();
        // Each row's item data holds its code (1 to 6), so OnAdd reads the code back from the
        // selected row rather than relying on the row index.
        for (int code = 1; code <= 6; ++code) {
            int i = items->AddString(m_composer.Label(code));
            items->SetItemData(i, static_cast<DWORD_PTR>(code));
        }
        items->SetCurSel(0);
    }
    FillChosen();
    FollowList();
    ShowPreview();
    if (CListBox* chosen = Chosen()) chosen->SetCurSel(0);
    Enable(IDOK, !m_composer.IsEmpty());
    return TRUE;
}

void CDlg_NamingZoz::FillChosen() {
    CListBox* chosen = Chosen();
    if (!chosen) return;
    chosen->ResetContent();
    // Listing stops at the first zero item or at kMaxNameItems, whichever comes first, so entries
    // after a zero never appear.
    for (int i = 0; i < kMaxNameItems && m_composer.GetItem(i) != 0; ++i)
        chosen->AddString(m_composer.Label(m_composer.GetItem(i)));
}

// The buttons follow the list: an empty list leaves only "Add to name".
void CDlg_NamingZoz::FollowList() {
    CListBox* chosen = Chosen();
    const BOOL any = chosen && chosen->GetCount() > 0;
    for (int id : {IDOK, IDC_NZ_REMOVE, IDC_NZ_CLEAR, IDC_NZ_UP, IDC_NZ_DOWN})
        Enable(id, any);
    // When the list is empty, Add is forced back on. When it has entries, Add keeps whatever state
    // it had.
    if (!any) Enable(IDC_NZ_ADD, TRUE);
}

void CDlg_NamingZoz::ShowPreview() {
    m_composer.BuildPreview();
    SetDlgItemText(IDC_NZ_PREVIEW, m_composer.GetPreview());
}

void CDlg_NamingZoz::OnAdd() {
    CListBox* items = Items();
    if (!items || items->GetCurSel() < 0) return;
    int code = static_cast<int>(items->GetItemData(items->GetCurSel()));
    // This is tested before AddItem: if the list was already at kMaxNameItems, row 9 is selected
    // instead of the position AddItem returns.
    const bool full = m_composer.GetCount() >= kMaxNameItems;
    int pos = m_composer.AddItem(code);
    FillChosen();
    FollowList();
    if (CListBox* chosen = Chosen()) chosen->SetCurSel(full ? 9 : pos);
    Enable(IDOK, !m_composer.IsEmpty());
    ShowPreview();
}

void CDlg_NamingZoz::OnRemove() {
    CListBox* chosen = Chosen();
    if (!chosen) return;
    int sel = chosen->GetCurSel();
    if (sel < 0 || !m_composer.RemoveAt(sel)) return;
    // The selection moves to the row above the removed one, or stays at 0. For example, removing
    // row 3 selects row 2.
    sel = sel > 0 ? sel - 1 : 0;
    FillChosen();
    FollowList();
    chosen->SetCurSel(sel);
    ShowPreview();
}

void CDlg_NamingZoz::OnMoveUp() {
    CListBox* chosen = Chosen();
    if (!chosen) return;
    int sel = chosen->GetCurSel();
    if (sel < 0) return;
    // Only when MoveUp reports a move does the selection follow the item. For example, moving row
    // 2 up selects row 1, while row 0 stays selected.
    if (m_composer.MoveUp(sel)) --sel;
    FillChosen();
    // FillChosen's ResetContent drops the selection, so it is set again here.
    chosen->SetCurSel(sel);
    ShowPreview();
}

void CDlg_NamingZoz::OnMoveDown() {
    CListBox* chosen = Chosen();
    if (!chosen) return;
    int sel = chosen->GetCurSel();
    if (sel < 0) return;
    if (m_composer.MoveDown(sel)) ++sel;
    FillChosen();
    chosen->SetCurSel(sel);
    ShowPreview();
}

void CDlg_NamingZoz::OnClear() {
    m_composer.Clear();
    FillChosen();
    FollowList();
    // Clearing empties the list, so OK is switched off explicitly.
    Enable(IDOK, FALSE);
    ShowPreview();
}

void CDlg_NamingZoz::OnChooseFolder() {
    std::string folder = CQirGestioneUtility().BrowseForFolder(
        this, DownloadText("Choose ZOZ folder", "CONF_APP_MESSAGES", "IDS_MSGAPP_426_CHOOSE_ZOZ_FOLDER"));
    if (!folder.empty()) SetDlgItemText(IDC_NZ_FOLDER, folder);
}

void CDlg_NamingZoz::OnOK() {
    if (m_nameCheck) {
        // A non-empty string is the refusal: it is shown as a warning and the dialog stays open
        // with the list unchanged.
        if (const std::string refused = m_nameCheck(m_composer); !refused.empty()) {
            AfxMessageBox(refused, MB_ICONWARNING);
            return;
        }
    }
    CDialog::OnOK();
}

} // namespace scarvon
