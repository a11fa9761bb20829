#include "analysis/shell/RunFileRows.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/KeptFile.h"
#include "platform/db/DBException.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

namespace {

constexpr const char* kRunRowsSection = "APPLICATION_WISE";

// A text field of a run record: its bytes up to the terminating zero.
struct SFieldBytes {
    std::string_view bytes;
};
template <std::size_t N> SFieldBytes BytesOf(const ZozBytes<N>& field) {
    const auto* data = reinterpret_cast<const char*>(field.data());
    const void* nul = std::memchr(data, 0, N);
    return {std::string_view(data, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : N)};
}

// Each TAB_RUN column the run record holds, with the record's value:
// visit(column, row member, value). The one list of them, for copying and
// comparing.
template <class Visit> void ForEachRecordColumn(const tagZOZ_RUN& r, tagRUN_DB& row, Visit visit) {
    using namespace run_col;
    visit(DRIVE_NUMBER, row.DRIVE_NUMBER, static_cast<LONG>(r.driveGear));
    visit(DRIVEN_NUMBER, row.DRIVEN_NUMBER, static_cast<LONG>(r.drivenGear));
    visit(WHEEL_CIRC, row.WHEEL_CIRC, r.wheelCircumference);
    visit(WHEEL_PULSE_NUMBER, row.WHEEL_PULSE_NUMBER, static_cast<LONG>(r.wheelPulses));
    visit(NOME_RUN, row.NOME_RUN, BytesOf(r.name));
    visit(NOTE_RUN, row.NOTE_RUN, BytesOf(r.notes));
    visit(CODICE_TIPO_RUN, row.CODICE_TIPO_RUN, static_cast<LONG>(r.runType));
    visit(DATE_TIME, row.DATE_TIME, static_cast<std::int64_t>(r.dateTime));
    visit(VEHICLE_WEIGHT, row.VEHICLE_WEIGHT, r.VehicleWeight());
    visit(WEATHER_CONDITION, row.WEATHER_CONDITION, static_cast<LONG>(r.skyType));
    visit(WIND_SPEED, row.WIND_SPEED, r.windSpeed);
    visit(WIND_DIRECTION, row.WIND_DIRECTION, static_cast<LONG>(r.windDirection));
    visit(TEMP_AIR, row.TEMP_AIR, r.tempAir);
    visit(HUMIDITY, row.HUMIDITY, r.humidity);
    visit(PRESSURE, row.PRESSURE, r.pressure);
    visit(CORRECTED_AIR, row.CORRECTED_AIR, r.correctedAir);
    visit(CORRECTED_ALTITUDE, row.CORRECTED_ALTITUDE, r.correctedAltitude);
    visit(RATIO_AIR_DENSITY, row.RATIO_AIR_DENSITY, r.ratioAirDensity);
    visit(DEW_POINT, row.DEW_POINT, r.dewPoint);
    visit(NOTE_WEATHER, row.NOTE_WEATHER, BytesOf(r.weatherNotes));
    visit(USED_char_array_026, row.USED_char_array_026, BytesOf(r.text653));
    visit(USED_char_array_027, row.USED_char_array_027, BytesOf(r.text953));
    visit(USED_char_array_028, row.USED_char_array_028, BytesOf(r.text1103));
}

const char* RunColumn(int col) {
    return kTabRun.columns[static_cast<std::size_t>(col)].name;
}

const char* ProveColumn(int col) {
    return kTabProve.columns[static_cast<std::size_t>(col)].name;
}

std::function<void(ERunRowsStep)>& StepObserver() {
    static std::function<void(ERunRowsStep)> observer;
    return observer;
}

void ReachedStep(ERunRowsStep step) {
    if (const auto& observer = StepObserver()) observer(step);
}

// The other code page the suite writes run files in.
platform::CodePage OtherCodePage(platform::CodePage codePage) {
    return codePage == platform::CodePage::kJapanese ? platform::CodePage::kWestern
                                                     : platform::CodePage::kJapanese;
}

// The file's text as a row keeps it when read in codePage; empty when that
// text would not give the file's bytes again (its row could not hold them).
bool RowTextOf(SFieldBytes field, platform::CodePage codePage, std::string& out) {
    const std::string text = platform::CodePageToUtf8(field.bytes, codePage);
    if (platform::Utf8ToCodePage(text, codePage) != field.bytes) return false;
    out = FitTestsDbText(text);
    return true;
}

// The number a cell holds, or false for a cell that is no number (damaged).
bool CellNumber(const CDBVariant& v, double& out) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_NULL:
        out = 0.0;
        return true; // written from a NaN
    case CDBVariant::DBVT_LONG:
        out = static_cast<double>(v.GetInt64());
        return true;
    case CDBVariant::DBVT_DOUBLE:
        out = v.GetDouble();
        return true;
    default:
        return false;
    }
}

