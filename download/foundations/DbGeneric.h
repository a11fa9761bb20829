#pragma once
// One database file turned into in-memory maps in one step: the concrete
// database registers its tables (record set + map) in LoadTables, and Open
// connects, reads the catalogue, registers and loads every table.
//
// A database file that cannot be opened is reported once, in one message, and
// loads nothing: the maps are registered and stay empty. So is a file that
// lacks tables of the database (an empty file holds none): one message names
// them, and the tables it holds load. A missing file loads
// nothing either; it is reported only when the database asks for it.
//
// A database that checks itself whole (ChecksWholeOnOpen) is read only when
// every page of the file reads (SQLite's quick check): a damaged file loads
// nothing and is told, with the check's finding, in the one message of the
// opening. Its tables load without the record sets' own messages: a table
// that cannot be read (opened, or a row fetched) is named with its cause in
// one message naming the database, never in the layer's raw text.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "download/foundations/Database_Zkt.h"
#include "download/foundations/RecGeneric.h"
#include "download/foundations/XMapStructRec.h"

namespace scarvon {

class CDbGeneric : public NS_Db060203::CDatabase_Zkt {
public:
    // folder ends with a separator (one is added when missing). With
    // reportMissingFile a missing file is reported like one that cannot be read.
    CDbGeneric(std::string folder, std::string fileName, BOOL keepOpen, bool reportMissingFile);
    ~CDbGeneric() override;

    // Registers the tables (AddTable); the concrete database's own.
    virtual void LoadTables() = 0;
    // Whether Open checks the file whole before it reads it (see above).
    virtual bool ChecksWholeOnOpen() const { return false; }
    // Destroys every registered record set.
    virtual void FreeTables();

    // Connects, registers and loads the tables; gives 1. With keep-open
    // clear the record sets are freed and the connection closed afterwards.
    int Open(BOOL readTables, BOOL readColumns);
    // Registers a record set (taken) and the map it loads into (not taken).
    void AddTable(CRecGeneric* recordset, XMapStructRec* map);
    // Loads every registered table whose record set and map are both present.
    void LoadAll();
    // Destroys the records of every registered map and forgets the maps,
    // frees the record sets and closes the connection.
    void Shutdown();

    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetFileName() const { return m_strFileName; }
    // True when Open could not connect to the file (missing or unreadable).
    bool ConnectionFailed() const { return m_bConnectFailed; }
    // True when the file is there but Open could not read it whole: the
    // connection or one of its tables failed.
    bool IsDamaged() const { return m_bDamaged; }
    // The text of that failure; empty when the connection was made.
    const std::string& GetFailureText() const { return m_strFailure; }
    // True once after the opening has told its failure in its message: the
    // first one to meet the same fault next tells it no second time (any
    // thread may ask).
    bool TakeFailureJustTold() { return m_failureJustTold.exchange(false); }

protected:
    // The first lines of the message of a failed open: the database and its file.
    virtual std::string OpenFailureHead() const;
    // The lines of that message that say what is wrong with the file: its
    // pages do not all read (cause: the quick check's finding), a table
    // cannot be read (cause: the database's error text).
    virtual std::string DamagedText(const std::string& cause) const;
    virtual std::string TableUnreadableText(const std::string& table, const std::string& cause) const;
    // Whether the catalogue read at the opening names the table (any case).
    bool HoldsTable(const std::string& table) const;

    std::string m_strFolder;
    std::string m_strFileName;
    std::vector<std::unique_ptr<CRecGeneric>> m_recordsets;
    std::vector<XMapStructRec*> m_maps;

private:
    bool m_bReportMissingFile;
    bool m_bConnectFailed = false;
    bool m_bDamaged = false;
    std::string m_strFailure;
    std::atomic<bool> m_failureJustTold{false};
    // By registered table: the catalogue read at the opening lacks it.
    std::vector<bool> m_tableMissing;
};

} // namespace scarvon
