/*
 * Draws the language flags and runs the language choice. The constructor ties each radio button to
 * a row, and OnInitDialog gives each flag its language and ties its click to the same row. Every
 * choice sets the language in the manager at once and translates the dialog again. RunModal must
 * set the manager and the starting language before DoModal, because OnInitDialog and OnOK read
 * both. OK first writes the language file; the restart notice is shown only when the language
 * differs from the starting one.
 */
#include "analysis/dialogs/Dlg_SelLanguage.h"

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/MouseMessages.h"

namespace trelvo {

using namespace sel_language;

namespace {

// Horizontal (or vertical) bands of a flag.
void Bands(CDC& dc, const CRect& r, std::initializer_list<COLORREF> colors, bool vertical) {
    // Band edges come from integer division of the full size, so neighbouring bands meet exactly
    // and the last one ends at the far edge: with a width of 10 and three colours the bands are
    // 0–3, 3–6 and 6–10.
    const int n = static_cast<int>(colors.size());
    int i = 0;
    for (COLORREF c : colors) {
        CRect band = r;
        if (vertical) {
            band.left = r.left + r.Width() * i / n;
            band.right = r.left + r.Width() * (i + 1) / n;
        } else {
            band.top = r.top + r.Height() * i / n;
            band.bottom = r.top + r.Height() * (i + 1) / n;
        }
        dc.FillSolidRect(band, c);
        ++i;
    }
}

// A Nordic or English cross over a field.
void Cross(CDC& dc, const CRect& r, COLORREF field, COLORREF cross, int centreX, int thickness) {
    dc.FillSolidRect(r, field);
    // The vertical bar splits an odd thickness with the extra pixel on the right: thickness 5
    // gives centreX-2 to centreX+3, five pixels.
    dc.FillSolidRect(
        CRect(r.left + centreX - thickness / 2, r.top, r.left + centreX + (thickness + 1) / 2, r.bottom),
        cross);
    // The horizontal bar is always centred on the middle row, while the vertical bar's position is
    // given by the caller.
    const int cy = r.top + r.Height() / 2;
    dc.FillSolidRect(CRect(r.left, cy - thickness / 2, r.right, cy + (thickness + 1) / 2), cross);
}

} // namespace

void CLanguageFlag::EnableClicks(std::function<void()> onClick) {
    // Mouse messages are turned on first; without this, WM_LBUTTONUP never reaches the handler.
    // The callback is moved into the handler and is called on each release.
    platform::ui::EnableMouseMessages(*this);
    OnMessageId(platform::ui::WM_LBUTTONUP, [onClick = std::move(onClick)](WPARAM, LPARAM) {
        onClick();
        return LRESULT(0);
    });
}

void CLanguageFlag::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // Language numbers with no case of their own, including 1, fall to the default drawing.
    switch (m_nLanguage) {
    case 0: // Italian
        Bands(dc, r, {RGB(0, 146, 70), RGB(255, 255, 255), RGB(206, 43, 55)}, true);
        break;
    case 2: // Spanish
        // The two middle entries share a colour, so the middle stripe is half the height; the five
        // entries for case 9 likewise split the width 2/5 to 3/5.
        Bands(dc, r, {RGB(170, 21, 27), RGB(241, 191, 0), RGB(241, 191, 0), RGB(170, 21, 27)}, false);
        break;
    case 3: // German
        Bands(dc, r, {RGB(0, 0, 0), RGB(221, 0, 0), RGB(255, 206, 0)}, false);
        break;
    case 4: // French
        Bands(dc, r, {RGB(0, 85, 164), RGB(255, 255, 255), RGB(239, 65, 53)}, true);
        break;
    case 5: { // Japanese
        dc.FillSolidRect(r, RGB(255, 255, 255));
        CBrush red(RGB(188, 0, 45));
        CBrush* old = dc.SelectObject(&red);
        dc.SelectStockObject(NULL_PEN);
        // The disc's diameter is 3/5 of the height (20 pixels give 12), and NULL_PEN leaves it
        // without an outline. The old brush is selected back before the local brush goes out of
        // scope.
        const int d = r.Height() * 3 / 5;
        const CPoint c = r.CenterPoint();
        dc.Ellipse(c.x - d / 2, c.y - d / 2, c.x + d / 2, c.y + d / 2);
        dc.SelectObject(old);
        break;
    }
    case 7: // Finnish
        Cross(dc, r, RGB(255, 255, 255), RGB(0, 47, 108), r.Width() * 2 / 5, r.Height() / 4);
        break;
    case 8: // Dutch
        Bands(dc, r, {RGB(174, 28, 40), RGB(255, 255, 255), RGB(33, 70, 139)}, false);
        break;
    case 9: // Portuguese
        Bands(dc, r, {RGB(0, 102, 0), RGB(0, 102, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)}, true);
        break;
    default: // English
        Cross(dc, r, RGB(1, 33, 105), RGB(200, 16, 46), r.Width() / 2, r.Height() / 4);
        break;
    }
}

