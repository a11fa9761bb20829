/*
 * Maps the run table's bound columns to and from tagRUN_DB and gives the run record set its add,
 * delete, rewrite and find operations, each a thin call into the shared base. FillFrom writes the
 * row record into the bound members before an add or a rewrite and leaves CODICE_RUN to the base.
 * CopyTo reads the mapped columns back, the code included, once a navigation lands on a row.
 */
#include "analysis/foundations/KXDbRun.h"

#include "platform/Text.h"

namespace trelvo {

// Gives the bound DATE_TIME member the current time from construction; FillFrom and each fetched
// row overwrite it.
CKXDbRun::CKXDbRun(CDatabase* pDatabase) : CKXDbTestsTable(pDatabase, kTabRun) {
    Date(run_col::DATE_TIME) = TestsDbNow();
}

std::string CKXDbRun::GetDefaultSQL() {
    return Bracketed(Table().name);
}

// CODICE_RUN is left out because AddWithNextCode writes the code itself after fill, and
// UpdateByCode finds the row by that code; texts go through SetText, so they are cut to the
// column's limit.
void CKXDbRun::FillFrom(const tagRUN_DB& row) {
    using namespace run_col;
    Long(CODICE_PROVA) = row.CODICE_PROVA;
    Long(NUMERO_RUN) = row.NUMERO_RUN;
    SetText(NOME_RUN, row.NOME_RUN);
    SetText(NOTE_RUN, row.NOTE_RUN);
    Long(CODICE_TIPO_RUN) = row.CODICE_TIPO_RUN;
    Long(DRIVE_NUMBER) = row.DRIVE_NUMBER;
    Long(DRIVEN_NUMBER) = row.DRIVEN_NUMBER;
    Single(WHEEL_CIRC) = row.WHEEL_CIRC;
    Long(WHEEL_PULSE_NUMBER) = row.WHEEL_PULSE_NUMBER;
    Date(DATE_TIME) = row.DATE_TIME;
    Single(VEHICLE_WEIGHT) = row.VEHICLE_WEIGHT;
    Long(LIGHT_CONDITION) = row.LIGHT_CONDITION;
    Long(WEATHER_CONDITION) = row.WEATHER_CONDITION;
    Long(WIND_DIRECTION) = row.WIND_DIRECTION;
    Single(WIND_SPEED) = row.WIND_SPEED;
    Single(TEMP_AIR) = row.TEMP_AIR;
    Single(HUMIDITY) = row.HUMIDITY;
    Single(PRESSURE) = row.PRESSURE;
    Single(CORRECTED_AIR) = row.CORRECTED_AIR;
    Single(CORRECTED_ALTITUDE) = row.CORRECTED_ALTITUDE;
    Single(RATIO_AIR_DENSITY) = row.RATIO_AIR_DENSITY;
    Single(DEW_POINT) = row.DEW_POINT;
    SetText(NOTE_WEATHER, row.NOTE_WEATHER);
    Single(BALLAST) = row.BALLAST;
    Single(TEMP_ASPHALT) = row.TEMP_ASPHALT;
    SetText(USED_char_array_026, row.USED_char_array_026);
    SetText(USED_char_array_027, row.USED_char_array_027);
    SetText(USED_char_array_028, row.USED_char_array_028);
}

// Copies CODICE_RUN too, so a run found by FindRecord carries the code that a later DeleteRecord
// or UpdateRecord needs.
void CKXDbRun::CopyTo(tagRUN_DB& row) {
    using namespace run_col;
    row.CODICE_RUN = Long(CODICE_RUN);
    row.CODICE_PROVA = Long(CODICE_PROVA);
    row.NUMERO_RUN = Long(NUMERO_RUN);
    row.NOME_RUN = Text(NOME_RUN);
    row.NOTE_RUN = Text(NOTE_RUN);
    row.CODICE_TIPO_RUN = Long(CODICE_TIPO_RUN);
    row.DRIVE_NUMBER = Long(DRIVE_NUMBER);
    row.DRIVEN_NUMBER = Long(DRIVEN_NUMBER);
    row.WHEEL_CIRC = Single(WHEEL_CIRC);
    row.WHEEL_PULSE_NUMBER = Long(WHEEL_PULSE_NUMBER);
    row.DATE_TIME = Date(DATE_TIME);
    row.VEHICLE_WEIGHT = Single(VEHICLE_WEIGHT);
    row.LIGHT_CONDITION = Long(LIGHT_CONDITION);
    row.WEATHER_CONDITION = Long(WEATHER_CONDITION);
    row.WIND_DIRECTION = Long(WIND_DIRECTION);
    row.WIND_SPEED = Single(WIND_SPEED);
    row.TEMP_AIR = Single(TEMP_AIR);
    row.HUMIDITY = Single(HUMIDITY);
    row.PRESSURE = Single(PRESSURE);
    row.CORRECTED_AIR = Single(CORRECTED_AIR);
    row.CORRECTED_ALTITUDE = Single(CORRECTED_ALTITUDE);
    row.RATIO_AIR_DENSITY = Single(RATIO_AIR_DENSITY);
    row.DEW_POINT = Single(DEW_POINT);
    row.NOTE_WEATHER = Text(NOTE_WEATHER);
    row.BALLAST = Single(BALLAST);
    row.TEMP_ASPHALT = Single(TEMP_ASPHALT);
    row.USED_char_array_026 = Text(USED_char_array_026);
    row.USED_char_array_027 = Text(USED_char_array_027);
    row.USED_char_array_028 = Text(USED_char_array_028);
}

int CKXDbRun::AddRecord(const tagRUN_DB& row, LONG& newCode) {
    // An empty run name is refused before the record set is touched; any other row gets the next
    // code, which AddWithNextCode also writes into newCode.
    if (row.NOME_RUN.empty()) return -1;
    return AddWithNextCode([&] { FillFrom(row); }, &newCode);
}

int CKXDbRun::DeleteRecord(const tagRUN_DB& row) {
    return DeleteByCode(row.CODICE_RUN);
}

int CKXDbRun::UpdateRecord(const tagRUN_DB& row, BOOL setFilter) {
    return UpdateByCode(row.CODICE_RUN, setFilter, [&] { FillFrom(row); });
}

int CKXDbRun::FindRecord(tagRUN_DB* row, int navigation, const char* filter) {
    if (!row) return -1;
    // The search values are copied first because copyOut overwrites *row with the row that is
    // found.
    const tagRUN_DB search = *row;
    // Builds the filter for codes -5 to -7 only; any other code returns false, which Navigate
    // turns into -1. E.g. code -7 with CODICE_PROVA 12 and NUMERO_RUN 3 gives "CODICE_PROVA = 12
    // AND NUMERO_RUN = 3".
    auto build = [&](int code, SFilter& out) {
        switch (code) {
        case -5:
            out.text = platform::Format("%s = %d", ColumnName(run_col::CODICE_PROVA),
                                        static_cast<int>(search.CODICE_PROVA));
            return true;
        case -6:
            out.text = platform::Format("%s = %d", ColumnName(run_col::CODICE_RUN),
                                        static_cast<int>(search.CODICE_RUN));
            return true;
        case -7:
            out.text = platform::Format("%s = %d AND %s = %d", ColumnName(run_col::CODICE_PROVA),
                                        static_cast<int>(search.CODICE_PROVA),
                                        ColumnName(run_col::NUMERO_RUN), static_cast<int>(search.NUMERO_RUN));
            return true;
        default:
            return false;
        }
    };
    // touchSort is false, so m_strSort is not changed, and while it is empty OpenTable sorts by
    // the counter column.
    return Navigate(navigation, filter, false, nullptr, build, [&] { CopyTo(*row); });
}

} // namespace trelvo
