/*
 * Converts between 64-bit epoch seconds and local calendar fields through the C library, with
 * localtime_r one way and mktime the other. It formats times with strftime_l under a C locale
 * created once. CTime stores only the seconds and rebuilds the local break-down in Local on every
 * getter call. FormatLocalTime chains ToLocalTm into FormatTm.
 */
#include "platform/Time.h"

#include <cerrno>

#include <locale.h>

#include <vector>

#include "platform/Clock.h"

namespace platform {

namespace {

locale_t CLocale() {
    // The locale is created on the first call and then reused. If newlocale fails it stays null,
    // and FormatTm then returns an empty text.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

bool ToLocalTm(std::int64_t t, std::tm& out) {
    std::time_t tt = static_cast<std::time_t>(t);
    // Where time_t is narrower than 64 bits, a value that does not survive the cast is refused
    // rather than wrapped.
    if (static_cast<std::int64_t>(tt) != t) return false;
    return localtime_r(&tt, &out) != nullptr;
}

std::int64_t FromLocalFields(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1; // the system decides whether daylight saving applies
    std::time_t t = std::mktime(&tm);
    return static_cast<std::int64_t>(t);
}

bool FromLocalFieldsExact(int year, int month, int day, int hour, int minute, int second, std::int64_t& out) {
    // The upper bound of day is not checked here. Instead the comparison after mktime catches it:
    // 2023-02-31 is normalised to 3 March, so tm_mon and tm_mday no longer match and the call
    // returns false.
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // errno is cleared so that a -1 which is a real time can be told apart from a failure that
    // mktime reports through errno.
    errno = 0;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
    // mktime moves a day the month does not have into the next month.
    if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day) return false;
    out = static_cast<std::int64_t>(t);
    return true;
}

std::string FormatTm(const char* format, const std::tm& tm) {
    if (!format || !*format || !CLocale()) return {};
    // strftime gives 0 both for a result too long and for an empty result:
    // grow the buffer a few times before taking the result as empty.
    for (std::size_t size = 128; size <= 65536; size *= 4) {
        std::vector<char> buf(size);
        std::size_t n = strftime_l(buf.data(), buf.size(), format, &tm, CLocale());
        if (n > 0) return std::string(buf.data(), n);
    }
    return {};
}

std::string FormatLocalTime(std::int64_t t, const char* format) {
    std::tm tm{};
    if (!ToLocalTm(t, tm)) return {};
    return FormatTm(format, tm);
}

} // namespace platform

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
    : m_time(platform::FromLocalFields(year, month, day, hour, minute, second)) {}

std::tm CTime::Local() const {
    std::tm tm{};
    // The result is ignored. When the range check in ToLocalTm fails, the zero-filled tm is
    // returned.
    platform::ToLocalTm(m_time, tm);
    return tm;
}

int CTime::GetYear() const {
    return Local().tm_year + 1900;
}
int CTime::GetMonth() const {
    return Local().tm_mon + 1;
}
int CTime::GetDay() const {
    return Local().tm_mday;
}
int CTime::GetHour() const {
    return Local().tm_hour;
}
int CTime::GetMinute() const {
    return Local().tm_min;
}
int CTime::GetSecond() const {
    return Local().tm_sec;
}
int CTime::GetDayOfWeek() const {
    // tm_wday counts from 0 for Sunday, so adding 1 gives 1 for Sunday through 7 for Saturday.
    return Local().tm_wday + 1;
}

std::string CTime::Format(const char* format) const {
    return platform::FormatLocalTime(m_time, format);
}

CTime CTime::GetCurrentTime() {
    return CTime(platform::Clock().NowSeconds());
}
