#include "analysis/shell/RunFileRows.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <type_traits>
#include <vector>

#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/Folders.h"
#include "platform/db/DBException.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

namespace {

constexpr const char* kRunRowsSection = "APPLICATION_WISE";

// Each TAB_RUN column the run record holds, with the record's value:
// visit(row member, value). The one list of them, for copying and comparing.
template <class Visit>
void ForEachRecordColumn(const tagZOZ_RUN& r, platform::CodePage codePage, tagRUN_DB& row, Visit visit) {
    visit(row.DRIVE_NUMBER, static_cast<LONG>(r.driveGear));
    visit(row.DRIVEN_NUMBER, static_cast<LONG>(r.drivenGear));
    visit(row.WHEEL_CIRC, r.wheelCircumference);
    visit(row.WHEEL_PULSE_NUMBER, static_cast<LONG>(r.wheelPulses));
    visit(row.NOME_RUN, ZozText(r.name, codePage));
    visit(row.NOTE_RUN, ZozText(r.notes, codePage));
    visit(row.CODICE_TIPO_RUN, static_cast<LONG>(r.runType));
    visit(row.DATE_TIME, static_cast<std::int64_t>(r.dateTime));
    visit(row.VEHICLE_WEIGHT, r.VehicleWeight());
    visit(row.WEATHER_CONDITION, static_cast<LONG>(r.skyType));
    visit(row.WIND_SPEED, r.windSpeed);
    visit(row.WIND_DIRECTION, static_cast<LONG>(r.windDirection));
    visit(row.TEMP_AIR, r.tempAir);
    visit(row.HUMIDITY, r.humidity);
    visit(row.PRESSURE, r.pressure);
    visit(row.CORRECTED_AIR, r.correctedAir);
    visit(row.CORRECTED_ALTITUDE, r.correctedAltitude);
    visit(row.RATIO_AIR_DENSITY, r.ratioAirDensity);
    visit(row.DEW_POINT, r.dewPoint);
    visit(row.NOTE_WEATHER, ZozText(r.weatherNotes, codePage));
    visit(row.USED_char_array_026, ZozText(r.text653, codePage));
    visit(row.USED_char_array_027, ZozText(r.text953, codePage));
    visit(row.USED_char_array_028, ZozText(r.text1103, codePage));
}

// A value as the row keeps it: the database holds no NaN (it reads back as
// 0), and a text column its first kTestsDbTextMax characters.
float Stored(float v) {
    return std::isnan(v) ? 0.0f : v;
}
std::string Stored(const std::string& v) {
    return FitTestsDbText(v);
}
template <class T> T Stored(T v) {
    return v;
}

struct STestOfRun {
    int found = 0; // FindRecord's answer
    tagPROVA_DB test;
};

STestOfRun FindTestOfRun(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run) {
    STestOfRun out;
    // The name on disk, as the tests database keeps it (not the header's text).
    const platform::PathParts parts = platform::SplitPath(run.GetOpenedPath());
    out.test.NOME_FILE = parts.fname + parts.ext;
    out.test.PATH_FILE = run.GetFolderPath();
    out.found = db.m_pDbProve->FindRecord(&out.test, -5, nullptr);
    return out;
}

// The rows of a test, in order; false when they could not be read.
bool ReadRunRows(CQirGestioneDBProveTrelvo& db, LONG testCode, std::vector<tagRUN_DB>& rows) {
    tagRUN_DB row;
    row.CODICE_PROVA = testCode;
    int found = db.m_pDbRun->FindRecord(&row, -5, nullptr);
    for (; found == 1 && row.CODICE_PROVA == testCode; found = db.m_pDbRun->FindRecord(&row, find_code::kNext, nullptr))
        rows.push_back(row);
    return found >= 0;
}

ERunRowsFailure FailureOf(const CDBException& e, std::string* text) {
    if (text) *text = e.m_strError;
    return e.GetState() == "HYT00" ? ERunRowsFailure::kDatabaseBusy : ERunRowsFailure::kDatabase;
}

void RollbackQuietly(CQirGestioneDBProveTrelvo& db) {
    try {
        if (db.InTransaction()) db.Rollback();
    } catch (const std::exception&) {
    }
    // The record set may still stand on rows of the rolled-back transaction.
    if (db.m_pDbRun) db.m_pDbRun->CloseIfOpen();
    if (db.m_pDbProve) db.m_pDbProve->CloseIfOpen();
}

bool RowsOpen(CQirGestioneDBProveTrelvo& db) {
    return db.IsOpened() && db.m_pDbProve && db.m_pDbRun;
}

} // namespace

void CopyRunRecordToRow(const tagZOZ_RUN& record, platform::CodePage codePage, tagRUN_DB& row) {
    ForEachRecordColumn(record, codePage, row, [](auto& member, const auto& value) {
        member = static_cast<std::remove_reference_t<decltype(member)>>(value);
    });
}

