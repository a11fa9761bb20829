// Run records: identity and order as value objects, the run maps, dates and
// times, the run-list file records (round trip, old versions, damaged files),
// the logger's run-table entry.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "download/foundations/VecPtrObj.h"
#include "download/logger/InfoRun.h"
#include "download/logger/InfoRunId.h"
#include "download/logger/LoggerRun.h"
#include "download/logger/XMapInfoRun.h"
#include "download/logger/XMapInfoRunId.h"
#include "platform/ByteOrder.h"
#include "tests/support/TempDir.h"

using namespace scarvon;

namespace {

// Converts a local calendar time to seconds since the epoch with mktime, which counts years from
// 1900 and months from 0, so 2024-02-29 goes in as tm_year 124 and tm_mon 1; tm_isdst of -1 lets
// the library decide whether daylight saving applies, so a summer midnight is not shifted by an
// hour.
std::int64_t Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// Test-side writer of a run-list record, from the layout.
std::vector<std::uint8_t> RunRecord(std::uint32_t version, std::int32_t year, std::int32_t month,
                                    std::int32_t day, const std::string& track) {
    // The record is 848 zero-filled bytes opening with the letters 'I','R', so every field not set
    // below reads as zero; numbers are little-endian, and the value at offset 6 is the one read
    // back as the logger id.
    std::vector<std::uint8_t> r(848, 0);
    r[0] = 'I';
    r[1] = 'R';
    auto put32 = [&](std::size_t o, std::uint32_t v) { platform::le::PutU32(r.data(), o, v); };
    put32(2, version);
    put32(6, 4242);
    put32(10, 101);
    // Non-positive date parts become 2000-01-01 for the 64-bit date only, while the separate year,
    // month and day fields keep the raw values; month 13 reaches mktime, which rolls it into
    // January of the next year, so only the month field carries the bad value.
    const auto date = static_cast<std::uint64_t>(
        Local(year > 0 ? year : 2000, month > 0 ? month : 1, day > 0 ? day : 1, 0, 0, 0));
    platform::le::PutU64(r.data(), 14, date);
    put32(22, static_cast<std::uint32_t>(year));
    put32(26, static_cast<std::uint32_t>(month));
    put32(30, static_cast<std::uint32_t>(day));
    // At most 255 bytes of the track are copied from offset 54, so a longer name is truncated and
    // the byte after it stays zero.
    std::memcpy(&r[54], track.data(), std::min<std::size_t>(track.size(), 255));
    put32(564, 3);
    put32(568, 12);
    return r;
}

// The track is seeded with a sentinel so a caller can tell whether a refused read left the record
// untouched; ok receives ReadFrom's result.
CInfoRun ReadOne(const std::string& path, BOOL& ok) {
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::modeRead));
    CInfoRun run;
    run.m_track = "unchanged";
    ok = run.ReadFrom(file);
    return run;
}

// Ids come from a running counter, so two records built one after the other differ by exactly one;
// -1 marks logger fields not yet known.
TEST(InfoRunTest, NewRecordsTakeTheNextNumberAndTheirInitialValues) {
    CInfoRun a, b;
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(a.m_loggerId, -1);
    EXPECT_EQ(a.m_loggerModel, -1);
    EXPECT_EQ(a.m_selected, 0);
    EXPECT_EQ(a.m_date, 0);
    CInfoRunId id;
    EXPECT_EQ(id.m_key, -1);
    EXPECT_EQ(id.m_saved, 0);
    EXPECT_EQ(id.m_values[4], -1);
}

