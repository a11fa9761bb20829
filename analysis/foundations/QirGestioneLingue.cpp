/*
 * Holds the language database connection and the single row set opened on its section tables, and
 * turns each row into text in the current language. Plain lookups go through LookupText, which
 * reads a section whole into m_cache once and then answers from the cache. The Translate and Fill
 * methods instead walk a section row by row and push each text into a dialog, menu or combo
 * target. The current language is kept in the row set's m_nLanguage while the row set exists, and
 * in m_nLanguageClosed otherwise. Every walk and filtered open reuses the one row set, so a
 * WalkSection sequence breaks if another call reopens the row set between its steps.
 */
#include "analysis/foundations/QirGestioneLingue.h"

#include <cstdlib>
#include <new>

#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/foundations/WindowLanguageTargets.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/db/FileDsn.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/frames/DocView.h"

namespace trelvo {

namespace {

// Caps the length of section names accepted by IsValidSectionName and of table names kept from the
// catalog.
constexpr std::size_t kTableNameMax = 255;
// Size of the buffer used to read the Language value from Language.ini.
constexpr DWORD kLanguageIniBuffer = 128;

// Manual codes in language-number order.
constexpr const char* kManualCodes[CQirGestioneLingue::kLanguageCount] = {"ita", "eng", "spa", "ger", "fra",
                                                                          "jap", "ita", "fin", "hol", "por"};

// Lets the connect string append file names directly: "C:/db" becomes "C:/db/", a folder already
// ending in a separator is kept, and empty stays empty.
std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty() || platform::IsSeparator(folder.back())) return folder;
    return folder + "/";
}

// "\t" written as two characters in the database becomes the menu's tab.
std::string ExpandTabs(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash in the last position has no following character, so it is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
            out += '\t';
            // Skips the 't', since both characters were replaced by one tab.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Row set

CQirGestioneLingue::CKXDbLingue::CKXDbLingue(CDatabase* pDatabase) : CKXNewRecSet(pDatabase) {
    // The count must match the twelve columns bound in DoFieldExchange; a column added or removed
    // there needs this number changed too.
    m_nFields = 12;
}

void CQirGestioneLingue::CKXDbLingue::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[CONTROL_ID]", m_CONTROL_ID);
    RFX_Text(pFX, "[CONTROL_NAME]", m_CONTROL_NAME, kTextMax);
    RFX_Text(pFX, "[ENGLISH_STRING]", m_ENGLISH_STRING, kTextMax);
    RFX_Text(pFX, "[ITALIAN_STRING]", m_ITALIAN_STRING, kTextMax);
    RFX_Text(pFX, "[SPANISH_STRING]", m_SPANISH_STRING, kTextMax);
    RFX_Text(pFX, "[GERMAN_STRING]", m_GERMAN_STRING, kTextMax);
    RFX_Text(pFX, "[FRENCH_STRING]", m_FRENCH_STRING, kTextMax);
    RFX_Text(pFX, "[JAPANESE_STRING]", m_JAPANESE_STRING, kTextMax);
    RFX_Text(pFX, "[MILANESE_STRING]", m_MILANESE_STRING, kTextMax);
    RFX_Text(pFX, "[FINNISH_STRING]", m_FINNISH_STRING, kTextMax);
    RFX_Text(pFX, "[DUTCH_STRING]", m_DUTCH_STRING, kTextMax);
    RFX_Text(pFX, "[PORTOGUESE_STRING]", m_PORTOGUESE_STRING, kTextMax);
}

// Maps a language number to its column. This order is not the binding order: 0 is Italian and 1 is
// English (kEnglish). Numbers 10 and above give nullptr, so callers must range-check before
// dereferencing, as WriteLanguageText does.
std::string* CQirGestioneLingue::CKXDbLingue::LanguageColumn(DWORD language) {
    switch (language) {
    case 0:
        return &m_ITALIAN_STRING;
    case 1:
        return &m_ENGLISH_STRING;
    case 2:
        return &m_SPANISH_STRING;
    case 3:
        return &m_GERMAN_STRING;
    case 4:
        return &m_FRENCH_STRING;
    case 5:
        return &m_JAPANESE_STRING;
    case 6:
        return &m_MILANESE_STRING;
    case 7:
        return &m_FINNISH_STRING;
    case 8:
        return &m_DUTCH_STRING;
    case 9:
        return &m_PORTOGUESE_STRING;
    default:
        return nullptr;
    }
}

