/*
 * Static helpers that dialogs call for translated texts, the Japanese font, focus, input limits
 * and refusal messages, plus a radio-group exchange and a source of run-information texts. Text
 * lookups go through Lookup, which returns the English default when the language manager pointer
 * is null, so the helpers work without a database. The code-page refusal shows a message box and
 * then gives the box the focus, with its text selected, through FocusAndSelect. NumberRefusal only
 * builds a message and leaves showing it to the caller, for example through RefuseBox.
 */
#include "analysis/dialogs/DialogTexts.h"

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/WindowLanguageTargets.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace trelvo {

void CDialogTexts::Translate(CQirGestioneLingue* languages, CWnd& dialog, const std::string& section,
                             const std::string& dialogKey, LONG dialogId) {
    if (!languages) return;
    CWndLangTarget target(dialog);
    languages->TranslateDialog(section, dialogKey, dialogId, &target);
}

std::string CDialogTexts::Lookup(CQirGestioneLingue* languages, const std::string& defaultText,
                                 const std::string& section, const std::string& key) {
    return languages ? languages->LookupText(defaultText, section, key) : defaultText;
}

bool CDialogTexts::IsJapanese(CQirGestioneLingue* languages) {
    return languages && languages->GetLanguage() == static_cast<DWORD>(kJapanese);
}

void CDialogTexts::ApplyJapaneseFont(CQirGestioneLingue* languages, CFont& font, CWnd& dialog,
                                     std::initializer_list<int> ids) {
    if (!IsJapanese(languages)) return;
    CQirGestioneUtility::CreateDefaultFont(font);
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id)) control->SetFont(&font);
}

void CDialogTexts::FocusAndSelect(CWnd& dialog, int id) {
    CWnd* control = dialog.GetDlgItem(id);
    if (!control) return;
    control->SetFocus();
    // Only an edit box gets its whole text selected (0 to -1); any other control just gets the
    // focus.
    if (auto* edit = dynamic_cast<CEdit*>(control)) edit->SetSel(0, -1);
}

void CDialogTexts::LimitBytes(CWnd& dialog, int id, std::size_t maxBytes,
                              std::optional<platform::CodePage> codePage) {
    // A missing id or a control that is not an edit box is ignored, because dynamic_cast of null
    // or of another type yields null.
    if (auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(id))) edit->SetLimitBytes(maxBytes, codePage);
}

bool CDialogTexts::RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                         const std::string& text) {
    return RefuseOutsideCodePage(languages, dialog, id, text, platform::FileCodePage());
}

bool CDialogTexts::RefuseOutsideCodePage(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                         const std::string& text, platform::CodePage codePage) {
    const std::string message = platform::RefusedCharactersMessage(
        Lookup(languages, "\"%s\" cannot be saved in this language: the files cannot hold %s.",
               "APPLICATION_WISE", "MSG_CHARACTERS_NOT_IN_CODE_PAGE"),
        text, codePage);
    // An empty message means no character was refused, so nothing is shown and the answer is
    // false.
    if (message.empty()) return false;
    AfxMessageBox(message, MB_ICONWARNING);
    FocusAndSelect(dialog, id);
    return true;
}

bool CDialogTexts::RefuseTypedText(CQirGestioneLingue* languages, CWnd& dialog, int id,
                                   const std::string& text, const std::string& read,
                                   platform::CodePage codePage) {
    // A text left exactly as it was read is not checked: the answer is false and no message
    // appears.
    return text != read && RefuseOutsideCodePage(languages, dialog, id, text, codePage);
}