// The identity of both records as the framework sees it, through the root.
TEST(InfoRunTest, IdentityAsValueObjects) {
    CInfoRun run;
    CInfoRunId id;
    id.m_key = 0x01020304;
    // The run's buffer is its id in four bytes, least significant first, just as the key record's
    // 0x01020304 becomes 04 03 02 01.
    const std::uint32_t runId = static_cast<std::uint32_t>(run.GetId());
    const struct {
        BaseObj_Zkt* object;
        LONG typeId;
        const char* name;
        LONG version;
        std::vector<BYTE> buffer;
    } cases[] = {
        {&run, 8, "CInfoRun", 0x51216, {BYTE(runId), BYTE(runId >> 8), BYTE(runId >> 16), BYTE(runId >> 24)}},
        {&id, 9, "CInfoRunId", 0x60220, {0x04, 0x03, 0x02, 0x01}},
    };
    // Every check goes through the base pointer, so the records' overrides are what answer; both
    // report base type id 1 and their class name as their text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->GetTypeId().GetValue(), c.typeId);
        EXPECT_EQ(c.object->GetBaseTypeId().GetValue(), 1);
        EXPECT_EQ(c.object->GetClassName().GetText(), c.name);
        EXPECT_EQ(c.object->GetVersion().GetValue(), c.version);
        EXPECT_EQ(c.object->GetThis(), c.object);
        EXPECT_EQ(c.object->ToString().GetText(), c.name);
        const BufferObj_Zkt buffer = c.object->ToBuffer();
        ASSERT_EQ(buffer.GetSize().GetValue(), 4);
        EXPECT_EQ(std::vector<BYTE>(buffer.GetData(), buffer.GetData() + 4), c.buffer);
    }
}

// An object that claims a run record's type id without being one.
class Impostor : public IntObj_Zkt {
public:
    // Holds the value 1000 but reports a run record's type id, so a comparison that trusted the
    // type id alone would treat it as a run.
    Impostor() : IntObj_Zkt(1000) {}
    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(CInfoRun::kTypeId); }
};

