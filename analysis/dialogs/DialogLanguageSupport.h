#pragma once
// What the dialogs of this folder share: their texts from the language
// database (with the English default kept in the code when there is no
// database), and the Japanese font on their text boxes.
#include <initializer_list>
#include <string>

#include "platform/WinTypes.h"

class CWnd;
class CFont;

namespace trelvo {

class CQirGestioneLingue;

// The text of key in section in the current language, or the default when
// there is no open language database.
std::string DialogText(CQirGestioneLingue* languages, const std::string& defaultText,
                       const std::string& section, const std::string& key);
// Sets the dialog's caption and control texts from the section (nothing
// without an open language database); 1 when the section was walked.
int TranslateDialogTexts(CQirGestioneLingue* languages, CWnd& dialog, const std::string& section,
                         const std::string& dialogKey, LONG dialogId);
// True when the current language is Japanese (5).
bool IsJapanese(CQirGestioneLingue* languages);
// For Japanese: creates the Japanese font once and sets it on the controls.
void SetJapaneseFont(CQirGestioneLingue* languages, CFont& font, CWnd& dialog,
                     std::initializer_list<int> ids);

} // namespace trelvo
