#pragma once
// The analysis program's tests database: the connection to
// DATABASE/ZozTest_DB_fenno.mdb and one record set per table. The record sets
// exist exactly while the manager is open; their users reach them directly.
// Every failure comes back as 0 with a text; nothing is thrown to the caller.
#include <memory>
#include <string>

#include "analysis/foundations/KXDbCampionati.h"
#include "analysis/foundations/KXDbPiloti.h"
#include "analysis/foundations/KXDbPiste.h"
#include "analysis/foundations/KXDbProve.h"
#include "analysis/foundations/KXDbRun.h"
#include "analysis/foundations/KXDbVeicoli.h"
#include "platform/WinTypes.h"
#include "platform/db/Database.h"

namespace trelvo {

class CQirGestioneDBProveTrelvo : public CDatabase {
public:
    CQirGestioneDBProveTrelvo();
    ~CQirGestioneDBProveTrelvo() override;

    // Opens the database in folder (the DATABASE folder, no trailing
    // separator) and creates the six record sets: 1, or 0 with errorText set.
    int OpenTestDatabase(const std::string& folder, std::string& errorText);
    // Closes the record sets and the connection when open; always 1.
    int CloseTestDatabase();

    // The steps of opening and closing.
    int CreateRecordsets(std::string& errorText);
    void CloseRecordsets();
    void DeleteRecordsets();

    // Both "ZozTest_DB_fenno": the name in use is always the fixed one.
    std::string GetDatabaseName() const;
    static std::string GetDefaultDatabaseName();
    void SetDatabaseName(const std::string& name) { m_strDatabaseName = name; }

    BOOL IsOpened() const { return m_bOpened; }

    // The record sets, null while the manager is closed.
    std::unique_ptr<CKXDbProve> m_pDbProve;
    std::unique_ptr<CKXDbPiloti> m_pDbPiloti;
    std::unique_ptr<CKXDbRun> m_pDbRun;
    std::unique_ptr<CKXDbCampionati> m_pDbCampionati;
    std::unique_ptr<CKXDbVeicoli> m_pDbVeicoli;
    std::unique_ptr<CKXDbPiste> m_pDbPiste;

private:
    std::string m_strDatabaseName;
    BOOL m_bOpened = FALSE;
};

} // namespace trelvo