TEST(InfoRunTest, OrderedByLoggerIdOrKeyAgainstTheirOwnTypeOnly) {
    CInfoRun low, high;
    low.m_loggerId = 5;
    high.m_loggerId = 9;
    CInfoRunId keyLow, keyHigh;
    keyLow.m_key = 9;
    keyHigh.m_key = 12;
    IntObj_Zkt eight(8);
    Impostor impostor;
    const struct {
        const char* what;
        const BaseObj_Zkt& a;
        const BaseObj_Zkt& b;
        bool greater, less;
    } cases[] = {
        {"runs by logger id", high, low, true, false},
        {"runs, reversed", low, high, false, true},
        {"a run and itself", low, low, false, false},
        {"keys by key", keyHigh, keyLow, true, false},
        {"keys, reversed", keyLow, keyHigh, false, true},
        // Other types are neither greater nor less, whatever their values.
        {"a run and a key", high, keyLow, false, false},
        {"a key and a run", keyHigh, low, false, false},
        {"a run and an integer", high, eight, false, false},
        {"a run and an object only claiming its type", high, impostor, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Greater and less are checked separately: equal logger ids and foreign types must answer
        // no to both.
        EXPECT_EQ(c.a.IsGreater(c.b).GetValue(), c.greater ? 1 : 0);
        EXPECT_EQ(c.a.IsLess(c.b).GetValue(), c.less ? 1 : 0);
    }

    // The grids' pointer vector sorts run records by logger id, stably.
    CInfoRun r7, r3, r7b, r1;
    r7.m_loggerId = 7;
    r3.m_loggerId = 3;
    r7b.m_loggerId = 7;
    r1.m_loggerId = 1;
    // r7 and r7b share logger id 7 and were pushed as items 0 and 2; both directions keep them in
    // that order (3,1,0,2 and 0,2,1,3), so descending is not simply ascending reversed.
    for (bool ascending : {true, false}) {
        VecPtrObj rows;
        rows.PushBack(&r7, 0);
        rows.PushBack(&r3, 1);
        rows.PushBack(&r7b, 2);
        rows.PushBack(&r1, 3);
        rows.Sort(ascending);
        std::vector<LONG> order;
        VecPtrItem item;
        // The walk ends when the item comes back with a null object.
        for (rows.First(item); item.pObj; rows.Next(item))
            order.push_back(item.nData);
        EXPECT_EQ(order, ascending ? std::vector<LONG>({3, 1, 0, 2}) : std::vector<LONG>({0, 2, 1, 3}));
    }
}

// The run maps hold records they do not own: the records outlive the map.
TEST(InfoRunTest, RunMapsLeaveTheirRecordsToTheOwner) {
    // The owners live outside the block, so the maps are destroyed first and the records are read
    // afterwards.
    std::vector<std::unique_ptr<CInfoRun>> runs;
    std::vector<std::unique_ptr<CInfoRunId>> ids;
    {
        XMapInfoRun runMap;
        XMapInfoRunId idMap;
        // Keys go in out of order, so a walk that returns 10, 20, 30 shows key order rather than
        // insertion order.
        for (LONG key : {30, 10, 20}) {
            ids.push_back(std::make_unique<CInfoRunId>());
            ids.back()->m_key = key;
            idMap.Add(key, ids.back().get());
            runs.push_back(std::make_unique<CInfoRun>());
            runs.back()->m_runNumber = static_cast<std::int32_t>(key);
            runMap.Add(key, runs.back().get());
        }
        // Walked in key order through the map's own slots.
        XMap_Zkt& asMap = runMap;
        // Setting the restart flag makes the next call start from the first pair; the walk stops
        // at a pair whose value is null.
        asMap.m_bRestart = 1;
        std::vector<std::int32_t> numbers;
        for (XMapPair_Zkt* p = asMap.Next(); p->value; p = asMap.Next())
            numbers.push_back(static_cast<CInfoRun*>(p->value)->m_runNumber);
        EXPECT_EQ(numbers, std::vector<std::int32_t>({10, 20, 30}));
        EXPECT_EQ(static_cast<CInfoRunId*>(idMap.Find(20)->value)->m_key, 20);
        // A missing key yields a pair with a null value, not a null pair, which is why the result
        // can be dereferenced.
        EXPECT_EQ(idMap.Find(25)->value, nullptr);
    }
    // Deleting a record twice or touching a freed one shows under the sanitizers.
    EXPECT_EQ(runs[0]->m_runNumber, 30);
    EXPECT_EQ(ids[2]->m_key, 20);
}

TEST(InfoRunTest, DatesAndTimes) {
    CInfoRun run;
    // An all-zero date is accepted and stored as 2000-01-01.
    ASSERT_TRUE(run.SetDate(0, 0, 0));
    EXPECT_EQ(run.m_year, 2000);
    EXPECT_EQ(run.m_month, 1);
    EXPECT_EQ(run.m_day, 1);
    EXPECT_EQ(run.m_date, Local(2000, 1, 1, 0, 0, 0));
    ASSERT_TRUE(run.SetDate(2024, 2, 29));
    EXPECT_EQ(run.m_date, Local(2024, 2, 29, 0, 0, 0));
    // Refused dates leave the record as it was.
    for (auto [y, m, d] : std::vector<std::tuple<int, int, int>>{{2024, 13, 1},
                                                                 {2023, 2, 29},
                                                                 {2024, 4, 31},
                                                                 {1899, 1, 1},
                                                                 {10000, 1, 1},
                                                                 {2024, -1, 5},
                                                                 {2024, 1, 32},
                                                                 {-5, 1, 1}})
        EXPECT_FALSE(run.SetDate(y, m, d)) << y << "-" << m << "-" << d;
    // After eight refusals the record still holds 2024-02-29.
    EXPECT_EQ(run.m_year, 2024);
    EXPECT_EQ(run.m_date, Local(2024, 2, 29, 0, 0, 0));

    // The start time is computed on 2000-01-01, not on the record's own date; hours run 0..23,
    // minutes and seconds 0..59.
    ASSERT_TRUE(run.SetTime(14, 30, 5));
    EXPECT_EQ(run.m_startTime, Local(2000, 1, 1, 14, 30, 5));
    EXPECT_FALSE(run.SetTime(24, 0, 0));
    EXPECT_FALSE(run.SetTime(0, 60, 0));
    EXPECT_FALSE(run.SetTime(0, 0, 60));
    EXPECT_EQ(run.m_hour, 14);

    // The best lap is in hundredths of a second: 366123 is 3661 s and 23 hundredths, that is 1 h 1
    // min 1 s and 230 ms.
    run.m_bestLapTime = 366123;
    int h, m, s, ms;
    run.SplitBestLap(h, m, s, ms);
    EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({1, 1, 1, 230}));
}

