/*
 * Manages the tests database for the download program. OpenDb checks the folder's files and
 * inspects the schema through a throwaway connection. It then opens the main connection, creates
 * one record set per table, and imports an older database found beside it. The four lookup tables
 * share the Lookup helper through a macro; TAB_PROVE has its own open, read, add and update
 * methods. Reads use a cursor: a first or search mode opens a record set with a parameterised
 * filter, and kNext advances that same record set. Writes go through AddNew or Edit, then Update;
 * a refused update is cancelled and reported.
 */
#include "download/foundations/QirGestioneDBProveFenno.h"

#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <type_traits>

#include "download/foundations/DatabaseTexts.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "suite/ProveRowBinding.h"
#include "suite/TestsDatabaseSchema.h"

namespace scarvon {

namespace {

using trelvo::STestsDbTable;

// A filter that selects nothing: the record set is opened only to append.
constexpr char kNoRows[] = "0 = 1";

// Indexes the table's column list without a bounds check, so the index must be a valid column of
// that table.
std::string Column(const STestsDbTable& table, int index) {
    return table.columns[static_cast<std::size_t>(index)].name;
}

// Lists every column in schema order: columns A, B of table T give "select A, B from [T]". Only
// the table name is bracketed here.
std::string SelectOf(const STestsDbTable& table) {
    std::string sql = "select";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        sql += std::string(i == 0 ? " " : ", ") + table.columns[i].name;
    return sql + " from [" + table.name + "]";
}

// Texts are written with at most the column's characters.
std::string Fit(const std::string& text) {
    return trelvo::FitTestsDbText(text);
}

std::string TestsDbMessageText(const char* key, const std::string& defaultText) {
    // The text comes from the CONF_APP_MESSAGES section when a language manager is available;
    // otherwise the English default is used.
    CGestioneLingue* language = GetLanguageManager(4);
    return language ? language->GetText(defaultText, "CONF_APP_MESSAGES", key) : defaultText;
}

// The table a record set of the tests database reads.
std::string TestsDbTableOf(const CRecordSetCommon_Zkt& rs) {
    // Only lookup record sets carry their table; any other record set is reported as TAB_PROVE.
    if (const auto* lookup = dynamic_cast<const CKXDbLookupFenno*>(&rs)) return lookup->Table().name;
    return trelvo::kTabProve.name;
}

// A change the tests database refused, named with its file, the table and
// the database's reason; never the layer's raw record-set text.
void ShowFailure(CRecordSetCommon_Zkt& rs, const std::exception_ptr& failure) {
    std::string file, cause;
    // Reading the path may throw; that only leaves the file name empty, so the message is still
    // shown.
    try {
        if (rs.m_pDatabase && rs.m_pDatabase->IsOpen()) file = rs.m_pDatabase->GetDatabasePath();
    } catch (...) {
    }
    // Rethrowing is the way to read what() from an exception_ptr. A non-standard exception leaves
    // the cause empty, which falls back to the generic text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
    }
    AfxMessageBox(
        platform::FillPlaceholders(TestsDbMessageText("IDS_MSGAPP_TESTS_DB_CHANGE_FAILED",
                                                      "The tests database %s could not be changed."),
                                   {file}) +
            "\n" + TestsDbTableOf(rs) + ": " +
            (cause.empty() ? std::string("unknown database error") : cause),
        MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

// Completes the pending add or edit: 1, or 0 after the named message.
int UpdateNamed(CRecordSetCommon_Zkt& rs) {
    try {
        rs.Update();
        return 1;
    } catch (...) {
        // The exception is captured before CancelUpdate, so the message reports the original error
        // even if cancelling fails too. Cancelling takes the set out of add or edit mode.
        const std::exception_ptr failure = std::current_exception();
        try {
            rs.CancelUpdate();
        } catch (...) {
        }
        ShowFailure(rs, failure);
        return 0;
    }
}

// Opens a record set on its statement with a filter and its bound values.
int OpenWith(CRecordSetCommon_Zkt& rs, UINT fields, const std::string& statement, const std::string& filter,
             std::vector<CDBVariant> params) {
    // Closing first lets the new field count, statement, filter and parameters take effect.
    // Clearing the sort keeps an earlier caller's order from carrying over.
    rs.CloseIfOpen();
    rs.m_nFields = fields;
    rs.m_strStatement = statement;
    rs.m_strFilter = filter;
    rs.m_filterParams = std::move(params);
    rs.m_strSort.clear();
    // A read that fails is kept by the record set (GetFailure) and told by
    // the step it serves, naming the database: never the layer's raw text.
    return rs.OpenRecordset(FALSE);
}

// A row is usable only on an open set positioned between BOF and EOF and not deleted. Reads copy
// values out only in that case.
bool OnRow(const CRecordset& rs) {
    return rs.IsOpen() && !rs.IsBOF() && !rs.IsEOF() && !rs.IsDeleted();
}

// The download program records every test with type 0 and reads every test
// as type 0, whatever the analysis program stored.
constexpr LONG kDownloadTestType = 0;

// Copies each read column, then forces the test type to kDownloadTestType whatever was read.
void CopyOut(const CKXDbProve& rs, tagPROVA_DB& row) {
    trelvo::VisitProveReadColumns([&](int, auto member) { row.*member = rs.m_row.*member; });
    row.CODICE_TIPOPROVA = kDownloadTestType;
}

// Every column but the counter and the code, texts cut to the column's bytes
// and the yes/no column written as 0 or 1.
void CopyIn(const tagPROVA_DB& row, CKXDbProve& rs) {
    // String members are cut with Fit; all others are copied as they are.
    trelvo::VisitProveWriteColumns([&](int, auto member) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.*member)>, std::string>)
            rs.m_row.*member = Fit(row.*member);
        else
            rs.m_row.*member = row.*member;
    });
    // Any non-zero flag becomes 1: a stored 5 is written as 1.
    rs.m_row.IS_IMPORTATO = row.IS_IMPORTATO ? 1 : 0;
    rs.m_row.CODICE_TIPOPROVA = kDownloadTestType;
}

