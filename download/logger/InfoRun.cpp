/*
 * Builds, compares and stores the download side's run records. Each record takes its number from a
 * process-wide counter when constructed. It is filled from a logger's 128-byte run-table entry by
 * FillFromLoggerRun, which sets the calendar fields through SetDate and SetTime, or from an
 * 848-byte run-list record by ReadFrom. WriteTo writes the same offsets back. As a value object
 * its buffer form is that record number, but it is ordered by logger id. Date and start time are
 * each kept twice: as calendar fields and as a local time value built from them.
 */
#include "download/logger/InfoRun.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "download/logger/LoggerRun.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace scarvon {

namespace {

// Atomic, so records constructed at the same time still get distinct numbers; the first record
// gets 1 because the constructor pre-increments.
std::atomic<std::int32_t> g_runRecordCounter{0};

constexpr std::size_t kTextField = 255;
// Time values a record may carry: years 1900 to 9999, with a day of margin for the time zone.
constexpr std::int64_t kEarliestTime = -2208988800LL - 86400;
constexpr std::int64_t kLatestTime = 253402300799LL + 86400;

// Reads exactly count bytes; false at the end of the file or on an error.
bool ReadExactly(CFile& file, void* buffer, UINT count) {
    // Read may return fewer bytes than asked, so the loop keeps going until count is reached; a
    // zero return means end of file.
    try {
        UINT total = 0;
        while (total < count) {
            UINT n = file.Read(static_cast<BYTE*>(buffer) + total, count - total);
            if (n == 0) return false;
            total += n;
        }
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

bool DateFieldsValid(std::int32_t y, std::int32_t m, std::int32_t d) {
    // All zero is the state of a record whose date was never set.
    if (y == 0 && m == 0 && d == 0) return true;
    return y >= 1900 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

bool TimeFieldsValid(std::int32_t h, std::int32_t m, std::int32_t s) {
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

// The other object as a run record when it reports this type id (and is one).
const CInfoRun* AsInfoRun(const BaseObj_Zkt& other) {
    // The type id is checked before the cast, so an object of another type gives null, and then
    // both IsGreater and IsLess report false.
    if (other.GetTypeId().GetValue() != CInfoRun::kTypeId) return nullptr;
    return dynamic_cast<const CInfoRun*>(&other);
}

} // namespace

bool LocalTimeOf(int year, int month, int day, int hour, int minute, int second, std::int64_t& out) {
    return platform::FromLocalFieldsExact(year, month, day, hour, minute, second, out);
}

CInfoRun::CInfoRun() : m_id(++g_runRecordCounter) {}

// The buffer carries m_id, the record number, while IsGreater and IsLess compare m_loggerId, so
// equal buffers and equal order are not the same thing.
BufferObj_Zkt CInfoRun::ToBuffer() const {
    BYTE b[4];
    platform::le::PutU32(b, 0, static_cast<std::uint32_t>(m_id));
    return BufferObj_Zkt(b, IntObj_Zkt(4));
}

BoolObj_Zkt CInfoRun::IsGreater(const BaseObj_Zkt& other) const {
    const CInfoRun* o = AsInfoRun(other);
    return BoolObj_Zkt::FromFlag(o && m_loggerId > o->m_loggerId);
}

BoolObj_Zkt CInfoRun::IsLess(const BaseObj_Zkt& other) const {
    const CInfoRun* o = AsInfoRun(other);
    return BoolObj_Zkt::FromFlag(o && m_loggerId < o->m_loggerId);
}

BOOL CInfoRun::SetDate(int year, int month, int day) {
    // Zero fields become defaults before the range check, so (0, 0, 0) is stored as 1 January 2000
    // rather than refused.
    if (year == 0) year = 2000;
    if (month == 0) month = 1;
    if (day == 0) day = 1;
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return FALSE;
    std::int64_t midnight = 0;
    // LocalTimeOf also refuses days the month lacks, such as 31 April, which the range check above
    // lets through. All fields are assigned only after both checks, so a refusal leaves the record
    // unchanged.
    if (!LocalTimeOf(year, month, day, 0, 0, 0, midnight)) return FALSE;
    m_year = year;
    m_month = month;
    m_day = day;
    m_date = midnight;
    return TRUE;
}

BOOL CInfoRun::SetTime(int hour, int minute, int second) {
    if (!TimeFieldsValid(hour, minute, second)) return FALSE;
    std::int64_t t = 0;
    // The date is fixed at 1 January 2000, so m_startTime encodes only the time of day.
    if (!LocalTimeOf(2000, 1, 1, hour, minute, second, t)) return FALSE;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_startTime = t;
    return TRUE;
}

void CInfoRun::SplitBestLap(int& hours, int& minutes, int& seconds, int& milliseconds) const {
    const std::uint32_t t = static_cast<std::uint32_t>(m_bestLapTime);
    // Worked example: 456789 hundredths gives milliseconds 89 × 10 = 890, seconds 4567 % 60 = 7,
    // minutes 76 % 60 = 16 and hours 1, that is 1:16:07.890.
    milliseconds = static_cast<int>((t % 100) * 10);
    seconds = static_cast<int>((t / 100) % 60);
    minutes = static_cast<int>((t / 6000) % 60);
    hours = static_cast<int>(t / 360000);
}

BOOL CInfoRun::WriteTo(CFile& file) const {
    // The buffer is zeroed so text fields and unused bytes are written as zeros. Neither m_id nor
    // m_selected is stored, and the three 255-byte text fields at 54, 309 and 573 end at 827, with
    // the last number ending at byte 847.
    BYTE r[kInfoRunRecordSize] = {};
    r[0] = 'I';
    r[1] = 'R';
    platform::le::PutU32(r, 2, kRunListFormatVersion);
    platform::le::PutU32(r, 6, static_cast<std::uint32_t>(m_loggerId));
    platform::le::PutU32(r, 10, static_cast<std::uint32_t>(m_loggerModel));
    platform::le::PutU64(r, 14, static_cast<std::uint64_t>(m_date));
    platform::le::PutU32(r, 22, static_cast<std::uint32_t>(m_year));
    platform::le::PutU32(r, 26, static_cast<std::uint32_t>(m_month));
    platform::le::PutU32(r, 30, static_cast<std::uint32_t>(m_day));
    platform::le::PutU64(r, 34, static_cast<std::uint64_t>(m_startTime));
    platform::le::PutU32(r, 42, static_cast<std::uint32_t>(m_hour));
    platform::le::PutU32(r, 46, static_cast<std::uint32_t>(m_minute));
    platform::le::PutU32(r, 50, static_cast<std::uint32_t>(m_second));
    platform::WriteFixedField(r + 54, kTextField, m_track);
    platform::WriteFixedField(r + 309, kTextField, m_driver);
    platform::le::PutU32(r, 564, static_cast<std::uint32_t>(m_runNumber));
    platform::le::PutU32(r, 568, static_cast<std::uint32_t>(m_laps));
    r[572] = m_downloaded;
    platform::WriteFixedField(r + 573, kTextField, m_runFileName);
    platform::le::PutU32(r, 828, static_cast<std::uint32_t>(m_bestLapTime));
    platform::le::PutU32(r, 832, static_cast<std::uint32_t>(m_maxRpm));
    platform::le::PutU32(r, 836, static_cast<std::uint32_t>(m_maxSpeed));
    platform::le::PutU32(r, 840, static_cast<std::uint32_t>(m_maxTemp1));
    platform::le::PutU32(r, 844, static_cast<std::uint32_t>(m_maxTemp2));
    try {
        file.Write(r, sizeof r);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CInfoRun::ReadFrom(CFile& file) {
    BYTE r[kInfoRunRecordSize] = {};
    if (!ReadExactly(file, r, 2) || r[0] != 'I' || r[1] != 'R') return FALSE;
    if (!ReadExactly(file, r + 2, 4)) return FALSE;
    const std::uint32_t version = static_cast<std::uint32_t>(platform::le::I32(r, 2));
    // An old-version record returns TRUE with only its six header bytes consumed and every field
    // left as it was.
    if (version <= kRunListOldestUnreadVersion) return TRUE;
    if (!ReadExactly(file, r + 6, kInfoRunRecordSize - 6)) return FALSE;

    // Fields are parsed into a copy, which also keeps m_id, m_selected and all other fields the
    // record does not carry. The copy is assigned back only after the range checks, so a refused
    // record changes nothing.
    CInfoRun v(*this);
    v.m_loggerId = platform::le::I32(r, 6);
    v.m_loggerModel = platform::le::I32(r, 10);
    v.m_date = platform::le::I64(r, 14);
    v.m_year = platform::le::I32(r, 22);
    v.m_month = platform::le::I32(r, 26);
    v.m_day = platform::le::I32(r, 30);
    v.m_startTime = platform::le::I64(r, 34);
    v.m_hour = platform::le::I32(r, 42);
    v.m_minute = platform::le::I32(r, 46);
    v.m_second = platform::le::I32(r, 50);
    v.m_track = platform::ReadFixedField(r + 54, kTextField);
    v.m_driver = platform::ReadFixedField(r + 309, kTextField);
    v.m_runNumber = platform::le::I32(r, 564);
    v.m_laps = platform::le::I32(r, 568);
    v.m_downloaded = r[572];
    v.m_runFileName = platform::ReadFixedField(r + 573, kTextField);
    v.m_bestLapTime = platform::le::I32(r, 828);
    v.m_maxRpm = platform::le::I32(r, 832);
    v.m_maxSpeed = platform::le::I32(r, 836);
    v.m_maxTemp1 = platform::le::I32(r, 840);
    v.m_maxTemp2 = platform::le::I32(r, 844);
    // A date or time nobody could have set is refused rather than shown.
    if (!DateFieldsValid(v.m_year, v.m_month, v.m_day) ||
        !TimeFieldsValid(v.m_hour, v.m_minute, v.m_second) || v.m_date < kEarliestTime ||
        v.m_date > kLatestTime || v.m_startTime < kEarliestTime || v.m_startTime > kLatestTime)
        return FALSE;
    *this = v;
    return TRUE;
}

BOOL CInfoRun::FillFromLoggerRun(const tagLOGGER_RUN& e) {
    m_selected = 0;
    m_runNumber = e.RunNumber();
    const int first = e.FirstLap(), last = e.LastLap();
    // A last lap below the first wraps. For example, first 1020 and last 3 give 3 − 1020 + 1025 =
    // 8 laps.
    m_laps = last >= first ? last - first + 1 : last - first + 1025;
    m_bestLapTime = static_cast<std::int32_t>(e.BestLapTime());
    m_driver = e.DriverName();
    m_track = e.TrackName();
    m_maxRpm = e.MaxRpm();
    m_maxSpeed = e.MaxSpeed();
    m_maxTemp1 = e.MaxTemp1();
    m_maxTemp2 = e.MaxTemp2();
    m_loggerId = static_cast<std::int32_t>(e.LoggerId());
    m_loggerModel = static_cast<std::int32_t>(e.LoggerModel());
    // Both calls run before their results are combined, so a refused date does not stop the time
    // from being set. Seconds are always 0 because the entry carries none.
    const BOOL dateOk = SetDate(e.Year(), e.Month(), e.Day());
    const BOOL timeOk = SetTime(e.StartHour(), e.StartMinute(), 0);
    return dateOk && timeOk;
}

} // namespace scarvon