TEST(InfoRunTest, RunListRecordsRoundTrip) {
    testsupport::TempDir dir;
    CInfoRunId id;
    id.m_key = 17;
    id.m_values[2] = 99;
    CInfoRun run;
    run.m_selected = 1;
    run.m_loggerId = 123456;
    run.m_loggerModel = 111;
    ASSERT_TRUE(run.SetDate(2024, 5, 12));
    ASSERT_TRUE(run.SetTime(16, 5, 0));
    run.m_track = "Franciacorta";
    run.m_driver = "Renée Müller"; // Windows-1252 in the file
    run.m_runNumber = 4;
    run.m_laps = 11;
    run.m_downloaded = 1;
    run.m_runFileName = "run 4.zoz";
    run.m_bestLapTime = 6123;
    run.m_maxRpm = 14050;
    run.m_maxSpeed = 131;
    run.m_maxTemp1 = 87;
    run.m_maxTemp2 = -3;
    {
        // The file is written inside a block so it is closed and flushed before its size is read.
        CFile out(dir.File("dwld.irf"), CFile::modeCreate | CFile::modeWrite);
        ASSERT_TRUE(id.WriteTo(out));
        ASSERT_TRUE(run.WriteTo(out));
    }
    // A key record takes 26 bytes and a run record 848.
    EXPECT_EQ(platform::FileSize(dir.File("dwld.irf")), 26 + 848);
    CFile in(dir.File("dwld.irf"), CFile::modeRead);
    CInfoRunId idBack;
    CInfoRun back;
    ASSERT_TRUE(idBack.ReadFrom(in));
    ASSERT_TRUE(back.ReadFrom(in));
    // Only the key record's values are stored; its key, the run's id and the selection flag come
    // back at their defaults.
    EXPECT_EQ(idBack.m_values[2], 99);
    EXPECT_EQ(idBack.m_key, -1);          // not stored
    EXPECT_NE(back.GetId(), run.GetId()); // not stored
    EXPECT_EQ(back.m_selected, 0);        // not stored
    EXPECT_EQ(back.m_loggerId, run.m_loggerId);
    EXPECT_EQ(back.m_loggerModel, run.m_loggerModel);
    EXPECT_EQ(back.m_date, run.m_date);
    EXPECT_EQ(back.m_startTime, run.m_startTime);
    EXPECT_EQ(
        std::vector<int>({back.m_year, back.m_month, back.m_day, back.m_hour, back.m_minute, back.m_second}),
        std::vector<int>({2024, 5, 12, 16, 5, 0}));
    EXPECT_EQ(back.m_track, run.m_track);
    EXPECT_EQ(back.m_driver, run.m_driver);
    EXPECT_EQ(back.m_runFileName, run.m_runFileName);
    EXPECT_EQ(back.m_runNumber, 4);
    EXPECT_EQ(back.m_laps, 11);
    EXPECT_EQ(back.m_downloaded, 1);
    EXPECT_EQ(back.m_bestLapTime, 6123);
    EXPECT_EQ(std::vector<int>({back.m_maxRpm, back.m_maxSpeed, back.m_maxTemp1, back.m_maxTemp2}),
              std::vector<int>({14050, 131, 87, -3}));
}