// A value as the row keeps it: the database holds no NaN (it reads back as 0).
float Stored(float v) {
    return std::isnan(v) ? 0.0f : v;
}

// How a row compares with the file, column by column: the columns that
// differ, each with the file's value as the row takes it (texts are taken
// once the code page is known).
struct SRowChange {
    const STestsDbTable* table = &kTabRun;
    std::int64_t counter = 0; // the row's counter (COUNTER_TAB_RUN, COUNTER_TAB_PROVE)
    std::vector<std::string> columns;
    std::vector<CDBVariant> values;
    std::vector<std::pair<std::string, SFieldBytes>> texts; // differing texts, not taken yet
};

// The rows of a test as the database holds them: the counter, NUMERO_RUN and
// the record's columns, in the list's order.
struct SRunRows {
    std::vector<int> columns;
    std::vector<std::vector<CDBVariant>> rows;
};

SRunRows ReadRunRows(CDatabase& db, LONG testCode) {
    SRunRows out;
    tagZOZ_RUN record{};
    tagRUN_DB row;
    ForEachRecordColumn(record, row, [&out](int col, auto&, const auto&) { out.columns.push_back(col); });
    std::string sql =
        std::string("SELECT ") + RunColumn(run_col::COUNTER_TAB_RUN) + ", " + RunColumn(run_col::NUMERO_RUN);
    for (int col : out.columns)
        sql += std::string(", ") + RunColumn(col);
    sql += std::string(" FROM ") + kTabRun.name + " WHERE " + RunColumn(run_col::CODICE_PROVA) +
           " = ? ORDER BY " + RunColumn(run_col::COUNTER_TAB_RUN);
    out.rows = db.Query(sql, {CDBVariant(static_cast<std::int64_t>(testCode))});
    return out;
}

// The run record a row names: its index in the run, or -1 for a row whose
// NUMERO_RUN is no run id (damaged, outside the record's range) or names none.
int RecordIndexOfRow(const CQirGestioneZOZrunlap& run, const CDBVariant& numero) {
    if (numero.GetType() != CDBVariant::DBVT_LONG) return -1;
    const std::int64_t id = numero.GetInt64();
    if (id < std::numeric_limits<SHORT>::min() || id > std::numeric_limits<SHORT>::max()) return -1;
    int j = -1;
    return run.FindRunIndex(static_cast<SHORT>(id), &j) == 1 ? j : -1;
}

// The code pages a row's texts agree with the file in: a text agrees when
// the file's bytes read as it in the run's code page or in the other one the
// suite writes (a run saved under another language, or loaded under one).
struct SAgreement {
    bool ownOnly = false;   // some text agrees in the run's code page only
    bool otherOnly = false; // some text agrees in the other one only
};