// The operations every lookup table shares, on its record set.
struct Lookup {
    // Copied from the manager's m_bOpen when the Lookup is built. While it is FALSE, every open is
    // refused and returns 0.
    BOOL open;

    int OpenTable(CKXDbLookupFenno* rs, LONG code, const std::string& filter,
                  std::vector<CDBVariant> params = {}) {
        if (!open || !rs) return 0;
        const STestsDbTable& t = rs->Table();
        // A non-negative code overrides the filter and parameters, and the set opens on "code = ?"
        // alone. Pass -1 to use the filter; an empty filter reads the whole table.
        if (code >= 0)
            return OpenWith(*rs, 3, SelectOf(t), "[" + Column(t, trelvo::kCodeColumn) + "] = ?",
                            {CDBVariant(static_cast<std::int64_t>(code))});
        return OpenWith(*rs, 3, SelectOf(t), filter, std::move(params));
    }

    // Scans every row for the largest code: codes 0, 2, 5 give 6. An empty table gives 1, and -1
    // means the table could not be opened.
    LONG NextFreeCode(CKXDbLookupFenno* rs) {
        if (!OpenTable(rs, -1, std::string())) return -1;
        LONG largest = 0;
        // The loop stops on a zero return from a move or at EOF.
        for (int ok = rs->SafeMoveFirst(); ok && !rs->IsEOF(); ok = rs->SafeMoveNext())
            if (rs->m_nCode > largest) largest = rs->m_nCode;
        return largest + 1;
    }

    int Read(CKXDbLookupFenno* rs, LONG& rowCode, std::string& rowName, int mode, LONG code,
             const std::string& name) {
        if (!rs) return -1;
        const STestsDbTable& t = rs->Table();
        int result = 0;
        // Results: positive when positioned on a row, 0 for no row or the end, -1 when rs is null
        // or the set could not be opened.
        switch (mode) {
        case read_mode::kByName:
            // With code >= 0, OpenTable drops the name filter, so the search is then by code
            // instead.
            result =
                OpenTable(rs, code, "[" + Column(t, trelvo::lookup_col::NAME) + "] = ?", {CDBVariant(name)})
                    ? rs->SafeMoveFirst()
                    : -1;
            break;
        // kNext moves the set that the previous read left open. A move that lands on EOF reports
        // 0, which ends the caller's loop.
        case read_mode::kNext:
            result = rs->SafeMoveNext();
            if (result && rs->IsEOF()) result = 0;
            break;
        case read_mode::kLast:
            // kLast moves within the set already open and does not reopen it.
            result = rs->SafeMoveLast();
            break;
        case read_mode::kFirst:
            result = OpenTable(rs, code, std::string()) ? rs->SafeMoveFirst() : -1;
            break;
        case read_mode::kNone:
            return 0;
        default:
            // Any other mode only opens the set without moving, returning 1 when it opened.
            result = OpenTable(rs, code, std::string()) ? 1 : -1;
            break;
        }
        // The output arguments change only when the set is on a row; otherwise they keep the
        // caller's values.
        if (result > 0 && OnRow(*rs)) {
            rowCode = rs->m_nCode;
            rowName = rs->m_strNameValue;
        }
        return result;
    }

