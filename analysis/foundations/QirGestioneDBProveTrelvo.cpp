#include "analysis/foundations/QirGestioneDBProveTrelvo.h"

#include <new>

#include "platform/Text.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

CQirGestioneDBProveTrelvo::CQirGestioneDBProveTrelvo() : m_strDatabaseName(kTestsDbName) {}

CQirGestioneDBProveTrelvo::~CQirGestioneDBProveTrelvo() {
    CloseTestDatabase();
    DeleteRecordsets();
}

std::string CQirGestioneDBProveTrelvo::GetDatabaseName() const {
    return kTestsDbName;
}

std::string CQirGestioneDBProveTrelvo::GetDefaultDatabaseName() {
    return kTestsDbName;
}

int CQirGestioneDBProveTrelvo::OpenTestDatabase(const std::string& folder, std::string& errorText) {
    const std::string name = GetDefaultDatabaseName();
    const std::string head =
        "ERROR opening QIR Test Database '" + name + ".mdb' \nin folder '" + folder + "'.\n";
    // A second open starts from a closed manager.
    CloseTestDatabase();
    try {
        // The database file goes to the opener as a path: no folder name can
        // reach connect-string text and name another file.
        // Written by this program and the download program: WAL journaling,
        // switched on at the first write, so that a start that changes nothing
        // writes nothing into the database folder.
        OpenFile(TestsDbPath(folder, name), openWalOnFirstWrite);
        m_bOpened = TRUE;
    } catch (const CDBException& e) {
        errorText = platform::Format(
            "ERROR opening QIR Test Database '%s.mdb'\nin folder '%s'.\n\nReturn code: %d\n%s\n%s",
            name.c_str(), folder.c_str(), static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
            e.m_strStateNativeOrigin.c_str());
        return 0;
    } catch (const std::bad_alloc& e) {
        errorText = head + "\n" + platform::TruncateUtf8(e.what(), 255);
        return 0;
    } catch (...) {
        errorText = head;
        return 0;
    }

    std::string creationText;
    if (!CreateRecordsets(creationText)) {
        // The connection stays open; CloseTestDatabase closes it.
        errorText = head + "\n" + creationText;
        return 0;
    }
    return 1;
}

int CQirGestioneDBProveTrelvo::CreateRecordsets(std::string& errorText) {
    DeleteRecordsets();
    try {
        m_pDbCampionati = std::make_unique<CKXDbCampionati>(this);
        m_pDbPiloti = std::make_unique<CKXDbPiloti>(this);
        m_pDbPiste = std::make_unique<CKXDbPiste>(this);
        m_pDbProve = std::make_unique<CKXDbProve>(this);
        m_pDbVeicoli = std::make_unique<CKXDbVeicoli>(this);
        m_pDbRun = std::make_unique<CKXDbRun>(this);
    } catch (const std::bad_alloc&) {
        DeleteRecordsets();
        errorText = "Insufficient memory.";
        return 0;
    } catch (...) {
        DeleteRecordsets();
        errorText = "Generic memory error.";
        return 0;
    }
    return 1;
}

void CQirGestioneDBProveTrelvo::CloseRecordsets() {
    if (m_pDbCampionati) m_pDbCampionati->CloseIfOpen();
    if (m_pDbPiloti) m_pDbPiloti->CloseIfOpen();
    if (m_pDbPiste) m_pDbPiste->CloseIfOpen();
    if (m_pDbProve) m_pDbProve->CloseIfOpen();
    if (m_pDbVeicoli) m_pDbVeicoli->CloseIfOpen();
    if (m_pDbRun) m_pDbRun->CloseIfOpen();
}

void CQirGestioneDBProveTrelvo::DeleteRecordsets() {
    m_pDbCampionati.reset();
    m_pDbPiloti.reset();
    m_pDbPiste.reset();
    m_pDbProve.reset();
    m_pDbVeicoli.reset();
    m_pDbRun.reset();
}

int CQirGestioneDBProveTrelvo::CloseTestDatabase() {
    if (!IsOpen()) return 1;
    CloseRecordsets();
    DeleteRecordsets();
    try {
        Close();
    } catch (...) {
    }
    m_bOpened = FALSE;
    return 1;
}

} // namespace trelvo
