#pragma once
// The record-set bases of the download program's database layer, in the two
// generations the program carries: the older hand-written record sets of the
// tests database (NS_OldRec020627) and the generic table record sets
// (NS_Db060203). Both open, update and delete through routines that turn a
// database failure into the layer's message and a result of 0, and both move
// with the safe moves, which never throw.
#include <string>

#include "platform/WinTypes.h"
#include "platform/db/Recordset.h"

namespace scarvon {

// What both bases share.
class CRecordSetCommon_Zkt : public CRecordset {
public:
    explicit CRecordSetCommon_Zkt(CDatabase* db);

    std::string GetDefaultConnect() override { return "ODBC;DSN=Database di Microsoft Access"; }
    // The name the messages use.
    virtual std::string GetRecordsetName() const = 0;

    // Opens as a dynaset with the statement: 1, or 0 after the failure
    // message (shown when asked).
    virtual int OpenRecordset(BOOL showMessage);
    // Completes the pending add or edit; with requery clears filter, sort
    // and parameters, runs the query again and moves to the last row.
    int UpdateRecordset(BOOL showMessage, BOOL requery);
    // Deletes the current row and moves to the next.
    int DeleteRecordset(BOOL showMessage);

    // 1 when the record set was open (and is closed now), else 0.
    int CloseIfOpen();
    // 0 before the first row (an empty set) or on failure, else moves: 1.
    int SafeMoveFirst();
    int SafeMoveNext();
    int SafeMoveLast();
    // No rows at all.
    bool IsEmpty() const { return IsBOF() && IsEOF(); }

    // The statement the open runs.
    std::string m_strStatement;

    // The texts of the layer's failures: "opening", "updating", "deleting".
    static std::string FailureText(const char* operation, const std::string& name,
                                   const std::string& database, const std::exception_ptr& failure);
    // The cause (the database's error text) of the first read (an open or a
    // move) that failed since the last ClearFailure, shown or not; empty
    // when none did. A move that failed is no end of the rows: its caller
    // tells the two apart here.
    const std::string& GetFailure() const { return m_strFailure; }
    void ClearFailure() { m_strFailure.clear(); }

protected:
    std::string DatabaseName() const;
    int Report(const char* operation, BOOL showMessage, const std::exception_ptr& failure);
    void NoteFailure(const std::string& cause);

private:
    std::string m_strFailure;
};

namespace NS_OldRec020627 {

// The older base: a name and a statement, set by each derived record set.
class CRecordSetBase_Zkt : public CRecordSetCommon_Zkt {
public:
    explicit CRecordSetBase_Zkt(CDatabase* db) : CRecordSetCommon_Zkt(db) {}

    std::string GetDefaultSQL() override { return m_strStatement; }
    std::string GetRecordsetName() const override { return m_strName; }
    // Each derived record set writes its own name.
    virtual void SetName() = 0;
    // SetName, then the common open.
    int OpenRecordset(BOOL showMessage) override;

    std::string m_strName;
};

} // namespace NS_OldRec020627

namespace NS_Db060203 {

// The generic base: a table name, a name and a statement.
class CRecordSetBase_Zkt : public CRecordSetCommon_Zkt {
public:
    CRecordSetBase_Zkt(CDatabase* db, std::string tableName, std::string name)
        : CRecordSetCommon_Zkt(db), m_strTableName(std::move(tableName)), m_strName(std::move(name)) {}

    std::string GetDefaultSQL() override { return m_strStatement; }
    std::string GetRecordsetName() const override { return m_strName; }
    virtual void SetSql(const std::string& sql) { m_strStatement = sql; }

    std::string GetTableName() const { return m_strTableName; }
    std::string GetName() const { return m_strName; }
    void SetTableName(std::string tableName) { m_strTableName = std::move(tableName); }

private:
    std::string m_strTableName;
    std::string m_strName;
};

} // namespace NS_Db060203

} // namespace scarvon
