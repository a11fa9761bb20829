#pragma once
// One language database of the download program, loaded whole: every table
// of its catalogue becomes a map of rows. The files lie in the program's
// LANGUAGES folder and are numbered:
//   0 "Lingue.mdb", 1 "LanguageConf.mdb", 2 "LanguageAnalysis.mdb",
//   3 "LanguageVB.mdb", 4 "LanguageDownloaderFenno.mdb" (the program's own);
// any other number reads the file of number 0.
#include <memory>
#include <string>

#include "download/foundations/DbGeneric.h"
#include "download/foundations/RecLingue.h"
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

// The file of a language-database number.
const char* LanguageDbFileName(LONG number);

// Catalogue number of a table -> its rows; owns the maps.
class XMapMapStructRecLingue : public XMap_Zkt {
public:
    ~XMapMapStructRecLingue() override { DeleteAll(); }
    void DeleteAll();
};

class CDbLingue : public CDbGeneric {
public:
    // Loads fileName from folder (the program's LANGUAGES folder when empty).
    // A missing or unreadable file is reported once and loads no table.
    explicit CDbLingue(const std::string& fileName, const std::string& folder = std::string());
    ~CDbLingue() override;

    // Registers every table of the catalogue, in catalogue order.
    void LoadTables() override;
    // The rows of the table with exactly this name (case-sensitive), or null.
    const XMapStructRecLingue* FindTableRows(const std::string& tableName) const;

    XMapMapStructRecLingue m_mapTableRows;
};

} // namespace scarvon