// The const_cast only reaches the non-const mapping. An unknown language returns m_strEmpty, so
// the returned reference always points at a live string.
const std::string& CQirGestioneLingue::CKXDbLingue::GetLanguageText(DWORD language) const {
    const std::string* column = const_cast<CKXDbLingue*>(this)->LanguageColumn(language);
    return column ? *column : m_strEmpty;
}

// Example: with language 2 and an empty Spanish column, the English text is returned; when English
// is empty too, the result is empty.
std::string CQirGestioneLingue::CKXDbLingue::GetCurrentText() const {
    if (m_nLanguage >= kLanguageCount) return m_strEmpty;
    const std::string& text = GetLanguageText(m_nLanguage);
    // A row not yet translated speaks English rather than showing nothing.
    return text.empty() ? m_ENGLISH_STRING : text;
}

// Clears any filter, sort and parameters so that settings left by an earlier open cannot narrow
// the read. Entries are keyed "<section>-<CONTROL_NAME>", so a later row with a repeated name
// overwrites the earlier one.
int CQirGestioneLingue::CKXDbLingue::LoadSectionCache(TextCache& cache, const std::string& section) {
    CloseIfOpen();
    m_strFilter.clear();
    m_strSort.clear();
    m_filterParams.clear();
    m_strSQL = "[" + section + "]";
    if (!OpenRecordset(FALSE)) return -1;
    if (IsEmpty()) return -1;
    if (!SafeMoveFirst()) return -1;
    // A do-while is used because SafeMoveFirst has already made the first row current. The loop
    // ends when a move fails or passes the last row.
    do {
        cache[section + "-" + m_CONTROL_NAME] = GetCurrentText();
    } while (SafeMoveNext() && !IsEOF());
    return 1;
}

// The CONTROL_NAME order makes walks repeatable. The result is OpenRecordset's own, with no
// empty-table check, so callers still test SafeMoveFirst.
int CQirGestioneLingue::CKXDbLingue::OpenSectionSorted(const std::string& section) {
    CloseIfOpen();
    m_strSort = "CONTROL_NAME";
    m_strFilter.clear();
    m_filterParams.clear();
    m_strSQL = "[" + section + "]";
    return OpenRecordset(FALSE);
}

// ---------------------------------------------------------------------------
// Manager

CQirGestioneLingue::CQirGestioneLingue() = default;

CQirGestioneLingue::~CQirGestioneLingue() {
    // The row set goes before the connection it was opened on.
    m_pRowSet.reset();
}