ERunRowsFailure UpdateRunRows(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run,
                              int requiredRunId, std::string* databaseText) {
    if (!RowsOpen(db)) return ERunRowsFailure::kNone;
    STestOfRun of = FindTestOfRun(db, run);
    if (of.found < 0) {
        if (databaseText) *databaseText = db.m_pDbProve->GetLastErrorText();
        return ERunRowsFailure::kDatabase;
    }
    if (of.found != 1) return ERunRowsFailure::kNone; // a file the tests database does not list
    std::vector<tagRUN_DB> rows;
    if (!ReadRunRows(db, of.test.CODICE_PROVA, rows)) {
        if (databaseText) *databaseText = db.m_pDbRun->GetLastErrorText();
        return ERunRowsFailure::kDatabase;
    }
    const platform::CodePage codePage = run.GetRunData().codePage;
    bool requiredFound = false;
    std::vector<tagRUN_DB> updated;
    for (const tagRUN_DB& row : rows) {
        int j = -1;
        if (run.FindRunIndex(static_cast<SHORT>(row.NUMERO_RUN), &j) != 1) continue;
        if (row.NUMERO_RUN == requiredRunId) requiredFound = true;
        tagRUN_DB r = row;
        CopyRunRecordToRow(run.GetRunData().runs[static_cast<std::size_t>(j)], codePage, r);
        updated.push_back(r);
    }
    // A test without rows gets them from its file when the Run manager lists it.
    if (requiredRunId >= 0 && !rows.empty() && !requiredFound) return ERunRowsFailure::kRowMissing;
    for (const tagRUN_DB& r : updated) {
        if (db.m_pDbRun->UpdateRecord(r, TRUE) == 1) continue;
        if (databaseText) *databaseText = db.m_pDbRun->GetLastErrorText();
        return ERunRowsFailure::kDatabase;
    }
    return ERunRowsFailure::kNone;
}

tagRUN_ROWS_WRITE WriteRunFileAndRows(CQirGestioneDBProveTrelvo& db, CQirGestioneZOZrunlap* run,
                                      const std::function<ERunRowsFailure(std::string*)>& rows) {
    tagRUN_ROWS_WRITE result;
    const bool withRows = RowsOpen(db);
    if (withRows) {
        try {
            // Takes the write lock now: a database another program holds is
            // waited for (the caller shows the wait cursor) and then told,
            // before anything is written.
            if (!db.BeginTrans()) {
                result.failure = ERunRowsFailure::kDatabase;
                return result;
            }
            result.failure = rows ? rows(&result.databaseText) : ERunRowsFailure::kNone;
        } catch (const CDBException& e) {
            result.failure = FailureOf(e, &result.databaseText);
        } catch (const std::exception& e) {
            result.failure = ERunRowsFailure::kDatabase;
            result.databaseText = e.what();
        }
        if (!result.Ok()) {
            RollbackQuietly(db);
            return result;
        }
    }
    LONG error = 0;
    BOOL saved = TRUE;
    try {
        if (run) saved = run->SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600);
    } catch (const std::exception&) {
        saved = FALSE;
    }
    if (!saved) {
        if (withRows) RollbackQuietly(db);
        result.failure = ERunRowsFailure::kFile;
        result.fileError = error == 0 ? CQirGestioneTestZOZ::kErrorWriting : error;
        return result;
    }
    if (withRows) {
        try {
            db.CommitTrans();
        } catch (const CDBException& e) {
            // The file is new and the rows old: the caller puts the file back
            // (or the next load brings the rows in line with it).
            result.failure = FailureOf(e, &result.databaseText);
            result.fileWritten = run != nullptr;
            RollbackQuietly(db);
        }
    }
    return result;
}

std::string RunRowsFailureText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result) {
    switch (result.failure) {
    case ERunRowsFailure::kNone:
        return std::string();
    case ERunRowsFailure::kDatabaseBusy:
        return languages.LookupText("The tests database is in use by another program. Try again once it is free.",
                                    kRunRowsSection, "MSG_DB_BUSY");
    case ERunRowsFailure::kDatabase: {
        std::string text = languages.LookupText("The tests database could not be written.", kRunRowsSection,
                                                "MSG_DB_NOT_WRITTEN");
        if (!result.databaseText.empty()) text += "\n" + result.databaseText;
        return text;
    }
    case ERunRowsFailure::kRowMissing:
        return languages.LookupText("The run has no row in the tests database.", kRunRowsSection,
                                    "MSG_RUN_ROW_MISSING");
    case ERunRowsFailure::kFile: {
        std::string key, text, table;
        CQirGestioneTestZOZ::GetErrorText(result.fileError, key, text, table);
        std::string out = languages.LookupText(text, table, key);
        if (const int os = run.GetLastWriteOsError(); os != 0) out += "\n" + std::string(std::strerror(os));
        return out;
    }
    }
    return std::string();
}

int SyncRunRowsWithFile(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run) {
    if (!RowsOpen(db)) return 0;
    try {
        const STestOfRun of = FindTestOfRun(db, run);
        if (of.found != 1) return of.found < 0 ? -1 : 0;
        std::vector<tagRUN_DB> rows;
        if (!ReadRunRows(db, of.test.CODICE_PROVA, rows)) return -1;
        const platform::CodePage codePage = run.GetRunData().codePage;
        std::vector<tagRUN_DB> differing;
        for (const tagRUN_DB& row : rows) {
            int j = -1;
            if (run.FindRunIndex(static_cast<SHORT>(row.NUMERO_RUN), &j) != 1) continue;
            tagRUN_DB r = row;
            bool differs = false;
            ForEachRecordColumn(run.GetRunData().runs[static_cast<std::size_t>(j)], codePage, r,
                                [&differs](auto& member, const auto& value) {
                                    using T = std::remove_reference_t<decltype(member)>;
                                    const T v = static_cast<T>(value);
                                    if constexpr (std::is_same_v<T, std::string>)
                                        if (v.empty()) return; // the row's default stays
                                    if (Stored(member) == Stored(v)) return;
                                    member = v;
                                    differs = true;
                                });
            if (differs) differing.push_back(r);
        }
        if (differing.empty()) return 0;
        if (!db.BeginTrans()) return -1;
        for (const tagRUN_DB& r : differing)
            if (db.m_pDbRun->UpdateRecord(r, TRUE) != 1) {
                RollbackQuietly(db);
                return -1;
            }
        db.CommitTrans();
        return static_cast<int>(differing.size());
    } catch (const std::exception&) {
        RollbackQuietly(db);
        return -1;
    }
}

} // namespace trelvo