    // Appends name under the next free code: 1 with the code in newCode, 0
    // when the database refused it (after the update message), -1 for an empty name.
    int Add(CKXDbLookupFenno* rs, const std::string& name, LONG* newCode = nullptr) {
        if (name.empty()) return -1;
        // kNoRows opens the set empty, only to append, without reading the table.
        if (!OpenTable(rs, -1, kNoRows)) return 0;
        try {
            // InsertWithNextTestsDbCode chooses the next code, runs the lambda with it and returns
            // the code used. The lambda fills the new row, cutting the name to the column's size.
            LONG code = trelvo::InsertWithNextTestsDbCode(*rs->m_pDatabase, rs->Table(), [&](LONG next) {
                rs->AddNew();
                rs->m_nCode = next;
                rs->m_strNameValue = Fit(name);
                rs->Update();
            });
            if (newCode) *newCode = code;
            return 1;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            try {
                rs->CancelUpdate();
            } catch (...) {
            }
            ShowFailure(*rs, failure);
            return 0;
        }
    }

    // A code that no row has (or none at all) is refused, as is an empty name.
    int Rename(CKXDbLookupFenno* rs, LONG code, const std::string& name) {
        // Opens on the code filter and needs a current row. When no row holds the code, 0 is
        // returned with no message.
        if (code < 0 || name.empty() || !OpenTable(rs, code, std::string())) return 0;
        if (!rs->SafeMoveFirst() || !OnRow(*rs)) return 0;
        try {
            // Edit can throw; nothing is pending then, so the failure is shown without calling
            // CancelUpdate.
            rs->Edit();
        } catch (...) {
            ShowFailure(*rs, std::current_exception());
            return 0;
        }
        rs->m_strNameValue = Fit(name);
        // UpdateNamed completes the edit, or cancels it and reports why.
        return UpdateNamed(*rs);
    }

    // Deletes one row of the code; a negative code names no row.
    int Delete(CKXDbLookupFenno* rs, LONG code) {
        if (code < 0 || !OpenTable(rs, code, std::string())) return 0;
        if (!rs->SafeMoveFirst() || !OnRow(*rs)) return 0;
        try {
            // Only the first row with the code is deleted. MoveNext then moves the cursor off the
            // deleted row.
            rs->Delete();
            rs->MoveNext();
            return 1;
        } catch (...) {
            ShowFailure(*rs, std::current_exception());
            return 0;
        }
    }
};

} // namespace

// The database name is the base of the .mdb, .old and .dsn file names that OpenDb builds.
CQirGestioneDBProveFenno::CQirGestioneDBProveFenno() : m_strName(trelvo::kTestsDbName) {}

// Close already destroys the record sets; calling DestroyRecordsets again is harmless, because
// reset on an empty pointer does nothing.
CQirGestioneDBProveFenno::~CQirGestioneDBProveFenno() {
    Close();
    DestroyRecordsets();
}

void CQirGestioneDBProveFenno::DestroyRecordsets() {
    m_pChampionships.reset();
    m_pDrivers.reset();
    m_pTracks.reset();
    m_pTests.reset();
    m_pVehicles.reset();
}

// Any earlier sets are destroyed first. On any exception all are destroyed again, so no half-built
// group survives, and errorText says why.
int CQirGestioneDBProveFenno::CreateRecordsets(std::string& errorText) {
    DestroyRecordsets();
    try {
        m_pChampionships = std::make_unique<CKXDbCampionati>(&m_dbMain);
        m_pDrivers = std::make_unique<CKXDbPiloti>(&m_dbMain);
        m_pTracks = std::make_unique<CKXDbPiste>(&m_dbMain);
        m_pTests = std::make_unique<CKXDbProve>(&m_dbMain);
        m_pVehicles = std::make_unique<CKXDbVeicoli>(&m_dbMain);
        return 1;
    } catch (const std::bad_alloc&) {
        DestroyRecordsets();
        errorText = "Insufficient memory.";
    } catch (...) {
        DestroyRecordsets();
        errorText = "Generic memory error.";
    }
    return 0;
}

