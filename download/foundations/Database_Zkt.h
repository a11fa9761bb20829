#pragma once
// A database connection of the generic layer: connects through the file
// data source "VIDAR.dsn" of the database's folder (written when missing)
// and reads the database's table catalogue into a map.
#include <string>

#include "download/foundations/XMap_Zkt.h"
#include "platform/WinTypes.h"
#include "platform/db/Database.h"

namespace scarvon::NS_Db060203 {

struct tagCOLONNA_INFO {
    std::string name;
    std::string typeName;
    LONG sqlType = 0;
};

// Column ordinal (from 1) -> column; owns its entries.
class XMapColonne : public XMap_Zkt {
public:
    ~XMapColonne() override { DeleteAll(); }
    void DeleteAll();
};

struct tagTABELLA_INFO {
    std::string name;
    XMapColonne columns;
};

// Catalogue row number (from 1) -> table; owns its entries.
class XMapTabelle : public XMap_Zkt {
public:
    ~XMapTabelle() override { DeleteAll(); }
    void DeleteAll();
    // The table entry of every catalogue row of type TABLE, in number order.
    const tagTABELLA_INFO* GetTable(const XMapPair_Zkt* pair) const {
        return pair ? static_cast<const tagTABELLA_INFO*>(pair->value) : nullptr;
    }
};

class CDatabase_Zkt : public CDatabase {
public:
    CDatabase_Zkt() = default;
    ~CDatabase_Zkt() override;

    // Writes the folder's data source file when missing, then connects to
    // folder + file: 1, or 0 when the file does not exist (nothing else is
    // done). Reads the table catalogue when asked. Database failures throw
    // CDBException.
    int Connect(const std::string& folder, const std::string& file, BOOL readTables, BOOL readColumns);
    // The tables of the catalogue (rows of type "TABLE" exactly), each under
    // its row number; other rows keep their numbers. Gives 1.
    int ReadTableCatalog(BOOL readColumns);
    // The table's columns, ordinal from 1. Gives 1.
    int ReadColumnCatalog(tagTABELLA_INFO& table);
    // Writes the data source file folder + dsnName when it does not exist.
    static void WriteDsnFile(const std::string& folder, const std::string& dsnName);

    XMapTabelle m_mapTables;
    BOOL m_bKeepOpen = 1;
};

} // namespace scarvon::NS_Db060203