// Compares a row with its run record (codePage: the run's).
SRowChange CompareRow(const std::vector<CDBVariant>& cells, const tagZOZ_RUN& record,
                      platform::CodePage codePage, SAgreement& agreement) {
    SRowChange change;
    change.counter = cells[0].GetInt64();
    const platform::CodePage other = OtherCodePage(codePage);
    tagRUN_DB unused;
    std::size_t at = 2;
    ForEachRecordColumn(record, unused, [&](int col, auto&, const auto& value) {
        using V = std::decay_t<decltype(value)>;
        const CDBVariant& cell = cells[at++];
        if constexpr (std::is_same_v<V, SFieldBytes>) {
            const bool isText = cell.IsNull() || cell.GetType() == CDBVariant::DBVT_STRING;
            const std::string rowText =
                cell.GetType() == CDBVariant::DBVT_STRING ? cell.GetString() : std::string();
            std::string own, another;
            const bool inOwn = isText && RowTextOf(value, codePage, own) && own == rowText;
            const bool inOther = isText && RowTextOf(value, other, another) && another == rowText;
            if (inOwn && !inOther) agreement.ownOnly = true;
            if (inOther && !inOwn) agreement.otherOnly = true;
            if (!inOwn && !inOther) change.texts.emplace_back(RunColumn(col), value);
        } else {
            double d = 0.0;
            bool agrees = false;
            if (CellNumber(cell, d)) {
                if constexpr (std::is_same_v<V, float>)
                    agrees = !(std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) &&
                             static_cast<float>(d) == Stored(value);
                else
                    agrees = cell.GetType() == CDBVariant::DBVT_LONG && cell.GetInt64() == value;
            }
            if (agrees) return;
            change.columns.push_back(RunColumn(col));
            if constexpr (std::is_same_v<V, float>)
                change.values.emplace_back(static_cast<double>(Stored(value)));
            else
                change.values.emplace_back(static_cast<std::int64_t>(value));
        }
    });
    return change;
}

// Whether a text's bytes are text of the code page: every byte part of a
// character it defines (Windows-1252 leaves five bytes undefined; Shift-JIS
// bytes that start no character read as U+F700 + byte, EF 9C 80 .. EF 9F BF).
bool ValidIn(SFieldBytes field, platform::CodePage codePage) {
    if (codePage == platform::CodePage::kWestern)
        return field.bytes.find_first_of("\x81\x8D\x8F\x90\x9D") == std::string_view::npos;
    const std::string text = platform::CodePageToUtf8(field.bytes, codePage);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xEF && next >= 0x9C && next <= 0x9F) return false;
    }
    return true;
}

// The differing texts of a row taken from the file in codePage, each only
// when it gives the file's bytes again (else in fallback, else left). With
// byValidity (no row told the code page), a text the code page cannot read
// as text is taken in fallback where that one can.
void TakeTexts(SRowChange& change, platform::CodePage codePage, platform::CodePage fallback,
               bool byValidity = false) {
    for (const auto& [column, bytes] : change.texts) {
        std::string text;
        const bool swap = byValidity && !ValidIn(bytes, codePage) && ValidIn(bytes, fallback);
        const platform::CodePage first = swap ? fallback : codePage, second = swap ? codePage : fallback;
        if (!RowTextOf(bytes, first, text) && !RowTextOf(bytes, second, text)) continue;
        change.columns.push_back(column);
        change.values.emplace_back(text);
    }
    change.texts.clear();
}

// Rewrites the columns of a row that differ from its record.
void WriteRowChange(CDatabase& db, const SRowChange& change) {
    std::string sql = std::string("UPDATE ") + change.table->name + " SET ";
    for (std::size_t i = 0; i < change.columns.size(); ++i)
        sql += (i ? ", " : "") + change.columns[i] + " = ?";
    sql += std::string(" WHERE ") + change.table->CounterColumn() + " = ?";
    std::vector<CDBVariant> params = change.values;
    params.emplace_back(change.counter);
    db.ExecuteSQL(sql, params);
}

