/*
 * Free functions that pass dialog texts and fonts through an optional language manager. Each one
 * checks the pointer first, so with a null manager the caller gets the default text, 0, false or
 * unchanged controls.
 */
#include "analysis/dialogs/DialogLanguageSupport.h"

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/WindowLanguageTargets.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Wnd.h"

namespace trelvo {

namespace {
constexpr DWORD kJapanese = 5;
}

std::string DialogText(CQirGestioneLingue* languages, const std::string& defaultText,
                       const std::string& section, const std::string& key) {
    if (!languages) return defaultText;
    return languages->LookupText(defaultText, section, key);
}

int TranslateDialogTexts(CQirGestioneLingue* languages, CWnd& dialog, const std::string& section,
                         const std::string& dialogKey, LONG dialogId) {
    if (!languages) return 0;
    CWndLangTarget target(dialog);
    // The result is whatever TranslateDialog answers; 0 comes back only when there is no manager.
    return languages->TranslateDialog(section, dialogKey, dialogId, &target);
}

bool IsJapanese(CQirGestioneLingue* languages) {
    return languages && languages->GetLanguage() == kJapanese;
}

void SetJapaneseFont(CQirGestioneLingue* languages, CFont& font, CWnd& dialog,
                     std::initializer_list<int> ids) {
    if (!IsJapanese(languages)) return;
    CQirGestioneUtility::CreateDefaultFont(font);
    // The font is created before any control gets it, and an id with no control in the dialog is
    // skipped.
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id)) control->SetFont(&font);
}

} // namespace trelvo
