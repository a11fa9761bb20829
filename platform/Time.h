#pragma once
// Local time. Times are 64-bit seconds since 1970 UTC; breaking them down and
// building them from local fields goes through the C library, so the time zone
// (TZ) and its daylight-saving rules are the system's. Formatting always uses
// the C locale, whatever the user's locale.
#include <compare>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// Local break-down of t; false when the C library cannot represent it.
bool ToLocalTm(std::int64_t t, std::tm& out);
// Seconds for local fields (month 1..12); daylight saving is decided by the
// system for that date. Out-of-range fields are carried over (day 32 is the
// next month's first). -1 when the date cannot be represented.
std::int64_t FromLocalFields(int year, int month, int day, int hour, int minute, int second);
// As FromLocalFields, but nothing is carried over: false when the fields name
// no real day (31 February, month 13, day 0) or the date cannot be represented.
bool FromLocalFieldsExact(int year, int month, int day, int hour, int minute, int second, std::int64_t& out);
// strftime in the C locale; an empty text for an empty or unusable format.
std::string FormatTm(const char* format, const std::tm& tm);
// FormatTm of the local break-down of t.
std::string FormatLocalTime(std::int64_t t, const char* format);

} // namespace platform

// A point in time, shown in local time.
class CTime {
public:
    CTime() = default;
    explicit CTime(std::int64_t seconds) : m_time(seconds) {}
    // Local date and time; month 1..12.
    CTime(int year, int month, int day, int hour, int minute, int second);

    std::int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const; // 1..12
    int GetDay() const;   // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday
    std::string Format(const char* format) const;
    std::string Format(const std::string& format) const { return Format(format.c_str()); }

    // Now, from the process clock.
    static CTime GetCurrentTime();

    auto operator<=>(const CTime&) const = default;

private:
    std::tm Local() const;
    std::int64_t m_time = 0;
};