// A folder as the tests database compares it: "/" separators, no trailing one.
std::string FolderKey(std::string folder) {
    for (char& c : folder)
        if (c == '\\') c = '/';
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The test row of the run's file: 1 with its code, 0 when the tests database
// lists no such file. The folder is compared whole: a row whose folder was
// cut to the column's length names no longer folder. A run loaded through
// another spelling of its folder (a link to it, a "..") finds the row whose
// path names the very same file.
int FindTestOfRun(CDatabase& db, const CQirGestioneZOZrunlap& run, LONG& testCode) {
    // The name on disk, as the tests database keeps it (not the header's text).
    const platform::PathParts parts = platform::SplitPath(run.GetOpenedPath());
    const std::string name = parts.fname + parts.ext;
    const auto rows = db.Query("SELECT CODICE_PROVA FROM TAB_PROVE WHERE NOME_FILE = ? AND "
                               "RTRIM(REPLACE(PATH_FILE, '\\', '/'), '/') = ? ORDER BY COUNTER_TAB_PROVE",
                               {CDBVariant(name), CDBVariant(FolderKey(run.GetFolderPath()))});
    for (const auto& row : rows)
        if (!row.empty() && row[0].GetType() == CDBVariant::DBVT_LONG) {
            testCode = static_cast<LONG>(row[0].GetInt64());
            return 1;
        }
    const auto sameName =
        db.Query("SELECT CODICE_PROVA, PATH_FILE, NOME_FILE FROM TAB_PROVE WHERE NOME_FILE = ? "
                 "COLLATE NOCASE ORDER BY COUNTER_TAB_PROVE",
                 {CDBVariant(name)});
    for (const auto& row : sameName) {
        if (row.size() < 3 || row[0].GetType() != CDBVariant::DBVT_LONG) continue;
        const std::string folder = platform::NormalizeSeparators(row[1].GetString());
        std::string path = platform::JoinPath(folder, row[2].GetString());
        // Names the suite stored itself may differ from the disk's in case.
        if (!platform::PathIsFile(path)) path = platform::FindFileNoCase(folder, row[2].GetString());
        if (path.empty() || !platform::IsSameFile(path, run.GetOpenedPath())) continue;
        testCode = static_cast<LONG>(row[0].GetInt64());
        return 1;
    }
    return 0;
}

// A text of the file's test information: its bytes, the size of its field,
// and the TAB_PROVE column that keeps it.
struct STestText {
    int column;
    SFieldBytes bytes;
    std::size_t fieldSize;
};

// Whether a row's text agrees with a text of the file in codePage: the
// file's bytes read as it, or they are what writing it into the field gives
// (a longer text cut at a whole character, as every save cuts it).
bool TextAgrees(const STestText& file, const std::string& rowText, platform::CodePage codePage) {
    std::string read;
    if (RowTextOf(file.bytes, codePage, read) && read == rowText) return true;
    return file.bytes.bytes.size() < file.fieldSize &&
           platform::CodePageToUtf8(file.bytes.bytes, codePage) ==
               platform::TruncateToCodePageBytes(rowText, codePage, file.fieldSize - 1);
}

// A choice of the file's test information (vehicle, driver, championship,
// track) that the test's row keeps as the code of a lookup table's row.
struct SLookupText {
    const STestsDbTable* table;
    int column; // the code's column in TAB_PROVE
    STestText name;
};

// The test's row as it compares with the file's test information: its
// differing texts (not taken yet), and the choices whose code names a
// lookup row of another name, each with the code it holds (-1 none).
struct STestRowCompare {
    SRowChange change;
    std::vector<std::pair<SLookupText, std::int64_t>> choices;
};

// The text of a text cell: false for a cell that holds no text (damaged).
bool CellText(const CDBVariant& cell, std::string& out) {
    out = cell.GetType() == CDBVariant::DBVT_STRING ? cell.GetString() : std::string();
    return cell.IsNull() || cell.GetType() == CDBVariant::DBVT_STRING;
}

// Adds to agreement how a row's text agrees with the file's (codePage: the
// run's); false when it agrees in neither code page.
bool NoteAgreement(const STestText& file, const CDBVariant& cell, platform::CodePage codePage,
                   SAgreement& agreement) {
    std::string rowText;
    if (!CellText(cell, rowText)) return false;
    const bool inOwn = TextAgrees(file, rowText, codePage);
    const bool inOther = TextAgrees(file, rowText, OtherCodePage(codePage));
    if (inOwn && !inOther) agreement.ownOnly = true;
    if (inOther && !inOwn) agreement.otherOnly = true;
    return inOwn || inOther;
}

// The name of a lookup row by its code, or false when there is none.
bool LookupRowName(CDatabase& db, const STestsDbTable& table, const CDBVariant& code, CDBVariant& name) {
    if (code.GetType() != CDBVariant::DBVT_LONG) return false;
    const auto rows = db.Query(std::string("SELECT ") + table.columns[lookup_col::NAME].name + " FROM " +
                                   table.name + " WHERE " + table.CodeColumn() + " = ?",
                               {code});
    if (rows.empty() || rows[0].empty()) return false;
    name = rows[0][0];
    return true;
}

// Compares the test's TAB_PROVE row with the file's test information: its
// name and comment, and the names of the four choices whose codes it keeps.
// An empty name or choice, or a championship the file marks as none, is not
// compared.
STestRowCompare CompareTestRow(CDatabase& db, const CQirGestioneZOZrunlap& run, LONG testCode,
                               SAgreement& agreement) {
    STestRowCompare out;
    out.change.table = &kTabProve;
    const tagZOZ_TESTINFO& info = run.GetRunData().testInfo;
    const tagZOZ_TESTINFO_EXT& ext = run.GetRunData().testInfoExt;
    using namespace prove_col;
    std::vector<STestText> texts = {{NOME_PROVA, BytesOf(info.testName), info.testName.size()},
                                    {COMMENTO, BytesOf(info.comment), info.comment.size()}};
    // A test always has a name: a file without one leaves the row's.
    if (texts[0].bytes.bytes.empty()) texts.erase(texts.begin());
    std::vector<SLookupText> choices = {
        {&kTabVeicoli, CODICE_VEICOLO, {lookup_col::NAME, BytesOf(info.vehicle), info.vehicle.size()}},
        {&kTabPiloti, CODICE_PILOTA, {lookup_col::NAME, BytesOf(info.driver), info.driver.size()}},
        {&kTabPiste, CODICE_PISTA, {lookup_col::NAME, BytesOf(info.track), info.track.size()}}};
    if (ext.championship[0] != 0xCC)
        choices.push_back({&kTabCampionati,
                           CODICE_CAMPIONATO,
                           {lookup_col::NAME, BytesOf(ext.championship), ext.championship.size()}});
    std::erase_if(choices, [](const SLookupText& c) { return c.name.bytes.bytes.empty(); });

    std::string sql = std::string("SELECT ") + kTabProve.CounterColumn();
    for (const STestText& t : texts)
        sql += std::string(", ") + ProveColumn(t.column);
    for (const SLookupText& c : choices)
        sql += std::string(", ") + ProveColumn(c.column);
    sql += std::string(" FROM ") + kTabProve.name + " WHERE " + kTabProve.CodeColumn() + " = ? ORDER BY " +
           kTabProve.CounterColumn();
    const auto rows = db.Query(sql, {CDBVariant(static_cast<std::int64_t>(testCode))});
    if (rows.empty() || rows[0].size() != 1 + texts.size() + choices.size() ||
        rows[0][0].GetType() != CDBVariant::DBVT_LONG)
        return out;
    const std::vector<CDBVariant>& cells = rows[0];
    const platform::CodePage codePage = run.GetRunData().codePage;
    out.change.counter = cells[0].GetInt64();
    std::size_t at = 1;
    for (const STestText& t : texts)
        if (!NoteAgreement(t, cells[at++], codePage, agreement))
            out.change.texts.emplace_back(ProveColumn(t.column), t.bytes);
    for (const SLookupText& c : choices) {
        const CDBVariant& code = cells[at++];
        CDBVariant name;
        if (LookupRowName(db, *c.table, code, name) && NoteAgreement(c.name, name, codePage, agreement))
            continue;
        out.choices.emplace_back(c, code.GetType() == CDBVariant::DBVT_LONG ? code.GetInt64() : -1);
    }
    return out;
}

// The code of the lookup row whose name agrees with the file's choice: read
// in codePage first, then in the other one; the lowest code of those alike.
// False when no row agrees (a value renamed or removed since): the row's
// code stays.
bool CodeOfChoice(CDatabase& db, const SLookupText& choice, platform::CodePage codePage, std::int64_t& code) {
    const STestsDbTable& table = *choice.table;
    const auto rows =
        db.Query(std::string("SELECT ") + table.CodeColumn() + ", " + table.columns[lookup_col::NAME].name +
                 " FROM " + table.name + " ORDER BY " + table.CodeColumn());
    for (const platform::CodePage in : {codePage, OtherCodePage(codePage)})
        for (const auto& row : rows) {
            std::string name;
            if (row.size() != 2 || row[0].GetType() != CDBVariant::DBVT_LONG || !CellText(row[1], name) ||
                !TextAgrees(choice.name, name, in))
                continue;
            code = row[0].GetInt64();
            return true;
        }
    return false;
}

// The changes the rows of the run's test need to agree with its records
// (and, withTestRow, the test's TAB_PROVE row with its test information).
// Differing texts are read in the run's code page; with rowsCodePage, in the
// other one where the test's rows agree with the file in that one only (the
// run was written under the other language). requiredFound (may be null)
// tells whether a row names requiredRunId, anyRow whether the test has rows.
std::vector<SRowChange> RowChanges(CDatabase& db, const CQirGestioneZOZrunlap& run, LONG testCode,
                                   bool rowsCodePage, int requiredRunId, bool* requiredFound, bool* anyRow,
                                   bool withTestRow = false) {
    const SRunRows rows = ReadRunRows(db, testCode);
    const platform::CodePage codePage = run.GetRunData().codePage;
    std::vector<SRowChange> changes;
    SAgreement agreement;
    if (anyRow) *anyRow = !rows.rows.empty();
    for (const auto& cells : rows.rows) {
        if (cells.size() != rows.columns.size() + 2 || cells[0].GetType() != CDBVariant::DBVT_LONG) continue;
        const int j = RecordIndexOfRow(run, cells[1]);
        if (j < 0) continue; // left alone
        if (requiredFound && cells[1].GetInt64() == requiredRunId) *requiredFound = true;
        SRowChange change =
            CompareRow(cells, run.GetRunData().runs[static_cast<std::size_t>(j)], codePage, agreement);
        if (!change.columns.empty() || !change.texts.empty()) changes.push_back(std::move(change));
    }
    STestRowCompare test;
    if (withTestRow) test = CompareTestRow(db, run, testCode, agreement);
    const platform::CodePage take =
        rowsCodePage && agreement.otherOnly && !agreement.ownOnly ? OtherCodePage(codePage) : codePage;
    // No row's text tells the code page: each text is read in the one its
    // bytes are text of, the run's first.
    const bool undecided = rowsCodePage && !agreement.otherOnly && !agreement.ownOnly;
    if (withTestRow) {
        for (const auto& [choice, held] : test.choices) {
            std::int64_t code = -1;
            if (!CodeOfChoice(db, choice, take, code) || code == held) continue;
            test.change.columns.push_back(ProveColumn(choice.column));
            test.change.values.emplace_back(code);
        }
        if (!test.change.columns.empty() || !test.change.texts.empty())
            changes.push_back(std::move(test.change));
    }
    for (SRowChange& change : changes)
        TakeTexts(change, take, undecided ? OtherCodePage(codePage) : codePage, undecided);
    std::erase_if(changes, [](const SRowChange& c) { return c.columns.empty(); });
    return changes;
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
    ForEachRecordColumn(record, row, [codePage](int, auto& member, const auto& value) {
        using T = std::remove_reference_t<decltype(member)>;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, SFieldBytes>)
            member = platform::CodePageToUtf8(value.bytes, codePage);
        else
            member = static_cast<T>(value);
    });
}

