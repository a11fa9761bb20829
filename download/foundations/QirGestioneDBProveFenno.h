#pragma once
// The download program's handle on the tests database (the analysis
// program's "ZozTest_DB_fenno.mdb" in the DATABASE folder): championships,
// drivers, tracks and vehicles read, added, renamed and deleted, and one
// TAB_PROVE row recorded per saved test. Both programs write the file at
// once: a new code is the largest + 1, taken and written inside one
// BEGIN IMMEDIATE transaction (the shared schema's rule).
//
// Opening restores a saved copy ("<name>.old") when the database itself is
// missing, and imports an older database "ZozTest_DB.mdb" of the same folder
// once: its lookup rows map onto rows of the same name (or new ones), its
// tests follow with their codes mapped, all in one transaction, and the file
// becomes "ZozTest_DB.old" only with that transaction.
//
// Names, file names and folders are bound parameters, never SQL text. Every
// operation reports by its result; nothing is thrown to the caller.
#include <memory>
#include <string>
#include <vector>

#include "download/foundations/KXDbTests.h"
#include "download/foundations/TestsDbRows.h"
#include "platform/WinTypes.h"
#include "platform/db/Database.h"

namespace scarvon {

// Read modes of the lookup tables and of TAB_PROVE.
namespace read_mode {
inline constexpr int kByName = -5; // lookup tables: the row with the name
inline constexpr int kNext = -4;   // the next row of the last selection
inline constexpr int kLast = -3;   // the last row of the last selection
inline constexpr int kFirst = -2;  // every row, the first one
inline constexpr int kNone = -1;   // nothing
// TAB_PROVE only:
inline constexpr int kByFileAndFolder = -5; // NOME_FILE and PATH_FILE
inline constexpr int kByMap = -6;           // NOME_MAPPA
inline constexpr int kByTrack = -7;
inline constexpr int kByVehicle = -8;
inline constexpr int kByDriver = -9;
inline constexpr int kByChampionship = -10;
inline constexpr int kByCode = -11;
inline constexpr int kByTrackAndChampionship = -12;
inline constexpr int kByFile = -13; // NOME_FILE, in any folder
} // namespace read_mode

class CQirGestioneDBProveFenno {
public:
    // The base name of the older database that opening imports once.
    static constexpr char kOlderDbName[] = "ZozTest_DB";

    CQirGestioneDBProveFenno();
    virtual ~CQirGestioneDBProveFenno();
    CQirGestioneDBProveFenno(const CQirGestioneDBProveFenno&) = delete;
    CQirGestioneDBProveFenno& operator=(const CQirGestioneDBProveFenno&) = delete;

    // The database's base name ("ZozTest_DB_fenno" after construction).
    const std::string& GetDbName() const { return m_strName; }
    void SetDbName(const std::string& name) { m_strName = name; }

    // Opens folder/<name>.mdb through its data source file folder/<name>.dsn
    // (which must exist): 1, or 0 with errorText set and the object closed.
    // A file that lacks tables or columns of the tests database is refused
    // with MissingTestsDbPartsText, before anything is written into it.
    int OpenDb(const std::string& folder, std::string& errorText);
    // Closes the record sets and the database; always 1.
    int Close();
    // Makes the five record sets on the main database: 1, or 0 with errorText.
    int CreateRecordsets(std::string& errorText);
    BOOL IsOpen() const { return m_bOpen; }
    // What keeps the tests database open on db from being used whole: the
    // tables of the tests database and the columns of the tables it binds
    // that it lacks (named "TABLE.COLUMN"; one text for a file that holds
    // none of them), and pages that do not read (the quick check's finding).
    // Empty when it is whole.
    static std::string MissingTestsDbPartsText(const CDatabase& db);
    // The first read of this object's record sets that failed since the
    // database was opened (an open, or a row that could not be fetched),
    // named with its table and the database's reason; empty when none did.
    // A step that read the database stops on it; Close forgets it.
    std::string ReadFault() const;
    // The open database's file; empty when closed.
    std::string DatabaseFile() const;

