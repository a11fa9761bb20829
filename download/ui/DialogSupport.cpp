/*
 * Gathers the helpers the download dialogs share. The language helpers read database 4 through
 * GetLanguageManager; when that manager is absent, they leave the dialog as it is or fall back to
 * the given defaults. DialogLabels adapts a CDialog so the language manager can set its caption
 * and control texts. DownloadTitle joins the caption, the caller's version and the mode flags. The
 * filter helpers strip refused characters from an edit and put the caret at the end of what is
 * kept.
 */
#include "download/ui/DialogSupport.h"

#include "platform/MessageBox.h"

#include "download/foundations/GestioneLingue.h"
#include "download/logger/QirGestioneUtility.h"
#include "download/ui/DownloadModeFlags.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/ToolkitLanguage.h"

namespace scarvon {

namespace {

class DialogLabels : public ITranslatableDialog {
public:
    explicit DialogLabels(CDialog& dialog) : m_dialog(dialog) {}
    void SetCaption(const std::string& text) override { m_dialog.SetWindowText(text); }
    bool SetControlText(int controlId, const std::string& text) override {
        CWnd* control = m_dialog.GetDlgItem(controlId);
        if (!control) return false;
        control->SetWindowText(text);
        return true;
    }

private:
    CDialog& m_dialog;
};

// Keeps each character not found in refused, in order; for example "a.b" through the name set
// gives "ab". A '\0' inside text is kept, since the search length stops before refused's
// terminator.
std::string WithoutChars(const std::string& text, const char* refused) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!std::char_traits<char>::find(refused, std::char_traits<char>::length(refused), c)) out += c;
    return out;
}

bool FilterEdit(CEdit& edit, std::string (*filter)(const std::string&)) {
    const std::string text = edit.GetWindowText();
    const std::string kept = filter(text);
    // Unchanged text returns false without rewriting the edit, so when the rewrite below sends the
    // edit's change notification again, the second pass finds nothing to remove and stops here.
    if (kept == text) return false;
    edit.SetWindowText(kept);
    // The caret goes to the end of the kept text: typing "ab*" leaves "ab" with the caret after b.
    edit.SetSel(static_cast<int>(kept.size()), static_cast<int>(kept.size()));
    return true;
}

} // namespace

void TranslateDownloadDialog(CDialog& dialog, const std::string& table, const std::string& key,
                             LONG dialogId) {
    // Without the language manager the dialog keeps its template texts.
    if (CGestioneLingue* language = GetLanguageManager(4)) {
        DialogLabels labels(dialog);
        language->TranslateDialog(table, key, dialogId, labels);
    }
}

std::string AppMessageText(const std::string& key, const std::string& defaultText) {
    if (CGestioneLingue* language = GetLanguageManager(4))
        return language->GetText(defaultText, "CONF_APP_MESSAGES", key);
    return defaultText;
}

void ApplyMessageBoxTexts() {
    platform::SetMessageBoxButtonTexts({{IDOK, AppMessageText("MSG_BUTTON_OK", "OK")},
                                        {IDCANCEL, AppMessageText("MSG_BUTTON_CANCEL", "Cancel")},
                                        {IDYES, AppMessageText("MSG_BUTTON_YES", "&Yes")},
                                        {IDNO, AppMessageText("MSG_BUTTON_NO", "&No")},
                                        {IDABORT, AppMessageText("MSG_BUTTON_ABORT", "&Abort")},
                                        {IDRETRY, AppMessageText("MSG_BUTTON_RETRY", "&Retry")},
                                        {IDIGNORE, AppMessageText("MSG_BUTTON_IGNORE", "&Ignore")}});
}

void ApplyToolkitLanguage() {
    const CGestioneLingue* language = GetLanguageManager(4);
    platform::ui::UseToolkitLanguage(
        platform::ui::ToolkitLanguageOfIndex(language ? language->m_nLanguageIndex : 1));
}

std::string DownloadTitle(const std::string& caption, const std::string& recoverWord) {
    const DownloadModeFlags flags = CurrentModeFlags();
    const std::string version = GetCallerVersion();
    // An empty caller version is replaced by a fixed version string.
    std::string title =
        caption + " " + (version.empty() ? std::string("2.20.20") + " " + "build 060330" : version);
    if (flags.controlMode) title += " - CONTROL MODE";
    // For example, caption "Download" in recover mode with the default word ends in " - IMD
    // RECOVER".
    if (!flags.normalMode) title += " - " + recoverWord + " RECOVER";
    // The driver suffix is added only when neither newDriver nor fromKx is set.
    if (!flags.newDriver && !flags.fromKx) title += " - NEW DRIVER DISABLED";
    return title;
}

bool UsesJapaneseUiFont() {
    const CGestioneLingue* language = GetLanguageManager(4);
    return language && language->m_nLanguageIndex == 5;
}

void ApplyJapaneseUiFont(CDialog& dialog, CFont& font, std::initializer_list<int> ids) {
    // The font is created into the caller's CFont, which must stay alive while the controls use
    // it; the dialogs keep it as a member.
    CQirGestioneUtility utility;
    utility.CreateJapaneseUiFont(font);
    // Ids with no control in the dialog are skipped.
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id)) control->SetFont(&font);
}

std::string FilterNameChars(const std::string& text) {
    return WithoutChars(text, "\\/:*?'\"<>.;,");
}

std::string FilterPathChars(const std::string& text) {
    return WithoutChars(text, "*?'\"<>;,");
}

bool FilterNameText(CEdit& edit) {
    return FilterEdit(edit, &FilterNameChars);
}

bool FilterPathText(CEdit& edit) {
    return FilterEdit(edit, &FilterPathChars);
}

} // namespace scarvon
