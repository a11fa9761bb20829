#pragma once
// The language selection (dialog 188): nine languages, each a flag that
// reports clicks and a radio button drawn as a push button. Every click makes
// the language current in the language manager at once, so the dialog shows
// itself in that language; OK announces that the program must be started
// again when the language changed. The caller writes the language and puts
// the one it had back (the main frame's Language command).
#include <array>
#include <functional>

#include "platform/ui/windows/Dialog.h"

namespace trelvo {

class CQirGestioneLingue;

namespace sel_language {
inline constexpr UINT IDD = 188;
inline constexpr int kRows = 9;
// Per row: the flag's id, the radio button's id and the language number.
inline constexpr int kFlagIds[kRows] = {1755, 1756, 1757, 1758, 1760, 1762, 1763, 1764, 1765};
inline constexpr int kRadioIds[kRows] = {1766, 1767, 1768, 1769, 1690, 1770, 1771, 1772, 1773};
inline constexpr DWORD kLanguages[kRows] = {1, 0, 3, 4, 5, 2, 9, 7, 8};
inline constexpr const char* kSection = "DIALOG_LANGUAGE_SELECTION";
} // namespace sel_language

// A flag drawn in simple bands; a click on it reaches the dialog.
class CLanguageFlag : public CWnd {
public:
    void SetLanguage(DWORD language) { m_nLanguage = language; }
    // Once attached: a left click (on release) calls onClick.
    void EnableClicks(std::function<void()> onClick);
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;

private:
    DWORD m_nLanguage = 1;
};

class CDlg_SelLanguage : public CDialog {
public:
    explicit CDlg_SelLanguage(CWnd* parent = nullptr);

    // Without a manager 0, and nothing is shown; otherwise the dialog runs on
    // the manager (not owned): IDOK or IDCANCEL. OK writes the language
    // chosen to Language.ini first; a refused write is told and the dialog
    // stays.
    INT_PTR RunModal(CQirGestioneLingue* languages);
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The language of the row becomes current and the dialog shows its texts.
    void OnLanguageChosen(int row);
    // A click on the flag of a row: its radio button alone is set, then as above.
    void OnFlagClicked(int row);
    // The row whose radio button is set, or -1.
    int GetCheckedRow() const;
    DWORD GetStartLanguage() const { return m_nStartLanguage; }
    CLanguageFlag& Flag(int row) { return m_flags[static_cast<std::size_t>(row)]; }

private:
    void CheckOnly(int row);

    std::array<CLanguageFlag, sel_language::kRows> m_flags;
    CQirGestioneLingue* m_pLanguages = nullptr;
    DWORD m_nStartLanguage = 1;
};

} // namespace trelvo