ERunRowsFailure UpdateRunRows(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run,
                              int requiredRunId, std::string* databaseText) {
    if (!RowsOpen(db)) return ERunRowsFailure::kNone;
    try {
        LONG test = 0;
        if (FindTestOfRun(db, run, test) != 1)
            return ERunRowsFailure::kNone; // a file the database does not list
        bool requiredFound = false, anyRow = false;
        // The edited texts are the run's, in its own code page.
        const std::vector<SRowChange> changes =
            RowChanges(db, run, test, false, requiredRunId, &requiredFound, &anyRow);
        // A test without rows gets them from its file when the Run manager lists it.
        if (requiredRunId >= 0 && anyRow && !requiredFound) return ERunRowsFailure::kRowMissing;
        for (const SRowChange& change : changes)
            WriteRowChange(db, change);
    } catch (const CDBException& e) {
        return FailureOf(e, databaseText);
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
            ReachedStep(ERunRowsStep::kTransactionBegun);
            result.failure = rows ? rows(&result.databaseText) : ERunRowsFailure::kNone;
            if (result.Ok()) ReachedStep(ERunRowsStep::kRowsWritten);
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
    // The file as it is now stays at hand under a second name, so that a
    // failure after it was replaced puts the very same bytes back. A file
    // that cannot be kept so is not touched at all.
    platform::KeptFile kept;
    if (run && !kept.Keep(run->GetOpenedPath())) {
        const int reason = errno;
        if (withRows) RollbackQuietly(db);
        result.failure = ERunRowsFailure::kFile;
        result.fileError = CQirGestioneTestZOZ::kErrorWriting;
        result.osError = reason != 0 ? reason : EIO;
        return result;
    }
    if (run) ReachedStep(ERunRowsStep::kFileKept);
    auto putBack = [&] {
        if (run && !kept.PutBack()) result.fileWritten = true; // the next load brings the rows in line
    };
    LONG error = 0;
    BOOL saved = TRUE;
    try {
        if (run) saved = run->SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600);
    } catch (const std::exception&) {
        saved = FALSE;
    }
    if (!saved) {
        if (run) result.osError = run->GetLastWriteOsError();
        putBack();
        if (withRows) RollbackQuietly(db);
        result.failure = ERunRowsFailure::kFile;
        result.fileError = error == 0 ? CQirGestioneTestZOZ::kErrorWriting : error;
        return result;
    }
    if (run) ReachedStep(ERunRowsStep::kFileReplaced);
    if (withRows) {
        try {
            db.CommitTrans();
            ReachedStep(ERunRowsStep::kCommitted);
        } catch (const CDBException& e) {
            // The file is new and the rows old: the file goes back.
            result.failure = FailureOf(e, &result.databaseText);
            putBack();
            RollbackQuietly(db);
        }
    }
    return result;
}