TEST(InfoRunTest, ReadingRecordsFromOtherWriters) {
    testsupport::TempDir dir;
    BOOL ok = FALSE;
    // The layout as another writer lays it out.
    auto run = ReadOne(dir.Write("a", RunRecord(60221, 2023, 7, 9, "Lonato")), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(run.m_track, "Lonato");
    // The logger id is the value the test writer put at offset 6.
    EXPECT_EQ(run.m_loggerId, 4242);
    EXPECT_EQ(run.m_date, Local(2023, 7, 9, 0, 0, 0));
    // A version of 60220 or older carries nothing more.
    run = ReadOne(dir.Write("b", RunRecord(60220, 2023, 7, 9, "Lonato")), ok);
    // The old version still reads as success, so ok alone does not show whether the fields were
    // filled; the track keeps the sentinel.
    EXPECT_TRUE(ok);
    EXPECT_EQ(run.m_track, "unchanged");
    // A name that fills its field is cut at the field.
    run = ReadOne(dir.Write("c", RunRecord(60221, 2023, 7, 9, std::string(300, 'x'))), ok);
    ASSERT_TRUE(ok);
    // The 300-byte name was truncated to 255 bytes when written, and all of them come back.
    EXPECT_EQ(run.m_track, std::string(255, 'x'));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Swapping the letters gives the key record's signature, so a run reader must not accept a key
    // record.
    auto wrongLetters = RunRecord(60221, 2023, 7, 9, "Lonato");
    wrongLetters[0] = 'R';
    wrongLetters[1] = 'I';
    // 500 bytes is shorter than the 848-byte record.
    auto cut = RunRecord(60221, 2023, 7, 9, "Lonato");
    cut.resize(500);
    // Filling the 64-bit date with 0x7F bytes gives a value too large for any calendar conversion.
    auto hugeDate = RunRecord(60221, 2023, 7, 9, "Lonato");
    for (int i = 0; i < 8; ++i)
        hugeDate[14 + i] = 0x7F;
    Case refused[] = {{"wrong letters", wrongLetters},
                      {"cut short", cut},
                      {"month 13", RunRecord(60221, 2023, 13, 9, "Lonato")},
                      {"day 0 with a month", RunRecord(60221, 2023, 7, 0, "Lonato")},
                      {"year 20000", RunRecord(60221, 20000, 7, 9, "Lonato")},
                      {"date beyond any calendar", hugeDate},
                      {"two letters only", {'I', 'R'}}};
    // Each refusal leaves the sentinel track, so the reader checks the whole record before it
    // changes any field.
    for (const auto& c : refused) {
        run = ReadOne(dir.Write("r", c.bytes), ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(run.m_track, "unchanged") << c.name;
    }

    // The key record.
    std::vector<std::uint8_t> key = {'R', 'I', 0x5D, 0xEB, 0, 0}; // 60253
    // Five 32-bit little-endian values 0..4 follow the six-byte head, making the 26 bytes of a key
    // record.
    for (int i = 0; i < 5; ++i)
        key.insert(key.end(), {static_cast<std::uint8_t>(i), 0, 0, 0});
    CFile keyFile(dir.Write("k", key), CFile::modeRead);
    CInfoRunId id;
    ASSERT_TRUE(id.ReadFrom(keyFile));
    EXPECT_EQ(id.m_values[4], 4);
    // Twenty bytes stop in the middle of the fifth value, so the read fails and the first value
    // keeps its default of -1.
    key.resize(20);
    CFile shortKey(dir.Write("k2", key), CFile::modeRead);
    CInfoRunId unchanged;
    EXPECT_FALSE(unchanged.ReadFrom(shortKey));
    EXPECT_EQ(unchanged.m_values[0], -1);
}

// Test-side builder of a logger run-table entry.
tagLOGGER_RUN Entry(int first, int last, int year, int month, int day, const std::string& driver) {
    // The run number is at byte 0, the first and last lap as 16-bit words at 2 and 4, the best lap
    // at 8, minutes at 12 and hours at 13, then day, month and year bytes, a 32-byte driver field
    // at 18, the track at 50, maximum rpm at 82 and a three-byte logger id at 120.
    tagLOGGER_RUN e;
    e.bytes[0] = 7;
    platform::le::PutU16(e.bytes, 2, static_cast<std::uint16_t>(first));
    platform::le::PutU16(e.bytes, 4, static_cast<std::uint16_t>(last));
    e.bytes[8] = 0xEB; // 6123 hundredths
    e.bytes[9] = 0x17;
    e.bytes[12] = 30;
    e.bytes[13] = 14;
    e.bytes[14] = static_cast<BYTE>(day);
    e.bytes[16] = static_cast<BYTE>(month);
    e.bytes[17] = static_cast<BYTE>(year);
    std::memcpy(e.bytes + 18, driver.data(), std::min<std::size_t>(driver.size(), 32));
    std::memcpy(e.bytes + 50, "Lonato", 6);
    e.bytes[82] = 0xE2; // 14050
    e.bytes[83] = 0x36;
    e.bytes[120] = 0x40; // 123456
    e.bytes[121] = 0xE2;
    e.bytes[122] = 0x01;
    e.bytes[124] = 101;
    return e;
}

TEST(InfoRunTest, FilledFromALoggerRunTableEntry) {
    CInfoRun run;
    run.m_selected = 1;
    // Laps are last minus first plus one: 14 - 10 + 1 = 5; a zero year, month and day give
    // 2000-01-01 and the start time 14:30 on that day.
    ASSERT_TRUE(run.FillFromLoggerRun(Entry(10, 14, 0, 0, 0, "Rossi")));
    // Filling from an entry clears the selection.
    EXPECT_EQ(run.m_selected, 0);
    EXPECT_EQ(run.m_runNumber, 7);
    EXPECT_EQ(run.m_laps, 5);
    EXPECT_EQ(run.m_bestLapTime, 6123);
    EXPECT_EQ(run.m_driver, "Rossi");
    EXPECT_EQ(run.m_track, "Lonato");
    EXPECT_EQ(run.m_maxRpm, 14050);
    EXPECT_EQ(run.m_loggerId, 123456);
    EXPECT_EQ(run.m_loggerModel, 101);
    EXPECT_EQ(run.m_date, Local(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(run.m_startTime, Local(2000, 1, 1, 14, 30, 0));

    // Laps across the end of the ring; a driver name without terminator.
    ASSERT_TRUE(run.FillFromLoggerRun(Entry(1020, 3, 0, 2, 28, std::string(40, 'D'))));
    // The lap count wraps as if the ring had 1024 slots: (3 - 1020 + 1024) + 1 = 8; forty 'D's are
    // truncated to the 32-byte field.
    EXPECT_EQ(run.m_laps, 8);
    EXPECT_EQ(run.m_driver, std::string(32, 'D'));
    // A date the record cannot hold is refused; the rest is filled.
    EXPECT_FALSE(run.FillFromLoggerRun(Entry(1, 1, 24, 5, 12, "Bianchi")));
    EXPECT_EQ(run.m_driver, "Bianchi");
    EXPECT_EQ(run.m_date, Local(2000, 2, 28, 0, 0, 0));
    tagLOGGER_RUN copy;
    // Assign needs at least 128 bytes; one byte fewer is refused.
    EXPECT_FALSE(copy.Assign(Entry(1, 1, 0, 0, 0, "x").bytes, 127));
    EXPECT_TRUE(copy.Assign(Entry(1, 1, 0, 0, 0, "x").bytes, 128));
    EXPECT_EQ(copy.DriverName(), "x");
}

TEST(InfoRunTest, DamagedRunListFilesGiveACleanResult) {
    testsupport::TempDir dir;
    // Three key records of 26 bytes (version 60253, then 0xFF filler) alternate with three valid
    // run records.
    std::vector<std::uint8_t> original;
    for (int i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> key = {'R', 'I', 0x5D, 0xEB, 0, 0};
        key.resize(26, 0xFF);
        original.insert(original.end(), key.begin(), key.end());
        auto rec = RunRecord(60221, 2020 + i, 3 + i, 10 + i, "Track " + std::to_string(i));
        original.insert(original.end(), rec.begin(), rec.end());
    }
    // A fixed seed keeps the damage the same on every run: 400 rounds, each overwriting 1 to 12
    // random bytes and, in one round of five, also truncating the file.
    std::mt19937 rng(7112);
    for (int round = 0; round < 400; ++round) {
        auto bytes = original;
        const int damage = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < damage; ++i)
            bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        if (rng() % 5 == 0) bytes.resize(rng() % bytes.size());
        CFile file(dir.Write("dwld.irf", bytes), CFile::modeRead);
        for (int pair = 0; pair < 3; ++pair) {
            CInfoRunId id;
            CInfoRun run;
            // Reading stops at the first refused record of a pair, as a list reader would.
            if (!id.ReadFrom(file) || !run.ReadFrom(file)) break;
            // Whatever is accepted is a date and time that can be shown.
            EXPECT_TRUE(run.m_year == 0 || (run.m_year >= 1900 && run.m_year <= 9999));
            EXPECT_TRUE(run.m_month >= 0 && run.m_month <= 12);
            EXPECT_TRUE(run.m_hour >= 0 && run.m_hour <= 23);
            // The stored date must still convert back to a local time.
            std::time_t t = static_cast<std::time_t>(run.m_date);
            std::tm tm{};
            EXPECT_NE(localtime_r(&t, &tm), nullptr);
            EXPECT_LE(run.m_track.size(), 255u * 3); // at most three UTF-8 bytes per character
        }
    }
}

} // namespace