// Record sets are closed before their connections and then destroyed. Errors from closing the
// connections are swallowed, so Close always returns 1 and leaves m_bOpen FALSE.
int CQirGestioneDBProveFenno::Close() {
    if (m_pChampionships) m_pChampionships->CloseIfOpen();
    if (m_pDrivers) m_pDrivers->CloseIfOpen();
    if (m_pTracks) m_pTracks->CloseIfOpen();
    if (m_pTests) m_pTests->CloseIfOpen();
    if (m_pVehicles) m_pVehicles->CloseIfOpen();
    DestroyRecordsets();
    try {
        m_dbImport.Close();
        m_dbMain.Close();
    } catch (...) {
    }
    m_bOpen = FALSE;
    return 1;
}

std::string CQirGestioneDBProveFenno::MissingTestsDbPartsText(const CDatabase& db) {
    // Every table of the tests database, every column of the tables this
    // program's record sets bind (all but TAB_RUN, which it only needs
    // there), and every page of the file.
    const trelvo::STestsDbFaults faults = trelvo::CheckTestsDbWhole(db, false);
    // A file with none of the tables gets that message alone. Otherwise the missing-parts text and
    // the damage text are joined by a line break. An empty result means the file passed.
    if (faults.noTables)
        return TestsDbMessageText(
            "IDS_MSGAPP_TESTS_DB_NO_TABLES",
            "The file holds none of the tests database's tables: it is not a tests database.");
    std::string text;
    if (!faults.missing.empty())
        text = platform::FillPlaceholders(
            TestsDbMessageText("IDS_MSGAPP_TESTS_DB_LACKS",
                               "The file lacks these tables and columns of the tests database: %s."),
            {faults.missing});
    if (!faults.damage.empty()) text += (text.empty() ? "" : "\n") + DatabaseDamagedText(faults.damage);
    return text;
}

std::string CQirGestioneDBProveFenno::ReadFault() const {
    // Reports the first record set, in this order, that holds a read failure. Returns empty when
    // none does or no sets exist.
    const CRecordSetCommon_Zkt* const sets[] = {m_pChampionships.get(), m_pDrivers.get(), m_pTracks.get(),
                                                m_pTests.get(), m_pVehicles.get()};
    for (const CRecordSetCommon_Zkt* rs : sets)
        if (rs && !rs->GetFailure().empty())
            return DatabaseTableUnreadableText(TestsDbTableOf(*rs), rs->GetFailure());
    return std::string();
}

std::string CQirGestioneDBProveFenno::DatabaseFile() const {
    try {
        // GetDatabasePath may throw; any failure gives an empty name.
        if (m_dbMain.IsOpen()) return m_dbMain.GetDatabasePath();
    } catch (...) {
    }
    return std::string();
}

std::string CQirGestioneDBProveFenno::OpenFailureText(const std::string& folder) const {
    return "ERROR opening QIR Test Database '" + m_strName + ".mdb' \nin folder '" + folder + "'.\n";
}