void SetRunRowsStepObserver(std::function<void(ERunRowsStep)> observer) {
    StepObserver() = std::move(observer);
}

namespace {

std::string FailureReasonText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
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
        const int os = result.osError != 0 ? result.osError : run.GetLastWriteOsError();
        if (os != 0) out += "\n" + std::string(std::strerror(os));
        return out;
    }
    }
    return std::string();
}

} // namespace

std::string RunRowsFailureText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, ERowsAhead ahead) {
    std::string text = FailureReasonText(languages, run, result);
    // The file could not be put back: it holds the change. TAB_RUN rows and
    // a test's row follow it at the next load; a row never added does not.
    if (!result.Ok() && result.fileWritten) {
        switch (ahead) {
        case ERowsAhead::kRunRows:
            text +=
                "\n" + languages.LookupText("The run file holds the changes; the tests database takes them "
                                            "when the run is loaded again.",
                                            kRunRowsSection, "MSG_RUN_FILE_AHEAD");
            break;
        case ERowsAhead::kTestRow:
            text +=
                "\n" + languages.LookupText("The run file holds the changes; the tests database takes them "
                                            "when the file is loaded again.",
                                            kRunRowsSection, "MSG_TEST_FILE_AHEAD");
            break;
        case ERowsAhead::kNoRow:
            text += "\n" + languages.LookupText("The run file holds what was typed; the test is not in the "
                                                "tests database.",
                                                kRunRowsSection, "MSG_IMPORT_FILE_AHEAD");
            break;
        }
    }
    return text;
}