std::string CDialogTexts::ControlName(CWnd& dialog, int id) {
    const std::string text = dialog.GetDlgItemText(id);
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The '&' is skipped and the next character is kept, so "&Temperature:" becomes
        // "Temperature:" and "A&&B" becomes "A&B". A lone '&' at the end is kept, because i + 1 is
        // not below the size.
        if (text[i] == '&' && i + 1 < text.size()) ++i; // "&&" is a plain '&'
        name.push_back(text[i]);
    }
    // Trailing colons and blanks are dropped in any order, so "Speed :" becomes "Speed" before the
    // final trim.
    while (!name.empty() && (name.back() == ':' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return platform::TrimSpaces(name);
}

std::string CDialogTexts::NumberRefusal(CQirGestioneLingue* languages, const std::string& name,
                                        const std::string& text, bool whole, double lo, double hi) {
    double number = 0;
    long long wholeNumber = 0;
    // The first check that fails picks the message. A text that reads as a number, and as a whole
    // one when whole is set, gets the range message without any comparison to lo and hi, because
    // callers pass only texts already refused. For example "12.5" with whole set gets the
    // whole-number message.
    if (!platform::ReadTypedNumber(text, number))
        return platform::FillPlaceholders(
            Lookup(languages, "%s: \"%s\" is not a number. Type one number, with \"%s\" as the decimal separator.",
                   "APPLICATION_WISE", "MSG_NOT_A_NUMBER"),
            {name, text, std::string(1, platform::TypedDecimalSeparator())});
    if (whole && !platform::ReadTypedWholeNumber(text, wholeNumber))
        return platform::FillPlaceholders(
            Lookup(languages, "%s: \"%s\" is not a whole number.", "APPLICATION_WISE", "MSG_NOT_A_WHOLE_NUMBER"),
            {name, text});
    // The bounds are formatted with %g in the typed form, so lo 0 and hi 100 give "Speed: 200 is
    // not between 0 and 100."
    return platform::FillPlaceholders(
        Lookup(languages, "%s: %s is not between %s and %s.", "APPLICATION_WISE", "MSG_NUMBER_OUT_OF_RANGE"),
        {name, platform::TrimSpaces(text), platform::FormatTypedNumber("%g", lo),
         platform::FormatTypedNumber("%g", hi)});
}

void CDialogTexts::LimitNumberBox(CQirGestioneLingue* languages, CWnd& dialog, int id, int labelId,
                                  std::size_t maxChars) {
    auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(id));
    if (!edit) return;
    // The limit is set without a code page, and the refusal message for an over-long paste names
    // the box by its label's text.
    edit->SetLimitBytes(maxChars);
    edit->SetLimitWhole(platform::FillPlaceholders(
        Lookup(languages, "%s takes at most %s characters: the longer text was not taken.",
               "APPLICATION_WISE", "MSG_NUMBER_TOO_LONG"),
        {ControlName(dialog, labelId), std::to_string(maxChars)}));
}

void CDialogTexts::RefuseBox(CWnd& dialog, int id, const std::string& message) {
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    FocusAndSelect(dialog, id);
}

std::string CDialogTexts::QuotedFileNameRefusal(CQirGestioneLingue* languages) {
    return Lookup(
        languages,
        "The file name %s holds a double quote (\"), which the file dialog reads as a list of names. "
        "Type the name without it.",
        "APPLICATION_WISE", "MSG_FILE_NAME_QUOTE");
}

// On save, index becomes the position of the first ticked button, or -1 when none is ticked. On
// load, each button is ticked only when its position equals index. An id that is not a button is
// skipped but still counted, so positions match the list: with ids {A, B, C} and B ticked, index
// is 1.
void DDX_RadioGroup(CDataExchange* pDX, std::initializer_list<int> ids, int& index) {
    if (pDX->m_bSaveAndValidate) {
        index = -1;
        int i = 0;
        for (int id : ids) {
            if (auto* b = dynamic_cast<CButton*>(pDX->PrepareCtrl(id)); b && b->GetCheck() == BST_CHECKED) {
                index = i;
                break;
            }
            ++i;
        }
        return;
    }
    int i = 0;
    for (int id : ids) {
        if (auto* b = dynamic_cast<CButton*>(pDX->PrepareCtrl(id)))
            b->SetCheck(i == index ? BST_CHECKED : BST_UNCHECKED);
        ++i;
    }
}

std::string CDialogRunInfoTexts::LookupText(const std::string& defaultText, const std::string& section,
                                            const std::string& key) {
    return CDialogTexts::Lookup(m_pLanguages, defaultText, section, key);
}

int CDialogRunInfoTexts::GetLanguage() {
    // Without a manager the language is reported as 1, and the texts come from the defaults
    // through Lookup.
    return m_pLanguages ? static_cast<int>(m_pLanguages->GetLanguage()) : 1;
}

} // namespace trelvo
