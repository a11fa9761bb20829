#pragma once
// The language database and the text lookup. Every visible text is looked up
// by section (one table per screen or message group) and key, with the English
// default kept in the calling code. Texts of a section are read once into a
// cache keyed "<section>-<key>"; the cache is emptied when the language changes.
// The current language lives between runs in Language.ini.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/foundations/LanguageTargets.h"
#include "platform/WinTypes.h"
#include "platform/db/Database.h"

class CComboBox;
class CFormView;

namespace trelvo {

class CQirGestioneLingue : public CDatabase {
public:
    using TextCache = std::unordered_map<std::string, std::string>;

    static constexpr DWORD kLanguageCount = 10;
    static constexpr DWORD kEnglish = 1;
    static constexpr const char* kLanguageIni = "Language.ini";
    // The command id of the platform's print command.
    static constexpr UINT kPrintCommandId = 57607;

    // One row of a section table, bound in column order.
    class CKXDbLingue : public CKXNewRecSet {
    public:
        static constexpr int kTextMax = 255;

        explicit CKXDbLingue(CDatabase* pDatabase);
        void DoFieldExchange(CFieldExchange* pFX) override;

        // The row's text in the current language; an empty translation gives the
        // row's English text. A language outside 0..9 gives the empty text.
        std::string GetCurrentText() const;
        // The row's column of a language (0..9), or the empty text.
        const std::string& GetLanguageText(DWORD language) const;
        std::string* LanguageColumn(DWORD language);
        // Reads a whole section into the cache: 1, or -1 when the table cannot
        // be opened or is empty. Entries already in the cache stay.
        int LoadSectionCache(TextCache& cache, const std::string& section);
        // Opens a section in CONTROL_NAME order, without messages: 1, or 0.
        int OpenSectionSorted(const std::string& section);

        DWORD m_nLanguage = kEnglish;
        const std::string m_strEmpty;
        LONG m_CONTROL_ID = 0;
        std::string m_CONTROL_NAME;
        std::string m_ENGLISH_STRING;
        std::string m_ITALIAN_STRING;
        std::string m_SPANISH_STRING;
        std::string m_GERMAN_STRING;
        std::string m_FRENCH_STRING;
        std::string m_JAPANESE_STRING;
        std::string m_MILANESE_STRING;
        std::string m_FINNISH_STRING;
        std::string m_DUTCH_STRING;
        std::string m_PORTOGUESE_STRING;
    };

    CQirGestioneLingue();
    ~CQirGestioneLingue() override;

    // Opens <folder><databaseName> (folder with a trailing separator). 1 when
    // open; 0 with errorText set on failure. With listTables the table names
    // are kept (GetTableNames).
    int OpenLanguageDatabase(const std::string& folder, std::string& errorText, const std::string& dsnName,
                             const std::string& databaseName, BOOL listTables);
    int CloseLanguageDatabase();
    BOOL IsOpen() const { return m_bOpen; }

    // The current language number (callers read it; ReadLanguageIni writes through it).
    DWORD& GetLanguage();
    // 1 when set (or unchanged); a number above 9 sets English and gives 0.
    // A change empties the text cache.
    int SetLanguage(DWORD language);

    // The text of key in section in the current language, or defaultText when
    // the database is closed, the names are empty or the row has no text.
    std::string LookupText(const std::string& defaultText, const std::string& section,
                           const std::string& key);

    // Translations: 1 when the section was walked, 0 when the database is not
    // open, the section cannot be opened or there is nothing to translate.
    int TranslateDialog(const std::string& section, const std::string& dialogKey, LONG dialogId,
                        ILangDialogTarget* dialog);
    int TranslateMenu(ILangMenuTarget* menu, const std::string& section);
    int TranslatePopupMenu(ILangMenuTarget* menu, const std::string& section);
    int TranslateMenuByPosition(ILangMenuTarget* menu, int offset, const std::string& section);

    // As TranslateDialog for a form view; the dialog-key row (or the row with
    // the view's id) sets the caption of the view's frame window.
    int TranslateFormView(const std::string& section, const std::string& dialogKey, LONG viewId,
                          CFormView* view);
    // Empties the combo box, adds every row's text of the section in CONTROL_ID
    // order and selects the first: 1, or 0 when the database is closed or there is no combo box.
    int FillComboFromSection(const std::string& section, CComboBox* combo);
    // The text of key in "APP_MESSAGES"; its default is the program's string
    // resource stringId, or "MESSAGE NOT FOUND" when there is none.
    std::string LookupAppMessage(UINT stringId, const std::string& key);

    // "ita", "eng", ... for manual file names; empty for an unknown language.
    std::string GetManualLanguageCode();
    static std::string ManualLanguageCode(DWORD language);

    // Language.ini in the program folder, [General] Language.
    int ReadLanguageIni(DWORD& language);
    BOOL WriteLanguageIni(DWORD language);
    const std::string& GetLanguageIniPath();

    // Row lookups outside the cache (empty text when there is no such row).
    std::string LookupTextById(const std::string& section, LONG id);
    std::string LookupTextByName(const std::string& section, const std::string& key);
    std::string LookupTextByNameAndId(const std::string& section, const std::string& key, LONG id);
    // The ten texts of the row with this key (when not empty) and id, English first; 1 when found.
    int ReadAllLanguageTexts(const std::string& section, const std::string& key, LONG id,
                             std::array<std::string, kLanguageCount>& texts);
    // Changes one language's text of the row with this key and id: 1, or 0.
    int WriteLanguageText(const std::string& section, const std::string& key, LONG id, DWORD language,
                          const std::string& text);
    // Step 0 opens the section (CONTROL_NAME order) and reads the first row, step 1
    // the next one; 1 while a row was read. rowCount (when given) gets the number of rows at step 0.
    int WalkSection(const std::string& section, int step, std::string& text, std::string& name, LONG& id,
                    int* rowCount = nullptr);
    // Every row's current text keyed "<CONTROL_NAME>-@-<CONTROL_ID>"; the map is emptied first.
    int LoadSectionWithIds(const std::string& section, std::unordered_map<std::string, std::string>& texts);
    // Writes the file data source folder/dsnName naming the database folder/databaseName: 1, or 0.
    static int WriteAccessFileDsn(const std::string& folder, const std::string& dsnName,
                                  const std::string& databaseName);

    const std::vector<std::string>& GetTableNames() const { return m_tableNames; }
    const TextCache& GetCache() const { return m_cache; }

    // True for a section name that can be a table of the language database.
    static bool IsValidSectionName(const std::string& section);

private:
    // Opens rows of section matching the filter (bound parameters); 1 when a row is current.
    int OpenFiltered(const std::string& section, const std::string& filter, std::vector<CDBVariant> params,
                     const std::string& sort);
    // The text to put on a window: the current text, or nothing when the row has none.
    bool RowTextForWindow(std::string& text) const;

    BOOL m_bOpen = FALSE;
    std::unique_ptr<CKXDbLingue> m_pRowSet;
    DWORD m_nLanguageClosed = kEnglish; // the language while no row set exists
    std::vector<std::string> m_tableNames;
    std::string m_strLanguageIniPath;
    std::string m_strConnect; // of the open database, to reconnect for writing
    TextCache m_cache;
    std::unordered_set<std::string> m_loadedSections; // read whole into m_cache
};

} // namespace trelvo
