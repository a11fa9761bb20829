/*
 * Keeps two process-wide maps keyed by language-database number, one of managers and one of loaded
 * databases, both behind one recursive lock. A manager holds no pointer to its database: every
 * lookup fetches it through GetLanguageDb, which loads it on first need. A manager's destructor
 * removes and deletes the database of its number. Lookups walk a table's rows in map order and
 * take the first matching row. The text then falls back from the manager's language to the English
 * column, and then to the caller's default.
 */
#include "download/foundations/GestioneLingue.h"

#include <memory>
#include <mutex>
#include <new>

namespace scarvon {

namespace {

// Recursive because GetText and TranslateDialog hold it while GetLanguageDb takes it again, and
// each manager's destructor takes it inside FreeLanguageManagers.
std::recursive_mutex& LanguageMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Made on first use and never destroyed, so no static destruction order matters.
XMapGestLingue& Managers() {
    static auto* map = new XMapGestLingue;
    return *map;
}

XMapDbLingue& Databases() {
    static auto* map = new XMapDbLingue;
    return *map;
}

} // namespace

CDbLingue* GetLanguageDb(LONG dbNumber) {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    // A database that loaded nothing still stays in the map, so its missing file is opened and
    // reported only once.
    if (auto* db = static_cast<CDbLingue*>(Databases().Find(dbNumber)->value)) return db;
    try {
        auto db = std::make_unique<CDbLingue>(LanguageDbFileName(dbNumber));
        // Added before release, so should Add throw bad_alloc the unique_ptr still deletes the
        // database.
        Databases().Add(dbNumber, db.get());
        return db.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CGestioneLingue* GetLanguageManager(LONG dbNumber) {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    if (auto* manager = static_cast<CGestioneLingue*>(Managers().Find(dbNumber)->value)) return manager;
    auto manager = std::make_unique<CGestioneLingue>(dbNumber);
    Managers().Add(dbNumber, manager.get());
    return manager.release();
}

void FreeLanguageManagers() {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    for (auto& [number, value] : Managers().GetItems())
        delete static_cast<CGestioneLingue*>(value);
    Managers().Clear();
}

CGestioneLingue::~CGestioneLingue() {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    if (auto* db = static_cast<CDbLingue*>(Databases().Find(m_nDbNumber)->value)) {
        // Removed before it is deleted, so a later GetLanguageDb loads the file again instead of
        // finding a freed pointer.
        Databases().Remove(m_nDbNumber);
        delete db;
    }
}

const std::string* CGestioneLingue::Lookup(const std::string& table, const std::string* name, LONG id) {
    CDbLingue* db = GetLanguageDb(m_nDbNumber);
    const XMapStructRecLingue* rows = db ? db->FindTableRows(table) : nullptr;
    if (!rows) return nullptr;
    for (const auto& [key, value] : rows->GetItems()) {
        const auto* row = static_cast<const CStructRecLingue*>(value);
        if (!row) continue;
        if (name ? row->CONTROL_NAME == *name : row->CONTROL_ID == id) {
            // The pointer is into a row owned by the loaded database; GetText and GetTextById copy
            // it while still holding the lock.
            const std::string& text = GetLanguageText(*row, m_nLanguageIndex);
            // A text not yet translated speaks English rather than nothing.
            return text.empty() ? &row->ENGLISH_STRING : &text;
        }
    }
    return nullptr;
}

std::string CGestioneLingue::GetText(const std::string& defaultText, const std::string& table,
                                     const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    const std::string* text = Lookup(table, &name, 0);
    return text && !text->empty() ? *text : defaultText;
}

std::string CGestioneLingue::GetTextById(const std::string& defaultText, const std::string& table, LONG id) {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    const std::string* text = Lookup(table, nullptr, id);
    return text && !text->empty() ? *text : defaultText;
}

int CGestioneLingue::TranslateDialog(const std::string& table, const std::string& key, LONG dialogId,
                                     ITranslatableDialog& dialog) {
    std::lock_guard<std::recursive_mutex> lock(LanguageMutex());
    CDbLingue* db = GetLanguageDb(m_nDbNumber);
    const XMapStructRecLingue* rows = db ? db->FindTableRows(table) : nullptr;
    if (!rows) return 0;
    for (const auto& [counter, value] : rows->GetItems()) {
        const auto* row = static_cast<const CStructRecLingue*>(value);
        if (!row) continue;
        const std::string& own = GetLanguageText(*row, m_nLanguageIndex);
        const std::string& text = own.empty() ? row->ENGLISH_STRING : own;
        // Example: a row with id 0 named IDOK relabels control 1; a row whose id equals dialogId,
        // say 130, sets the caption; a row with id 1005 relabels control 1005.
        if (row->CONTROL_ID == 0) {
            if (row->CONTROL_NAME == "IDOK") dialog.SetControlText(1, text);
            if (row->CONTROL_NAME == "IDCANCEL") dialog.SetControlText(2, text);
            if (row->CONTROL_NAME == key) dialog.SetCaption(text);
        } else if (row->CONTROL_ID == dialogId) {
            dialog.SetCaption(text);
        } else {
            dialog.SetControlText(static_cast<int>(row->CONTROL_ID), text);
        }
    }
    // Gives 1 even when no row matched.
    return 1;
}

} // namespace scarvon