    // Lookup tables. A null record set means the object's own; reads give
    // 1 (a row read), 0 (no row), -1 (the table cannot be opened, or no row
    // record); adds 1, 0 (refused by the database), -1 (empty name).
    int OpenChampionships(CKXDbCampionati* rs, LONG code, const std::string& filter = std::string());
    LONG NextFreeChampionshipCode(CKXDbCampionati* rs = nullptr);
    int ReadChampionship(tagCAMPIONATO_DB* row, int mode, LONG code, const std::string& name,
                         CKXDbCampionati* rs = nullptr);
    int AddChampionship(const tagCAMPIONATO_DB& row, CKXDbCampionati* rs = nullptr);
    int RenameChampionship(const tagCAMPIONATO_DB& row, CKXDbCampionati* rs = nullptr);
    int DeleteChampionship(const tagCAMPIONATO_DB& row, CKXDbCampionati* rs = nullptr);

    int OpenDrivers(CKXDbPiloti* rs, LONG code, const std::string& filter = std::string());
    LONG NextFreeDriverCode(CKXDbPiloti* rs = nullptr);
    int ReadDriver(tagPILOTA_DB* row, int mode, LONG code, const std::string& name,
                   CKXDbPiloti* rs = nullptr);
    int AddDriver(const tagPILOTA_DB& row, CKXDbPiloti* rs = nullptr);
    int RenameDriver(const tagPILOTA_DB& row, CKXDbPiloti* rs = nullptr);
    int DeleteDriver(const tagPILOTA_DB& row, CKXDbPiloti* rs = nullptr);

    int OpenTracks(CKXDbPiste* rs, LONG code, const std::string& filter = std::string());
    LONG NextFreeTrackCode(CKXDbPiste* rs = nullptr);
    int ReadTrack(tagPISTA_DB* row, int mode, LONG code, const std::string& name, CKXDbPiste* rs = nullptr);
    int AddTrack(const tagPISTA_DB& row, CKXDbPiste* rs = nullptr);
    int RenameTrack(const tagPISTA_DB& row, CKXDbPiste* rs = nullptr);
    int DeleteTrack(const tagPISTA_DB& row, CKXDbPiste* rs = nullptr);

    int OpenVehicles(CKXDbVeicoli* rs, LONG code, const std::string& filter = std::string());
    LONG NextFreeVehicleCode(CKXDbVeicoli* rs = nullptr);
    int ReadVehicle(tagVEICOLO_DB* row, int mode, LONG code, const std::string& name,
                    CKXDbVeicoli* rs = nullptr);
    int AddVehicle(const tagVEICOLO_DB& row, CKXDbVeicoli* rs = nullptr);
    int RenameVehicle(const tagVEICOLO_DB& row, CKXDbVeicoli* rs = nullptr);
    int DeleteVehicle(const tagVEICOLO_DB& row, CKXDbVeicoli* rs = nullptr);

    // TAB_PROVE. filter (program text only) selects with the codes -1 and -2.
    int OpenTests(CKXDbProve* rs, LONG code, const std::string& filter = std::string());
    LONG NextFreeTestCode(CKXDbProve* rs = nullptr);
    // Modes in read_mode; -7 to -10 read number, -5 and -6 the texts, -11 and
    // -12 the row's own codes. A search without its value (a number below 0,
    // empty texts) opens nothing and gives 0.
    int ReadTest(tagPROVA_DB* row, int mode, LONG code, const std::string& firstText = std::string(),
                 const std::string& secondText = std::string(), LONG number = -1, CKXDbProve* rs = nullptr);
    // Appends the row with the next free CODICE_PROVA and test type 0, its
    // texts as they are: 1, or 0 when the database refuses it.
    int AddTest(const tagPROVA_DB& row, CKXDbProve* rs = nullptr);
    // Rewrites the row of row's code (locate set) or the current row with
    // every field but the code; test type 0. 1, or 0 (no such row, or refused).
    int UpdateTest(const tagPROVA_DB& row, BOOL locate, CKXDbProve* rs = nullptr);

    CDatabase m_dbMain;
    CDatabase m_dbImport;
    std::unique_ptr<CKXDbProve> m_pTests;
    std::unique_ptr<CKXDbVeicoli> m_pVehicles;
    std::unique_ptr<CKXDbPiloti> m_pDrivers;
    std::unique_ptr<CKXDbCampionati> m_pChampionships;
    std::unique_ptr<CKXDbPiste> m_pTracks;

private:
    void DestroyRecordsets();
    // The older database's import (inside OpenDb); throws on failure.
    void ImportOlderDatabase(const std::string& folder);
    std::string OpenFailureText(const std::string& folder) const;

    BOOL m_bOpen = FALSE;
    std::string m_strName;
};

} // namespace scarvon
