/*
 * Turns a language-database number into its file name and loads such a file whole. The constructor
 * opens the file at once. The generic layer's Open then calls LoadTables, which pairs each
 * catalogue table with a new record set and a new row map. The row maps are kept in m_mapTableRows
 * under the table's catalogue number, so FindTableRows goes from a name to its number through
 * m_mapTables and from that number to the rows.
 */
#include "download/foundations/DbLingue.h"

#include "download/foundations/XWinApp_Zkt.h"

namespace scarvon {

const char* LanguageDbFileName(LONG number) {
    switch (number) {
    case 1:
        return "LanguageConf.mdb";
    case 2:
        return "LanguageAnalysis.mdb";
    case 3:
        return "LanguageVB.mdb";
    case 4:
        return "LanguageDownloaderFenno.mdb";
    default:
        return "Lingue.mdb";
    }
}

void XMapMapStructRecLingue::DeleteAll() {
    for (auto& [key, value] : m_mapItems)
        delete static_cast<XMapStructRecLingue*>(value);
    Clear();
}

CDbLingue::CDbLingue(const std::string& fileName, const std::string& folder)
    // Without its file a language is shown in the program's own English texts.
    : CDbGeneric(folder.empty() ? AppFolder() + "LANGUAGES/" : folder, fileName, TRUE, false) {
    // Only the catalogue is read, not the columns; reportMissingFile is false, so a missing file
    // is not reported.
    Open(TRUE, FALSE);
}

CDbLingue::~CDbLingue() {
    Shutdown();
    m_mapTableRows.DeleteAll();
}

void CDbLingue::LoadTables() {
    // Open clears its registered record sets and maps before each call here, so the row maps of an
    // earlier load are destroyed first.
    m_mapTableRows.DeleteAll();
    for (const auto& [number, value] : m_mapTables.GetItems()) {
        const auto* table = static_cast<const NS_Db060203::tagTABELLA_INFO*>(value);
        auto recordset = std::make_unique<CRecLingue>(this);
        recordset->SetTableName(table->name);
        auto rows = std::make_unique<XMapStructRecLingue>();
        XMapStructRecLingue* map = rows.get();
        m_mapTableRows.Add(number, rows.release());
        AddTable(recordset.release(), map);
    }
}

const XMapStructRecLingue* CDbLingue::FindTableRows(const std::string& tableName) const {
    for (const auto& [number, value] : m_mapTables.GetItems()) {
        const auto* table = static_cast<const NS_Db060203::tagTABELLA_INFO*>(value);
        if (table && table->name == tableName) {
            // Both maps are keyed by the same catalogue number, so the number found by name leads
            // straight to the rows.
            auto it = m_mapTableRows.GetItems().find(number);
            return it == m_mapTableRows.GetItems().end()
                       ? nullptr
                       : static_cast<const XMapStructRecLingue*>(it->second);
        }
    }
    return nullptr;
}

} // namespace scarvon
