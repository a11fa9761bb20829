#pragma once
// The configuration database "Configs_20800QIR.mdb" in the program's
// DATABASE folder, read once, completely, into one map of value records per
// table; nothing is read from the file afterwards and nothing is written.
//
// One process-wide instance, built by the first GetConfigDb. The first call
// may come from any thread: the shared configuration objects are built under
// one lock, so two threads asking first still get one object, built once.
#include <memory>
#include <mutex>
#include <string>

#include "download/foundations/ConfigRecords.h"
#include "download/foundations/DbGeneric.h"

namespace scarvon {

inline constexpr char kConfigDbFileName[] = "Configs_20800QIR.mdb";

class CDbQir : public CDbGeneric {
public:
    // Opens folder/fileName (folder: the program's DATABASE folder) and loads
    // every table. A missing, unreadable or damaged file is reported once and
    // leaves every map empty; tables that cannot be read are reported in one
    // message naming the file.
    explicit CDbQir(const std::string& fileName, const std::string& folder = std::string());
    ~CDbQir() override;

    // Registers the 24 tables in their loading order.
    void LoadTables() override;
    // A logger's configuration is never built from half the file: it is
    // read only when every page reads, and a table that cannot be read is
    // named with its cause.
    bool ChecksWholeOnOpen() const override { return true; }
    // The file read (or not).
    std::string FilePath() const { return m_strFolder + m_strFileName; }
    // Whether the file could not be read whole: missing, damaged, or a table unreadable.
    bool Unreadable() const { return ConnectionFailed() || IsDamaged(); }

#define FENNO_CFG_MAP_MEMBER(P_stem, P_table, P_key, P_find, P_findKind, P_shared)                           \
    std::unique_ptr<XMapStructRec##P_stem> m_pMap##P_stem;
    FENNO_CONFIG_TABLES(FENNO_CFG_MAP_MEMBER)
#undef FENNO_CFG_MAP_MEMBER

protected:
    std::string OpenFailureHead() const override;
    // In the program's language.
    std::string DamagedText(const std::string& cause) const override;
    std::string TableUnreadableText(const std::string& table, const std::string& cause) const override;
};

// The configuration database named as the cause, with its file, in the
// program's language.
std::string ConfigDbUnreadableText(const std::string& path);

// The lock under which the shared configuration objects are built and freed.
std::recursive_mutex& ConfigBuildMutex();

// The process-wide configuration database, built and loaded on the first
// call; null only when there was no memory for it (the next call tries again).
CDbQir* GetConfigDb();
// Destroys it; a later GetConfigDb reads the file again. Harmless when absent.
void FreeConfigDb();

} // namespace scarvon