int CQirGestioneDBProveFenno::OpenDb(const std::string& folder, std::string& errorText) {
    // Whatever was open is closed first, so a failed OpenDb leaves the manager closed.
    Close();
    errorText.clear();
    // The trailing separator is removed so that JoinPath builds paths like dir/name.mdb.
    const std::string dir = RemoveTrailingBackslash(platform::NormalizeSeparators(folder));
    const std::string database = platform::JoinPath(dir, m_strName + ".mdb");
    const std::string saved = platform::JoinPath(dir, m_strName + ".old");
    const std::string dsn = platform::JoinPath(dir, m_strName + ".dsn");
    try {
        // A saved copy stands in for a missing database.
        if (!FileExists(database) && FileExists(saved)) {
            ClearFileAttributes(saved);
            if (!platform::MoveFileReplace(saved, database))
                throw CFileException(CFileException::accessDenied, 0, saved);
        }
        // ClearFileAttributes returns FALSE for a missing file, and that result is not checked
        // here.
        ClearFileAttributes(database);
        // A missing DSN file stops the open before any connection is made.
        if (!FileExists(dsn)) {
            errorText = platform::Format("ERROR opening DSN file %s.dsn\n in folder %s", m_strName.c_str(),
                                         folder.c_str());
            return 0;
        }
        ClearFileAttributes(dsn);
        // The file is looked at before it is used: one that lacks tables or
        // columns of the tests database (an empty file holds none) is refused
        // naming them, and is not written (the look switches no journal mode).
        {
            CDatabase look;
            // This inspection connection is separate and is closed before the main connection
            // opens.
            look.OpenEx(trelvo::BuildTestsDbConnect(dir, m_strName), CDatabase::openWalOnFirstWrite);
            const std::string lacks = MissingTestsDbPartsText(look);
            look.Close();
            if (!lacks.empty()) {
                errorText = lacks;
                return 0;
            }
        }
        m_dbMain.OpenEx(trelvo::BuildTestsDbConnect(dir, m_strName), 0);
        // m_bOpen is set before CreateRecordsets and the import, because Lookup and the test
        // methods refuse to work while it is FALSE.
        m_bOpen = TRUE;
        std::string creation;
        if (!CreateRecordsets(creation)) {
            errorText = OpenFailureText(folder) + "\n" + creation;
            m_bOpen = FALSE;
            return 0;
        }
        // An import failure is rethrown into the handlers below, which close everything, so OpenDb
        // fails as a whole.
        ImportOlderDatabase(dir);
        return 1;
    } catch (const CDBException& e) {
        // A database error reports its return code, its error text and its state, native and
        // origin text.
        errorText = platform::Format(
            "ERROR opening QIR Test Database '%s.mdb'\nin folder '%s'.\n\nReturn code: %d\n%s\n%s",
            m_strName.c_str(), folder.c_str(), static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
            e.m_strStateNativeOrigin.c_str());
    } catch (const CFileException& e) {
        // A file step refused (its read-only attribute not cleared: the file
        // of another user): the file and the system's reason.
        errorText =
            OpenFailureText(folder) + "\n" + e.m_strFileName + ": " +
            (e.m_lOsError ? std::string(std::strerror(static_cast<int>(e.m_lOsError))) : e.GetErrorMessage());
    } catch (const std::bad_alloc& e) {
        errorText = OpenFailureText(folder) + "\n" + platform::TruncateUtf8(e.what(), 255);
    } catch (...) {
        errorText = OpenFailureText(folder);
    }
    // Every failure that reaches the handlers ends here, closing connections and record sets.
    Close();
    return 0;
}

