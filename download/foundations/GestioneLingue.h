#pragma once
// The download program's text lookup: one language manager per language
// database, answering texts by table and control name (or id) in its
// language, with the caller's English default when the table or the row is
// not there. A manager loads its database at its first lookup.
//
// Managers and databases are process-wide and guarded by one lock, so a
// first use from two threads builds each once; a database that is missing or
// unreadable is reported once and every lookup then gives its default.
#include <string>

#include "download/foundations/DbLingue.h"
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

// What a dialog offers to be translated; the window layer implements it.
class ITranslatableDialog {
public:
    virtual ~ITranslatableDialog() = default;
    virtual void SetCaption(const std::string& text) = 0;
    // Sets the text of the control with this id; false when there is none.
    virtual bool SetControlText(int controlId, const std::string& text) = 0;
};

class CGestioneLingue {
public:
    CGestioneLingue(LONG dbNumber) : m_nDbNumber(dbNumber) {}
    // Destroys its language database when one is loaded.
    virtual ~CGestioneLingue();

    // The text of the first row (lowest CONTATORE) of table whose
    // CONTROL_NAME is name (exactly), in the manager's language; the row's
    // English text when that one is empty; defaultText when the table or the
    // row is not there, or the row has no text at all.
    std::string GetText(const std::string& defaultText, const std::string& table, const std::string& name);
    // The same, matching CONTROL_ID.
    std::string GetTextById(const std::string& defaultText, const std::string& table, LONG id);
    // Relabels a dialog from table: rows with id 0 named "IDOK" or
    // "IDCANCEL" give the texts of controls 1 and 2, a row named key or with
    // the dialog's id its caption, any other id that control. 1, or 0 when
    // the table is not there (the dialog is left as it was).
    int TranslateDialog(const std::string& table, const std::string& key, LONG dialogId,
                        ITranslatableDialog& dialog);

    LONG m_nLanguageIndex = kLanguageEnglish;
    LONG m_nDbNumber;

private:
    const std::string* Lookup(const std::string& table, const std::string* name, LONG id);
};

// Number -> manager; the process's one instance.
class XMapGestLingue : public XMap_Zkt {};
// Number -> loaded database; the process's one instance.
class XMapDbLingue : public XMap_Zkt {};

// The manager of a database number, made (language English) on first use.
CGestioneLingue* GetLanguageManager(LONG dbNumber);
// The loaded database of a number, loaded on first use.
CDbLingue* GetLanguageDb(LONG dbNumber);
// Destroys every manager and its database.
void FreeLanguageManagers();

} // namespace scarvon
