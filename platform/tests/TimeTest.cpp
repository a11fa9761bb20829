#include "platform/Time.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

#include "platform/Clock.h"
#include "platform/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ScopedEnv;

// Every test here runs in the suite's pinned time zone.
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }
    ScopedEnv m_tz{"TZ", "Europe/Rome"};
};

TEST_F(TimeTest, LocalFieldsMapToUtcSeconds) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t utc;
    } cases[] = {
        {2024, 1, 15, 12, 0, 0, 1705316400}, // winter: UTC+1
        {2024, 7, 1, 12, 0, 0, 1719828000},  // summer: UTC+2
        {1970, 1, 1, 1, 0, 0, 0},            // the epoch in local time
        {2040, 2, 29, 0, 0, 0, 2214082800},  // past 2038, leap day
        {2024, 1, 32, 0, 0, 0, 1706742000},  // day 32 carries into February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetTime(), c.utc);
    }
    CTime carried(2024, 1, 32, 0, 0, 0);
    EXPECT_EQ(carried.GetMonth(), 2);
    EXPECT_EQ(carried.GetDay(), 1);
}

TEST_F(TimeTest, DaylightSavingBoundaries) {
    // Spring: 02:00 local does not exist on 31 March 2024; one second after 01:59:59 is 03:00:00.
    CTime before(2024, 3, 31, 1, 59, 59);
    CTime after(before.GetTime() + 1);
    EXPECT_EQ(after.GetHour(), 3);
    EXPECT_EQ(after.GetMinute(), 0);
    // The system decides daylight saving for the date asked: noon to noon across the change is 23 hours.
    EXPECT_EQ(CTime(2024, 3, 31, 12, 0, 0).GetTime() - CTime(2024, 3, 30, 12, 0, 0).GetTime(), 23 * 3600);
    EXPECT_EQ(CTime(2024, 10, 27, 12, 0, 0).GetTime() - CTime(2024, 10, 26, 12, 0, 0).GetTime(), 25 * 3600);
    // Autumn: 02:59:59 summer time is followed by 02:00:00 winter time.
    CTime lastSummer(1729990799);
    EXPECT_EQ(lastSummer.Format("%H:%M:%S %Z"), "02:59:59 CEST");
    EXPECT_EQ(CTime(1729990800).Format("%H:%M:%S %Z"), "02:00:00 CET");
}

TEST_F(TimeTest, ExactLocalFieldsRefuseDaysThatDoNotExist) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool real;
    };
    const Case cases[] = {
        {2024, 2, 29, 12, 0, 0, true}, {2023, 2, 29, 12, 0, 0, false}, {2024, 4, 31, 0, 0, 0, false},
        {2024, 13, 1, 0, 0, 0, false}, {2024, 0, 10, 0, 0, 0, false},  {2024, 1, 0, 0, 0, 0, false},
        {2024, 1, 1, 24, 0, 0, false}, {2024, 1, 1, 23, 60, 0, false}, {2024, 12, 31, 23, 59, 59, true},
        {2024, 3, 31, 2, 30, 0, true}, // inside the spring-forward gap: a real day, moved by the system
    };
    for (const Case& c : cases) {
        std::int64_t t = 123;
        EXPECT_EQ(platform::FromLocalFieldsExact(c.y, c.mo, c.d, c.h, c.mi, c.s, t), c.real)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
        if (c.real && c.h < 2) {
            EXPECT_EQ(t, platform::FromLocalFields(c.y, c.mo, c.d, c.h, c.mi, c.s));
        }
    }
    std::int64_t t = 0;
    ASSERT_TRUE(platform::FromLocalFieldsExact(2024, 7, 1, 12, 0, 0, t));
    EXPECT_EQ(t, 1719828000); // 10:00 UTC in summer time
}

TEST_F(TimeTest, BreakDownFields) {
    CTime t(2024, 3, 31, 14, 5, 9); // a Sunday
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 31);
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 9);
    EXPECT_EQ(t.GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(2024, 4, 6, 0, 0, 0).GetDayOfWeek(), 7); // Saturday
    EXPECT_EQ(t.Format("%d/%m/%Y %H.%M.%S"), "31/03/2024 14.05.09");
    EXPECT_EQ(t.Format(""), "");
    EXPECT_LT(CTime(5), CTime(6));
}

TEST_F(TimeTest, CurrentTimeComesFromTheProcessClock) {
    platform::ManualClock clock(1000, 1700000000);
    platform::ScopedClock use(clock);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1700000000);
    clock.SetNowSeconds(1800000000);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1800000000);
}

// Names of days and months stay English whatever the user's locale.
TEST_F(TimeTest, FormatUsesTheCLocale) {
    testsupport::TempDir dir;
    std::string previous = std::setlocale(LC_TIME, nullptr);
    const char* italian = "it_IT.UTF-8";
    if (!std::setlocale(LC_TIME, italian)) {
        // Build the locale into a private folder when the machine has its sources.
        std::string out;
        platform::shell_detail::RunCapture({"localedef", "-i", "it_IT", "-f", "UTF-8", dir.File(italian)},
                                           60000, out);
        ScopedEnv locpath("LOCPATH", dir.Path().c_str());
        if (!std::setlocale(LC_TIME, italian)) GTEST_SKIP() << "no Italian locale can be had here";
    }
    char plain[64];
    std::tm tm{};
    platform::ToLocalTm(CTime(2024, 3, 31, 12, 0, 0).GetTime(), tm);
    std::strftime(plain, sizeof plain, "%A %B", &tm);
    std::string c = CTime(2024, 3, 31, 12, 0, 0).Format("%A %B %p");
    std::setlocale(LC_TIME, previous.c_str());
    EXPECT_STREQ(plain, "domenica marzo"); // the locale really is in force
    EXPECT_EQ(c, "Sunday March PM");
}

} // namespace