void CQirGestioneDBProveFenno::ImportOlderDatabase(const std::string& dir) {
    // The older database sits beside the main one under kOlderDbName. After a successful import it
    // is renamed to .old, so it is not imported again.
    const std::string older = platform::JoinPath(dir, std::string(kOlderDbName) + ".mdb");
    const std::string olderSaved = platform::JoinPath(dir, std::string(kOlderDbName) + ".old");
    if (!FileExists(older)) return;

    // These record sets are bound to m_dbImport and live only for this call.
    CKXDbCampionati championships(&m_dbImport);
    CKXDbPiloti drivers(&m_dbImport);
    CKXDbPiste tracks(&m_dbImport);
    CKXDbVeicoli vehicles(&m_dbImport);
    CKXDbProve tests(&m_dbImport);
    m_dbImport.OpenEx(trelvo::BuildTestsDbConnect(dir, kOlderDbName), 0);

    // Lookup takes m_bOpen, already TRUE here, so it also serves the import sets.
    Lookup lookup{m_bOpen};
    // Older code -> code in this database: a name already here keeps its
    // row; any other gets the next free code. Code 0 is every table's own
    // default entry and stays 0.
    auto importTable = [&](CKXDbLookupFenno& from, CKXDbLookupFenno* to) {
        std::map<LONG, LONG> codes;
        LONG code = -1;
        std::string name;
        // The older table is read with kFirst, then kNext on the same set. A result of -1 means it
        // could not be opened, which aborts the import.
        int r = lookup.Read(&from, code, name, read_mode::kFirst, -1, std::string());
        if (r < 0)
            throw CDBException::Make("HY000", "The older database's table " + std::string(from.Table().name) +
                                                  " cannot be read.");
        for (; r > 0; r = lookup.Read(&from, code, name, read_mode::kNext, -1, std::string())) {
            // Code 0 and rows without a name are skipped; mapCode still maps code 0 to 0.
            if (code == 0 || name.empty()) continue;
            LONG existing = -1;
            std::string found;
            // A name already in the main table reuses its code: older code 7 named "Monza", found
            // here as code 3, maps 7 to 3.
            if (lookup.Read(to, existing, found, read_mode::kByName, -1, name) > 0) {
                codes[code] = existing;
                continue;
            }
            LONG added = -1;
            // Add takes the next free code; a failure aborts the whole import.
            if (lookup.Add(to, name, &added) != 1)
                throw CDBException::Make("HY000", "The import could not add " + name);
            codes[code] = added;
        }
        // The older table's set is closed once its rows are mapped.
        from.CloseIfOpen();
        return codes;
    };
    auto mapCode = [](const std::map<LONG, LONG>& codes, LONG code) -> LONG {
        // Codes of zero or below pass through unchanged. A positive code not in the map, because
        // its row was skipped or absent, becomes -1.
        if (code <= 0) return code;
        auto it = codes.find(code);
        return it == codes.end() ? -1 : it->second;
    };

    // A FALSE from BeginTrans is reported as a transaction already open. The import needs its own
    // transaction so that all of it can be undone.
    if (!m_dbMain.BeginTrans()) throw CDBException::Make("HY010", "A transaction is already open.");
    bool renamed = false;
    try {
        const auto championshipCodes = importTable(championships, m_pChampionships.get());
        const auto driverCodes = importTable(drivers, m_pDrivers.get());
        const auto trackCodes = importTable(tracks, m_pTracks.get());
        const auto vehicleCodes = importTable(vehicles, m_pVehicles.get());

        tagPROVA_DB row;
        // ReadTest reads the older TAB_PROVE through the passed set. Its CopyOut sets the test
        // type to 0 on each row, so every imported test has type 0.
        int r = ReadTest(&row, read_mode::kFirst, -1, std::string(), std::string(), -1, &tests);
        if (r < 0) throw CDBException::Make("HY000", "The older database's table TAB_PROVE cannot be read.");
        for (; r > 0; r = ReadTest(&row, read_mode::kNext, -1, std::string(), std::string(), -1, &tests)) {
            // The copy keeps every column except the four codes, which are remapped to this
            // database's codes.
            tagPROVA_DB copy = row;
            copy.CODICE_CAMPIONATO = mapCode(championshipCodes, row.CODICE_CAMPIONATO);
            copy.CODICE_PILOTA = mapCode(driverCodes, row.CODICE_PILOTA);
            copy.CODICE_PISTA = mapCode(trackCodes, row.CODICE_PISTA);
            copy.CODICE_VEICOLO = mapCode(vehicleCodes, row.CODICE_VEICOLO);
            // Every row read comes over, whatever its texts hold.
            if (AddTest(copy) != 1) throw CDBException::Make("HY000", "The import could not add a test.");
        }
        // The import connection is closed before its file is moved.
        tests.CloseIfOpen();
        m_dbImport.Close();
        // The older file is set aside with the transaction, so that a failed
        // import leaves it to be imported again and a done one never repeats.
        if (!platform::MoveFileReplace(older, olderSaved))
            throw CFileException(CFileException::accessDenied, 0, older);
        // renamed records that the move happened, so a failure in CommitTrans moves the file back.
        renamed = true;
        m_dbMain.CommitTrans();
    } catch (...) {
        try {
            // Rollback errors are swallowed so that the move back and the connection close still
            // run. The original exception is then rethrown to OpenDb.
            m_dbMain.Rollback();
        } catch (...) {
        }
        if (renamed) platform::MoveFileReplace(olderSaved, older);
        try {
            m_dbImport.Close();
        } catch (...) {
        }
        throw;
    }
}

// ---- lookup tables ----

#define FENNO_LOOKUP_OPERATIONS(Name, Plural, Row, Rs, Member, CodeField, NameField)                         \
    int CQirGestioneDBProveFenno::Open##Plural(Rs* rs, LONG code, const std::string& filter) {               \
        return Lookup{m_bOpen}.OpenTable(rs ? rs : Member.get(), code, filter);                              \
    }                                                                                                        \
    LONG CQirGestioneDBProveFenno::NextFree##Name##Code(Rs* rs) {                                            \
        return Lookup{m_bOpen}.NextFreeCode(rs ? rs : Member.get());                                         \
    }                                                                                                        \
    int CQirGestioneDBProveFenno::Read##Name(Row* row, int mode, LONG code, const std::string& name,         \
                                             Rs* rs) {                                                       \
        if (!row) return -1;                                                                                 \
        return Lookup{m_bOpen}.Read(rs ? rs : Member.get(), row->CodeField, row->NameField, mode, code,      \
                                    name);                                                                   \
    }                                                                                                        \
    int CQirGestioneDBProveFenno::Add##Name(const Row& row, Rs* rs) {                                        \
        return Lookup{m_bOpen}.Add(rs ? rs : Member.get(), row.NameField);                                   \
    }                                                                                                        \
    int CQirGestioneDBProveFenno::Rename##Name(const Row& row, Rs* rs) {                                     \
        return Lookup{m_bOpen}.Rename(rs ? rs : Member.get(), row.CodeField, row.NameField);                 \
    }                                                                                                        \
    int CQirGestioneDBProveFenno::Delete##Name(const Row& row, Rs* rs) {                                     \
        return Lookup{m_bOpen}.Delete(rs ? rs : Member.get(), row.CodeField);                                \
    }