CDlg_SelLanguage::CDlg_SelLanguage(CWnd* parent) : CDialog("IDD_SELLINGUA", parent) {
    for (int row = 0; row < kRows; ++row)
        OnNotification(BN_CLICKED, kRadioIds[row], [this, row] {
            CheckOnly(row);
            OnLanguageChosen(row);
        });
}

INT_PTR CDlg_SelLanguage::RunModal(CQirGestioneLingue* languages) {
    // Without a manager nothing is shown and 0 is returned.
    if (!languages) return 0;
    m_pLanguages = languages;
    m_nStartLanguage = languages->GetLanguage();
    return DoModal();
}

BOOL CDlg_SelLanguage::OnInitDialog() {
    CDialog::OnInitDialog();
    TranslateDialogTexts(m_pLanguages, *this, sel_language::kSection, "IDD_SELLINGUA", static_cast<LONG>(sel_language::IDD));
    for (int row = 0; row < kRows; ++row) {
        CLanguageFlag& flag = m_flags[static_cast<std::size_t>(row)];
        flag.SetLanguage(kLanguages[row]);
        if (!flag.SubclassDlgItem(static_cast<UINT>(kFlagIds[row]), this)) continue;
        flag.EnableClicks([this, row] { OnFlagClicked(row); });
    }
    // The loop below keeps the last row whose language matches.
    const DWORD current = m_pLanguages ? m_pLanguages->GetLanguage() : 1;
    int checked = -1;
    for (int row = 0; row < kRows; ++row)
        if (kLanguages[row] == current) checked = row;
    // A language that no row holds and that is not above 9 leaves checked at -1, so every radio
    // button is cleared.
    if (current > 9) checked = 0; // English
    CheckOnly(checked);
    return TRUE;
}

void CDlg_SelLanguage::CheckOnly(int row) {
    // A row outside 0..kRows-1 clears every button; buttons that cannot be found are skipped.
    for (int r = 0; r < kRows; ++r)
        if (auto* button = GetDlgItemAs<CButton>(kRadioIds[r]))
            button->SetCheck(r == row ? BST_CHECKED : BST_UNCHECKED);
}

int CDlg_SelLanguage::GetCheckedRow() const {
    for (int r = 0; r < kRows; ++r)
        if (auto* button = GetDlgItemAs<CButton>(kRadioIds[r]); button && button->GetCheck() == BST_CHECKED)
            return r;
    return -1;
}

void CDlg_SelLanguage::OnFlagClicked(int row) {
    CheckOnly(row);
    OnLanguageChosen(row);
}

void CDlg_SelLanguage::OnLanguageChosen(int row) {
    // An out-of-range row or a missing manager changes nothing.
    if (!m_pLanguages || row < 0 || row >= kRows) return;
    m_pLanguages->SetLanguage(kLanguages[row]);
    TranslateDialogTexts(m_pLanguages, *this, sel_language::kSection, "IDD_SELLINGUA", static_cast<LONG>(sel_language::IDD));
}

void CDlg_SelLanguage::OnOK() {
    // The choice is written before anything says it took: a refused write is
    // told, naming the file, and the dialog stays with the language chosen.
    if (m_pLanguages && !m_pLanguages->WriteLanguageIni(m_pLanguages->GetLanguage())) {
        MessageBox(this,
                   platform::FillPlaceholders(DialogText(m_pLanguages,
                                                         "The settings could not be saved in file '%s'.",
                                                         "APPLICATION_WISE", "MSG_SETTINGS_NOT_SAVED"),
                                              {m_pLanguages->GetLanguageIniPath()}),
                   GetWindowText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The comparison is against the language read in RunModal, so picking a language and then
    // picking the first one again shows no notice.
    if (m_pLanguages && m_pLanguages->GetLanguage() != m_nStartLanguage)
        MessageBox(this,
                   DialogText(m_pLanguages, "Please restart the application to see new language settings.",
                              sel_language::kSection, "MSG_RESTART"),
                   GetWindowText(), MB_OK);
    EndDialog(IDOK);
}

} // namespace trelvo
