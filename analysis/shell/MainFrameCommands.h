#pragma once
// The main frame's global commands that open the dialogs: Preferences,
// Language, the program's manual (with Find manuals), the products' help,
// the contact page and About. Each works on
// the language manager it is given and the main settings file.
#include <string>

#include "platform/ui/drawing/UiTypes.h"

class CWnd;

namespace trelvo {

class CQirGestioneLingue;

// Command ids of these commands.
inline constexpr UINT ID_LANGUAGE = 32897;
inline constexpr UINT ID_HELP_MANUAL = 32789;
inline constexpr UINT ID_HELP_PRODUCTS = 32788;
inline constexpr UINT ID_HELP_CONTACT_US = 32790;

// Preferences: the team's name, information and logo path from the main
// settings file into the dialog and, after OK, those the user changed from
// what the dialog showed back in one rewrite of the file (the others stay as
// the file holds them, another copy's change among them). A name or
// information left at its placeholder text ("To insert
// ... use menu File->preferences.") is not stored: the key is removed, so the
// placeholder keeps following the language. A write the file refuses is told
// once, naming the file, and the dialog comes back with what was typed;
// nothing of that OK is written. IDOK (written) or IDCANCEL.
INT_PTR RunPreferencesCommand(CWnd* parent, CQirGestioneLingue* languages);
// The message that a settings file refused a write, naming it; the
// second tells it to the user.
std::string SettingsNotSavedText(CQirGestioneLingue* languages, const std::string& file);
// told followed by why the platform refused the last settings write on this
// thread, where it says (a held lock, a FIFO at the lock's name).
std::string WithWriteRefusal(const std::string& told);
void TellSettingsNotSaved(CQirGestioneLingue* languages, const std::string& file);
// Language: with the language database open, runs the language selection;
// its OK writes the language chosen to Language.ini; in any case the
// language current before comes back. Without the database a message says
// the language cannot be changed (result 0).
INT_PTR RunLanguageCommand(CWnd* parent, CQirGestioneLingue& languages);
// The program's manual in the current language; when it cannot be opened the
// user is told why and offered the Find manuals dialog. OpenManual's result.
int RunManualsCommand(CWnd* parent, CQirGestioneLingue* languages);
// The help of the further products (manual kind 4, in English). When it
// cannot be opened the user is told why; where the text asks, Yes offers the
// Find manuals dialog as for the program's manual. OpenManual's result.
int RunProductsCommand(CWnd* parent, CQirGestioneLingue* languages);
// The contact page CONTACT_US/contact_us.htm in the default browser; when it
// cannot be shown the user is told to open the file. The browser's result,
// or kContactPageMissing (the user told which file) when the page is not there.
inline constexpr int kContactPageMissing = 3;
int RunContactUsCommand(CWnd* parent, CQirGestioneLingue* languages);
// The About box.
void RunAboutCommand(CWnd* parent, CQirGestioneLingue* languages);

} // namespace trelvo