// Each expansion defines Open, NextFree…Code, Read, Add, Rename and Delete for one lookup table. A
// null rs selects the manager's own record set, and Lookup is built from m_bOpen at each call. Add
// does not give the new code back to its caller.
FENNO_LOOKUP_OPERATIONS(Championship, Championships, tagCAMPIONATO_DB, CKXDbCampionati, m_pChampionships,
                        CODICE_CAMPIONATO, NOME_CAMPIONATO)
FENNO_LOOKUP_OPERATIONS(Driver, Drivers, tagPILOTA_DB, CKXDbPiloti, m_pDrivers, CODICE_PILOTA, NOME_PILOTA)
FENNO_LOOKUP_OPERATIONS(Track, Tracks, tagPISTA_DB, CKXDbPiste, m_pTracks, CODICE_PISTA, NOME_PISTA)
FENNO_LOOKUP_OPERATIONS(Vehicle, Vehicles, tagVEICOLO_DB, CKXDbVeicoli, m_pVehicles, CODICE_VEICOLO,
                        NOME_VEICOLO)

#undef FENNO_LOOKUP_OPERATIONS

// ---- TAB_PROVE ----

int CQirGestioneDBProveFenno::OpenTests(CKXDbProve* rs, LONG code, const std::string& filter) {
    // A null rs selects the manager's own set. With code >= 0, the filter argument is ignored.
    if (!rs) rs = m_pTests.get();
    if (!m_bOpen || !rs) return 0;
    const STestsDbTable& t = trelvo::kTabProve;
    if (code >= 0)
        return OpenWith(*rs, 18, SelectOf(t), "[" + Column(t, trelvo::kCodeColumn) + "] = ?",
                        {CDBVariant(static_cast<std::int64_t>(code))});
    // The filter is used without bound parameters, so any value it compares must be written in its
    // text.
    return OpenWith(*rs, 18, SelectOf(t), filter, {});
}

// Returns the largest CODICE_PROVA plus one: 1 for an empty table, -1 when the table cannot be
// opened, which includes a closed manager.
LONG CQirGestioneDBProveFenno::NextFreeTestCode(CKXDbProve* rs) {
    if (!rs) rs = m_pTests.get();
    if (!OpenTests(rs, -1)) return -1;
    LONG largest = 0;
    for (int ok = rs->SafeMoveFirst(); ok && !rs->IsEOF(); ok = rs->SafeMoveNext())
        if (rs->m_row.CODICE_PROVA > largest) largest = rs->m_row.CODICE_PROVA;
    return largest + 1;
}