std::string RunWriteFailedText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, ERowsAhead ahead) {
    // The file named in the text as it stands, whatever the translation holds besides "%s".
    std::string first = languages.LookupText("The changes to run file '%s' could not be saved.",
                                             kRunRowsSection, "MSG_SAVE_FAILED");
    const std::string& path = run.GetOpenedPath();
    if (const std::size_t at = first.find("%s"); at != std::string::npos)
        first.replace(at, 2, path);
    else
        first += " '" + path + "'";
    return first + "\n" + RunRowsFailureText(languages, run, result, ahead);
}

int SyncRowsWithFile(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run) {
    if (!RowsOpen(db)) return 0;
    try {
        LONG test = 0;
        if (FindTestOfRun(db, run, test) != 1) return 0;
        // Rows that agree are not written: nothing is locked when they all do.
        if (RowChanges(db, run, test, true, -1, nullptr, nullptr, true).empty()) return 0;
        if (!db.BeginTrans()) return -1;
        int written = 0;
        // Compared again inside the transaction: another program may have
        // changed the rows meanwhile.
        for (const SRowChange& change : RowChanges(db, run, test, true, -1, nullptr, nullptr, true)) {
            try {
                WriteRowChange(db, change);
                ++written;
            } catch (const CDBException&) {
                // A row the database refuses stays as it is; the others go on.
            }
        }
        db.CommitTrans();
        return written;
    } catch (const std::exception&) {
        RollbackQuietly(db);
        return -1;
    }
}

} // namespace trelvo