// The name is spliced into SQL as "[section]", so only ASCII letters, digits and underscore pass.
// For example "APP_MESSAGES" is accepted, while "My Table", an empty name or a name over 255
// characters is rejected.
bool CQirGestioneLingue::IsValidSectionName(const std::string& section) {
    if (section.empty() || section.size() > kTableNameMax) return false;
    for (unsigned char c : section)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The connect string repeats the folder in several keys, giving for example
// "FileDSN=<folder>/<dsn>;...;DBQ=<folder>/<db>". Empty arguments, or OpenEx returning false, give
// 0 with errorText left unchanged.
int CQirGestioneLingue::OpenLanguageDatabase(const std::string& folderIn, std::string& errorText,
                                             const std::string& dsnName, const std::string& databaseName,
                                             BOOL listTables) {
    if (folderIn.empty() || dsnName.empty() || databaseName.empty()) return 0;
    const std::string folder = WithTrailingSeparator(folderIn);
    const std::string connect = "FileDSN=" + folder + dsnName + ";SERVER=" + folder + ";UID=sa" +
                                ";DATABASE=" + databaseName + ";DefaultDir=" + folder + ";DBQ=" + folder +
                                databaseName;
    try {
        // Read-only: opening creates nothing in the program folder, which may
        // be write-protected; a text written later reconnects for writing.
        if (!OpenEx(connect, CDatabase::openReadOnly)) {
            m_bOpen = FALSE;
            return 0;
        }
    } catch (const CDBException& e) {
        m_bOpen = FALSE;
        errorText = platform::Format(
            "ERROR opening Qir Language Database '%s'\nin folder '%s'.\n\nReturn code: %d\n%s\n%s",
            databaseName.c_str(), folder.c_str(), static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
            e.m_strStateNativeOrigin.c_str());
        return 0;
    } catch (const std::bad_alloc& e) {
        m_bOpen = FALSE;
        errorText = "ERROR opening Qir Language Database '" + databaseName + "' \nin folder '" + folder +
                    "'.\n\n" + platform::TruncateUtf8(e.what(), CTrelvoGlobals::kExceptionMessageMax);
        return 0;
    } catch (...) {
        m_bOpen = FALSE;
        errorText =
            "ERROR opening Qir Language Database '" + databaseName + "' \nin folder '" + folder + "'.\n";
        return 0;
    }

    // The connect string is kept so WriteLanguageText can reconnect with write access.
    m_bOpen = TRUE;
    m_strConnect = connect;
    // The row set is created only when none exists. It takes the language saved by
    // CloseLanguageDatabase, and ReadLanguageIni then overrides it: a missing or invalid ini value
    // sets English.
    if (!m_pRowSet) {
        m_pRowSet = std::make_unique<CKXDbLingue>(this);
        m_pRowSet->m_nLanguage = m_nLanguageClosed;
    }
    ReadLanguageIni(m_pRowSet->m_nLanguage);

    // Only catalog entries of type "TABLE" are listed. If the catalog read throws, a message box
    // is shown, the previous list stays, and the open still returns 1.
    if (listTables) {
        try {
            const auto catalog = GetTableCatalog();
            m_tableNames.clear();
            for (const auto& row : catalog)
                if (row.type == "TABLE")
                    m_tableNames.push_back(platform::TruncateUtf8(row.name, kTableNameMax));
        } catch (...) {
            AfxMessageBox("Database Could Not be Open", MB_OK);
        }
    }
    return 1;
}

// Saves the language before the row set is destroyed, so a later open restores it. The row set
// goes before Close, and m_cache keeps its entries while only the loaded-section marks are
// cleared.
int CQirGestioneLingue::CloseLanguageDatabase() {
    if (m_pRowSet) m_nLanguageClosed = m_pRowSet->m_nLanguage;
    m_pRowSet.reset();
    m_loadedSections.clear();
    try {
        Close();
    } catch (...) {
        // The connection is gone either way.
    }
    m_bOpen = FALSE;
    return 1;
}

// Returns a reference so that SetLanguage and ReadLanguageIni write to whichever holder is
// current: the row set when one exists, otherwise m_nLanguageClosed.
DWORD& CQirGestioneLingue::GetLanguage() {
    return m_pRowSet ? m_pRowSet->m_nLanguage : m_nLanguageClosed;
}

// Setting the same language returns 1 and keeps the cache. Any other value empties the cache
// first. An out-of-range value such as 12 then sets English (1) and returns 0.
int CQirGestioneLingue::SetLanguage(DWORD language) {
    DWORD& current = GetLanguage();
    if (language == current) return 1;
    m_cache.clear();
    m_loadedSections.clear();
    if (language >= kLanguageCount) {
        current = kEnglish;
        return 0;
    }
    current = language;
    return 1;
}

// Example: section "MAIN" with key "TITLE" uses the cache key "MAIN-TITLE". On a miss, a section
// that has not been loaded is read whole and the lookup is retried. A failed read (table missing
// or empty) is not marked as loaded, so it is tried again on the next call.
std::string CQirGestioneLingue::LookupText(const std::string& defaultText, const std::string& section,
                                           const std::string& key) {
    if (!m_bOpen || !m_pRowSet || key.empty() || section.empty()) return defaultText;
    const std::string cacheKey = section + "-" + key;
    auto it = m_cache.find(cacheKey);
    if (it == m_cache.end()) {
        if (!IsValidSectionName(section)) return defaultText;
        // A section is read whole once: a key it lacks does not read it again.
        if (m_loadedSections.count(section)) return defaultText;
        // The batch object is held for the duration of the section read.
        CReadBatch batch(*this);
        if (m_pRowSet->LoadSectionCache(m_cache, section) != 1) return defaultText;
        m_loadedSections.insert(section);
        it = m_cache.find(cacheKey);
        if (it == m_cache.end()) return defaultText;
    }
    // A row without any text (not even English) leaves the code's default.
    return it->second.empty() ? defaultText : it->second;
}

// Dereferences m_pRowSet without a check; every caller tests it first.
bool CQirGestioneLingue::RowTextForWindow(std::string& text) const {
    text = m_pRowSet->GetCurrentText();
    return !text.empty();
}

// Rows with a nonzero id are matched by number: the dialog's own id sets the caption and any other
// id sets that control. Rows with id 0 are matched by name instead. A row with no text leaves the
// window's current text in place.
int CQirGestioneLingue::TranslateDialog(const std::string& section, const std::string& dialogKey,
                                        LONG dialogId, ILangDialogTarget* dialog) {
    if (!m_bOpen || !m_pRowSet || !dialog || !IsValidSectionName(section)) return 0;
    CReadBatch batch(*this);
    if (!m_pRowSet->OpenSectionSorted(section)) return 0;
    if (m_pRowSet->SafeMoveFirst()) {
        do {
            std::string text;
            // In a do-while, continue jumps to the loop condition, so the row set still advances.
            if (!RowTextForWindow(text)) continue;
            const LONG id = m_pRowSet->m_CONTROL_ID;
            const std::string& name = m_pRowSet->m_CONTROL_NAME;
            if (id != 0) {
                if (id == dialogId)
                    dialog->SetCaption(text);
                else
                    dialog->SetControlText(id, text);
            } else {
                if (name == "IDOK") dialog->SetControlText(IDOK, text);
                if (name == "IDCANCEL") dialog->SetControlText(IDCANCEL, text);
                // An empty dialogKey never matches, so no row with id 0 can set the caption then.
                if (!dialogKey.empty() && name == dialogKey) dialog->SetCaption(text);
            }
        } while (m_pRowSet->SafeMoveNext() && !m_pRowSet->IsEOF());
    }
    return 1;
}

int CQirGestioneLingue::TranslateFormView(const std::string& section, const std::string& dialogKey,
                                          LONG viewId, CFormView* view) {
    if (!view) return 0;
    // The form view is wrapped in a target adapter, so all row handling comes from
    // TranslateDialog.
    CFormViewLangTarget target(*view);
    return TranslateDialog(section, dialogKey, viewId, &target);
}

// The combo box is emptied before the read. If the section cannot be opened or is empty, the box
// stays empty and the method still selects index 0 and returns 1.
int CQirGestioneLingue::FillComboFromSection(const std::string& section, CComboBox* combo) {
    if (!combo || !m_bOpen || !m_pRowSet || !IsValidSectionName(section)) return 0;
    combo->ResetContent();
    CReadBatch batch(*this);
    if (OpenFiltered(section, "", {}, "CONTROL_ID")) {
        do {
            combo->AddString(m_pRowSet->GetCurrentText());
        } while (m_pRowSet->SafeMoveNext() && !m_pRowSet->IsEOF());
    }
    combo->SetCurSel(0);
    return 1;
}

// The program's string resource is the default, so a row that is missing or has no text shows the
// built-in message.
std::string CQirGestioneLingue::LookupAppMessage(UINT stringId, const std::string& key) {
    std::string fallback;
    if (!platform::LoadStringResource(stringId, fallback)) fallback = "MESSAGE NOT FOUND";
    return LookupText(fallback, "APP_MESSAGES", key);
}

int CQirGestioneLingue::TranslateMenu(ILangMenuTarget* menu, const std::string& section) {
    if (!m_bOpen || !m_pRowSet || !menu || !IsValidSectionName(section)) return 0;
    CReadBatch batch(*this);
    if (!m_pRowSet->OpenSectionSorted(section)) return 0;
    if (m_pRowSet->SafeMoveFirst()) {
        do {
            std::string text;
            // Id 0 is no command: it would name a separator.
            if (m_pRowSet->m_CONTROL_ID == 0 || !RowTextForWindow(text)) continue;
            menu->SetTextByCommand(static_cast<UINT>(m_pRowSet->m_CONTROL_ID), ExpandTabs(text));
        } while (m_pRowSet->SafeMoveNext() && !m_pRowSet->IsEOF());
    }
    return 1;
}

// Rows with id 0 are skipped unless named "ID_FILE_PRINT", which is sent to kPrintCommandId. Tab
// escapes are expanded as in TranslateMenu.
int CQirGestioneLingue::TranslatePopupMenu(ILangMenuTarget* menu, const std::string& section) {
    if (!m_bOpen || !m_pRowSet || !menu || !IsValidSectionName(section)) return 0;
    CReadBatch batch(*this);
    if (!m_pRowSet->OpenSectionSorted(section)) return 0;
    if (m_pRowSet->SafeMoveFirst()) {
        do {
            std::string text;
            if (!RowTextForWindow(text)) continue;
            UINT command = static_cast<UINT>(m_pRowSet->m_CONTROL_ID);
            if (m_pRowSet->m_CONTROL_ID == 0) {
                if (m_pRowSet->m_CONTROL_NAME != "ID_FILE_PRINT") continue;
                command = kPrintCommandId;
            }
            menu->SetTextByCommand(command, ExpandTabs(text));
        } while (m_pRowSet->SafeMoveNext() && !m_pRowSet->IsEOF());
    }
    return 1;
}

// Ids encode positions as dropDown*1000 + item. With offset 0, id 3 sets bar item 2, and id 2005
// sets item 4 of drop-down 1. An id such as 1000 (item 0) and any id of 0 or below are skipped.
// The offset shifts both bar and drop-down positions.
int CQirGestioneLingue::TranslateMenuByPosition(ILangMenuTarget* menu, int offset,
                                                const std::string& section) {
    if (!m_bOpen || !m_pRowSet || !menu || !IsValidSectionName(section)) return 0;
    CReadBatch batch(*this);
    if (!m_pRowSet->OpenSectionSorted(section)) return 0;
    if (m_pRowSet->SafeMoveFirst()) {
        do {
            const LONG id = m_pRowSet->m_CONTROL_ID;
            const LONG dropDown = id / 1000;
            const LONG item = id % 1000;
            std::string text;
            if (id <= 0 || item < 1 || !RowTextForWindow(text)) continue;
            if (dropDown == 0)
                menu->SetBarItemText(static_cast<int>(item + offset - 1), text);
            else
                menu->SetDropDownItemText(static_cast<int>(dropDown + offset - 1), static_cast<int>(item - 1),
                                          text);
        } while (m_pRowSet->SafeMoveNext() && !m_pRowSet->IsEOF());
    }
    return 1;
}

// Languages 0 and 6 both give "ita"; numbers 10 and above give the empty code.
std::string CQirGestioneLingue::ManualLanguageCode(DWORD language) {
    return language < kLanguageCount ? kManualCodes[language] : "";
}

std::string CQirGestioneLingue::GetManualLanguageCode() {
    return ManualLanguageCode(GetLanguage());
}

// The path is built once from the program folder and reused afterwards.
const std::string& CQirGestioneLingue::GetLanguageIniPath() {
    if (m_strLanguageIniPath.empty())
        m_strLanguageIniPath = platform::JoinPath(platform::GetProgramFolder(), kLanguageIni);
    return m_strLanguageIniPath;
}

// The default "-1" fails the range check, so a missing key sets English and returns 0. strtol
// stops at the first non-digit: "3" gives 3, "4x" gives 4, and "abc" or "12" give English and 0.
int CQirGestioneLingue::ReadLanguageIni(DWORD& language) {
    const std::string text =
        GetPrivateProfileString("General", "Language", "-1", GetLanguageIniPath(), kLanguageIniBuffer);
    const char* begin = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    if (end != begin && value >= 0 && value < static_cast<long>(kLanguageCount)) {
        language = static_cast<DWORD>(value);
        return 1;
    }
    language = kEnglish;
    return 0;
}

// Writes the number as unsigned decimal. It does not change the current language or the cache.
BOOL CQirGestioneLingue::WriteLanguageIni(DWORD language) {
    return WritePrivateProfileString("General", "Language", platform::Format("%u", language),
                                     GetLanguageIniPath());
}

// The filter, parameters and sort apply to this one open only and are cleared afterwards, so later
// opens by LoadSectionCache or OpenSectionSorted start clean. The result is SafeMoveFirst's, so 1
// means a row is current.
int CQirGestioneLingue::OpenFiltered(const std::string& section, const std::string& filter,
                                     std::vector<CDBVariant> params, const std::string& sort) {
    if (!m_bOpen || !m_pRowSet || !IsValidSectionName(section)) return 0;
    CKXDbLingue& rs = *m_pRowSet;
    rs.CloseIfOpen();
    rs.m_strSQL = "[" + section + "]";
    rs.m_strFilter = filter;
    rs.m_filterParams = std::move(params);
    rs.m_strSort = sort;
    const int opened = rs.OpenRecordset(FALSE);
    rs.m_strFilter.clear();
    rs.m_filterParams.clear();
    rs.m_strSort.clear();
    if (!opened || rs.IsEmpty()) return 0;
    return rs.SafeMoveFirst();
}

// The CONTROL_NAME sort decides which row is returned when several rows share the id.
std::string CQirGestioneLingue::LookupTextById(const std::string& section, LONG id) {
    if (!OpenFiltered(section, "CONTROL_ID = ?", {id}, "CONTROL_NAME")) return {};
    return m_pRowSet->GetCurrentText();
}

std::string CQirGestioneLingue::LookupTextByName(const std::string& section, const std::string& key) {
    if (!OpenFiltered(section, "CONTROL_NAME = ?", {key}, "")) return {};
    return m_pRowSet->GetCurrentText();
}

// An empty key matches by id alone, so any row with that id can be found.
std::string CQirGestioneLingue::LookupTextByNameAndId(const std::string& section, const std::string& key,
                                                      LONG id) {
    const int found = key.empty()
                          ? OpenFiltered(section, "CONTROL_ID = ?", {id}, "")
                          : OpenFiltered(section, "CONTROL_NAME = ? AND CONTROL_ID = ?", {key, id}, "");
    return found ? m_pRowSet->GetCurrentText() : std::string();
}

int CQirGestioneLingue::ReadAllLanguageTexts(const std::string& section, const std::string& key, LONG id,
                                             std::array<std::string, kLanguageCount>& texts) {
    const int found = key.empty()
                          ? OpenFiltered(section, "CONTROL_ID = ?", {id}, "")
                          : OpenFiltered(section, "CONTROL_NAME = ? AND CONTROL_ID = ?", {key, id}, "");
    if (!found) return 0;
    const CKXDbLingue& rs = *m_pRowSet;
    // The array order is not the language numbering: texts[0] is English and texts[1] Italian,
    // while language 0 is Italian and 1 is English.
    texts = {rs.m_ENGLISH_STRING, rs.m_ITALIAN_STRING,   rs.m_SPANISH_STRING,  rs.m_GERMAN_STRING,
             rs.m_FRENCH_STRING,  rs.m_JAPANESE_STRING,  rs.m_MILANESE_STRING, rs.m_FINNISH_STRING,
             rs.m_DUTCH_STRING,   rs.m_PORTOGUESE_STRING};
    return 1;
}

// The language is checked first, so LanguageColumn below never returns nullptr here.
int CQirGestioneLingue::WriteLanguageText(const std::string& section, const std::string& key, LONG id,
                                          DWORD language, const std::string& text) {
    if (language >= kLanguageCount) return 0;
    const int found = key.empty()
                          ? OpenFiltered(section, "CONTROL_ID = ?", {id}, "")
                          : OpenFiltered(section, "CONTROL_NAME = ? AND CONTROL_ID = ?", {key, id}, "");
    if (!found) return 0;
    CKXDbLingue& rs = *m_pRowSet;
    // After OpenLanguageDatabase the connection is read-only, so the first write normally
    // reconnects. The new connection stays writable afterwards.
    if (!CanUpdate()) {
        // The connection reads only: reconnect for writing and find the row again.
        rs.CloseIfOpen();
        try {
            // If the writable reconnect fails, a read-only reconnect keeps lookups working. Only
            // when both fail is the database marked closed; either way the write gives 0.
            OpenEx(m_strConnect, 0);
        } catch (...) {
            try {
                OpenEx(m_strConnect, CDatabase::openReadOnly);
            } catch (...) {
                m_bOpen = FALSE;
            }
            return 0;
        }
        // The row set was closed for the reconnect, so the row has to be found again.
        const int again = key.empty()
                              ? OpenFiltered(section, "CONTROL_ID = ?", {id}, "")
                              : OpenFiltered(section, "CONTROL_NAME = ? AND CONTROL_ID = ?", {key, id}, "");
        if (!again || !CanUpdate()) return 0;
    }
    try {
        // After Edit, the chosen language column gets the text cut to kTextMax, and
        // UpdateRecordset stores it.
        rs.Edit();
    } catch (...) {
        return 0;
    }
    *rs.LanguageColumn(language) = platform::TruncateUtf8(text, CKXDbLingue::kTextMax);
    const int result = rs.UpdateRecordset(TRUE);
    // Cached texts of the section may be stale now.
    if (result) {
        // Drops this row's cache entry and the section's loaded mark, so the next LookupText
        // rereads the whole section.
        m_cache.erase(section + "-" + rs.m_CONTROL_NAME);
        m_loadedSections.erase(section);
    }
    return result;
}

// Step 0 starts a walk and any other step advances it. Between steps the row set must not be
// reopened by another call, or the walk continues in the wrong table.
int CQirGestioneLingue::WalkSection(const std::string& section, int step, std::string& text,
                                    std::string& name, LONG& id, int* rowCount) {
    if (!m_bOpen || !m_pRowSet) return 0;
    CKXDbLingue& rs = *m_pRowSet;
    if (step == 0) {
        if (!IsValidSectionName(section) || !rs.OpenSectionSorted(section)) return 0;
        // SafeMoveFirst follows the count, so reading starts at the first row.
        if (rowCount) {
            *rowCount = rs.CountRows();
        }
        if (!rs.SafeMoveFirst()) return 0;
    } else {
        if (!rs.IsOpen() || !rs.SafeMoveNext() || rs.IsEOF()) return 0;
    }
    text = rs.GetCurrentText();
    name = rs.m_CONTROL_NAME;
    id = rs.m_CONTROL_ID;
    return 1;
}

// Example: CONTROL_NAME "IDC_SPEED" with id 1012 gives the key "IDC_SPEED-@-1012". Unlike the text
// cache, rows with the same name but different ids stay separate.
int CQirGestioneLingue::LoadSectionWithIds(const std::string& section,
                                           std::unordered_map<std::string, std::string>& texts) {
    texts.clear();
    if (!m_bOpen || !m_pRowSet || !IsValidSectionName(section)) return 0;
    CKXDbLingue& rs = *m_pRowSet;
    CReadBatch batch(*this);
    if (!rs.OpenSectionSorted(section)) return 0;
    if (rs.SafeMoveFirst()) {
        do {
            texts[rs.m_CONTROL_NAME + "-@-" + platform::Format("%d", static_cast<int>(rs.m_CONTROL_ID))] =
                rs.GetCurrentText();
        } while (rs.SafeMoveNext() && !rs.IsEOF());
    }
    return 1;
}

// Turns the boolean from platform::WriteFileDsn into 1 or 0.
int CQirGestioneLingue::WriteAccessFileDsn(const std::string& folder, const std::string& dsnName,
                                           const std::string& databaseName) {
    return platform::WriteFileDsn(platform::JoinPath(folder, dsnName),
                                  platform::JoinPath(folder, databaseName))
               ? 1
               : 0;
}

} // namespace trelvo