int CQirGestioneDBProveFenno::ReadTest(tagPROVA_DB* row, int mode, LONG code, const std::string& firstText,
                                       const std::string& secondText, LONG number, CKXDbProve* rs) {
    if (!row) return -1;
    if (!rs) rs = m_pTests.get();
    if (!rs) return -1;
    namespace col = trelvo::prove_col;
    const STestsDbTable& t = trelvo::kTabProve;
    auto column = [&](int index) { return "[" + Column(t, index) + "]"; };
    // Returns -1 when the manager is closed. A non-negative code overrides every search filter and
    // opens on the code alone.
    auto openSearch = [&](const std::string& filter, std::vector<CDBVariant> params) {
        if (!m_bOpen) return -1;
        int opened =
            code >= 0 ? OpenTests(rs, code) : OpenWith(*rs, 18, SelectOf(t), filter, std::move(params));
        return opened ? rs->SafeMoveFirst() : -1;
    };
    // A negative number means no search: 0 is returned without opening anything.
    auto byNumber = [&](int index) {
        if (number < 0) return 0;
        return openSearch(column(index) + " = ?", {CDBVariant(static_cast<std::int64_t>(number))});
    };
    int result = 0;
    switch (mode) {
    case read_mode::kByTrackAndChampionship:
        // These searches take their keys from the row passed in, which the first match then
        // overwrites.
        result = openSearch(column(col::CODICE_PISTA) + " = ? AND " + column(col::CODICE_CAMPIONATO) + " = ?",
                            {CDBVariant(static_cast<std::int64_t>(row->CODICE_PISTA)),
                             CDBVariant(static_cast<std::int64_t>(row->CODICE_CAMPIONATO))});
        break;
    case read_mode::kByCode:
        result = openSearch(column(col::CODICE_PROVA) + " = ?",
                            {CDBVariant(static_cast<std::int64_t>(row->CODICE_PROVA))});
        break;
    case read_mode::kByChampionship:
        result = byNumber(col::CODICE_CAMPIONATO);
        break;
    case read_mode::kByDriver:
        result = byNumber(col::CODICE_PILOTA);
        break;
    case read_mode::kByVehicle:
        result = byNumber(col::CODICE_VEICOLO);
        break;
    case read_mode::kByTrack:
        result = byNumber(col::CODICE_PISTA);
        break;
    case read_mode::kByFile:
        if (firstText.empty()) return 0;
        // The file name is cut with Fit, as it is when stored, and a NULL column compares as empty
        // text.
        result = openSearch("IFNULL(" + column(col::NOME_FILE) + ", '') = ?", {CDBVariant(Fit(firstText))});
        break;
    case read_mode::kByMap:
        if (firstText.empty()) return 0;
        // The map name is passed uncut, and a NULL column does not match.
        result = openSearch(column(col::NOME_MAPPA) + " = ?", {CDBVariant(firstText)});
        break;
    case read_mode::kByFileAndFolder:
        // The search is refused only when both texts are empty. A single empty text matches rows
        // whose column is empty or NULL.
        if (firstText.empty() && secondText.empty()) return 0;
        // A text column left empty may hold NULL as well as ''; the texts are
        // looked for as the columns keep them.
        result = openSearch("IFNULL(" + column(col::NOME_FILE) + ", '') = ? AND IFNULL(" +
                                column(col::PATH_FILE) + ", '') = ?",
                            {CDBVariant(Fit(firstText)), CDBVariant(Fit(secondText))});
        break;
    case read_mode::kNext:
        result = rs->SafeMoveNext();
        if (result && rs->IsEOF()) result = 0;
        break;
    case read_mode::kLast:
        result = rs->SafeMoveLast();
        break;
    case read_mode::kFirst:
        // kFirst passes firstText as a raw filter, so kFirst with an empty text reads the whole
        // table.
        result = OpenTests(rs, code, firstText) ? rs->SafeMoveFirst() : -1;
        break;
    case read_mode::kNone:
        return 0;
    default:
        result = OpenTests(rs, code) ? 1 : -1;
        break;
    }
    // The row changes only when the set is positioned on a row.
    if (result > 0 && OnRow(*rs)) CopyOut(*rs, *row);
    return result;
}

int CQirGestioneDBProveFenno::AddTest(const tagPROVA_DB& row, CKXDbProve* rs) {
    if (!rs) rs = m_pTests.get();
    if (!m_bOpen || !rs) return 0;
    // Opened empty, only for appending.
    if (!OpenTests(rs, -1, kNoRows)) return 0;
    try {
        // The next code is chosen inside InsertWithNextTestsDbCode and written to CODICE_PROVA
        // before CopyIn, which leaves the code column alone.
        trelvo::InsertWithNextTestsDbCode(*rs->m_pDatabase, trelvo::kTabProve, [&](LONG next) {
            rs->AddNew();
            rs->m_row.CODICE_PROVA = next;
            CopyIn(row, *rs);
            rs->Update();
        });
        return 1;
    } catch (...) {
        try {
            rs->CancelUpdate();
        } catch (...) {
        }
        return 0;
    }
}

int CQirGestioneDBProveFenno::UpdateTest(const tagPROVA_DB& row, BOOL locate, CKXDbProve* rs) {
    if (!rs) rs = m_pTests.get();
    if (!m_bOpen || !rs) return 0;
    // With locate, the set is reopened on the row's code. Without it, the record set's current row
    // is edited, so an earlier read must have left the set on that row.
    if (locate) {
        if (row.CODICE_PROVA < 0 || !OpenTests(rs, row.CODICE_PROVA) || !rs->SafeMoveFirst()) return 0;
    }
    if (!OnRow(*rs)) return 0;
    try {
        rs->Edit();
    } catch (...) {
        ShowFailure(*rs, std::current_exception());
        return 0;
    }
    // CopyIn overwrites every written column, including setting the test type to
    // kDownloadTestType.
    CopyIn(row, *rs);
    return UpdateNamed(*rs);
}

} // namespace scarvon
