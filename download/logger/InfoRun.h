#pragma once
// A run held in a logger's memory as the download side describes it, with its
// identity as a value object and its record in the run-list file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "download/foundations/ValueObj_Zkt.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace scarvon {

struct tagLOGGER_RUN;

constexpr std::size_t kInfoRunRecordSize = 848;
constexpr DWORD kRunListFormatVersion = 60221;
constexpr DWORD kRunListOldestUnreadVersion = 60220; // records of this version or older carry no fields

class CInfoRun : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 8;
    static constexpr LONG kVersion = 0x51216;

    CInfoRun(); // takes the next program-wide record number
    ~CInfoRun() override = default;
    CInfoRun(const CInfoRun&) = default;
    CInfoRun& operator=(const CInfoRun&) = default;

    // Value-object identity.
    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override { return StringObj_Zkt("CInfoRun"); }
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // the four bytes of the id
    StringObj_Zkt ToString() const override { return GetClassName(); }
    // Ordered by logger id; neither greater nor less than an object of another type.
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    int GetId() const { return m_id; }

    // A zero year means 2000, a zero month or day 1. FALSE (nothing changed) for
    // a year outside 1900..9999, a month outside 1..12, a day outside 1..31, or a
    // day the month does not have.
    BOOL SetDate(int year, int month, int day);
    // FALSE (nothing changed) for an hour above 23 or a minute or second above 59.
    BOOL SetTime(int hour, int minute, int second);
    // Best lap time (hundredths) as hours, minutes, seconds, milliseconds.
    void SplitBestLap(int& hours, int& minutes, int& seconds, int& milliseconds) const;

    // Run-list file record of 848 bytes.
    BOOL WriteTo(CFile& file) const;
    // FALSE, with the object unchanged, for other letters, a record cut short or
    // fields out of range (dates, times); TRUE without reading the fields for a
    // version of 60220 or older.
    BOOL ReadFrom(CFile& file);

    // Fills the record from a logger's run-table entry (selected cleared). FALSE
    // when its date or time was refused; the other fields are filled regardless.
    BOOL FillFromLoggerRun(const tagLOGGER_RUN& entry);

    std::int32_t m_id;
    BYTE m_selected = 0;
    std::int32_t m_loggerId = -1;
    std::int32_t m_loggerModel = -1;
    std::int64_t m_date = 0; // local midnight of the run date
    std::int32_t m_year = 0, m_month = 0, m_day = 0;
    std::int64_t m_startTime = 0; // the start time on 1 January 2000, local
    std::int32_t m_hour = 0, m_minute = 0, m_second = 0;
    std::string m_track;
    std::string m_driver;
    std::int32_t m_runNumber = 0;
    std::int32_t m_laps = 0;
    BYTE m_downloaded = 0;
    std::string m_runFileName;
    std::int32_t m_bestLapTime = 0; // hundredths
    std::int32_t m_maxRpm = 0, m_maxSpeed = 0, m_maxTemp1 = 0, m_maxTemp2 = 0;
};

// Local time of a calendar date and time; false when it does not exist or
// cannot be represented.
bool LocalTimeOf(int year, int month, int day, int hour, int minute, int second, std::int64_t& out);

} // namespace scarvon
