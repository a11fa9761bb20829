#pragma once
// What the download program's dialogs share: their texts from language
// database 4, the title with the caller's version and the mode suffixes, the
// Japanese interface font for language 5, and the two text filters of the
// name and path fields.
#include <string>

#include "platform/ui/windows/Dialog.h"

class CFont;

namespace scarvon {

// Relabels the dialog from its language table (database 4).
void TranslateDownloadDialog(CDialog& dialog, const std::string& table, const std::string& key,
                             LONG dialogId);
// A message of the table "CONF_APP_MESSAGES" (database 4), defaultText when it has none.
std::string AppMessageText(const std::string& key, const std::string& defaultText);
// The buttons of every message box in the program's language ("MSG_BUTTON_..."
// of "CONF_APP_MESSAGES"; English without the language database).
void ApplyMessageBoxTexts();
// The toolkit's own dialogs (file and folder choice, standard buttons) in the
// program's language (database 4); Milanese has Italian's, a number outside
// the ten and a program without the language database English.
void ApplyToolkitLanguage();
// caption + " " + the caller's version (else "2.20.20 build 060330"), then
// " - CONTROL MODE", " - <recoverWord> RECOVER", " - NEW DRIVER DISABLED" as the switches give.
std::string DownloadTitle(const std::string& caption, const std::string& recoverWord = "IMD");
// True when the download texts are in language 5 (the Japanese interface font).
bool UsesJapaneseUiFont();
// Creates the Japanese interface font in font and sets it on the dialog's controls with these ids.
void ApplyJapaneseUiFont(CDialog& dialog, CFont& font, std::initializer_list<int> ids);

// The characters the name field refuses: \ / : * ? ' " < > . ; ,
std::string FilterNameChars(const std::string& text);
// The characters the path field refuses: * ? ' " < > ; , (the separators,
// colon and full stop stay: "/" is this system's folder separator).
std::string FilterPathChars(const std::string& text);
// Removes the refused characters from the edit's text, keeping the caret's
// place; true when something was removed.
bool FilterNameText(CEdit& edit);
bool FilterPathText(CEdit& edit);

} // namespace scarvon
