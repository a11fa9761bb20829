// Records read straight from a run file, and the import of other tools' text
// exports, whole and damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/Folders.h"
#include "tests/support/ScopedFileCodePage.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::RunFilePlan;
using testsupport::SmallRun;

namespace {

using Z = CQirGestioneTestZOZ;

// What each direct reader gives on a file of a version: 1, 0 or -1.
struct DirectResults {
    // The fields are in the order ReadAll fills them, which is also the order of each row in the
    // version table below.
    LONG lapExt, run, cc, lap, measure, measureExt, testInfo, testInfoExt, loggerInfo, runHeader;
    // The defaulted comparison lets EXPECT_EQ check all ten results at once.
    bool operator==(const DirectResults&) const = default;
};

// Calls all ten direct readers on one file. Six of them take the record index; the other four read
// the file's single records. Braced initialisation runs the calls left to right, in field order.
DirectResults ReadAll(const std::string& path, int index) {
    tagZOZ_LAP_EXT lapExt;
    tagZOZ_RUN run;
    tagZOZ_CC cc;
    tagZOZ_LAP lap;
    tagZOZ_MEASURE measure;
    tagZOZ_MEASURE_EXT measureExt;
    tagZOZ_TESTINFO testInfo;
    tagZOZ_TESTINFO_EXT testInfoExt;
    tagZOZ_LOGGERINFO loggerInfo;
    tagZOZ_RUNHEADER runHeader;
    return {Z::ReadLapExtDirect(path, index, &lapExt),   Z::ReadRunDirect(path, index, &run),
            Z::ReadCcDirect(path, index, &cc),           Z::ReadLapDirect(path, index, &lap),
            Z::ReadMeasureDirect(path, index, &measure), Z::ReadMeasureExtDirect(path, index, &measureExt),
            Z::ReadTestInfoDirect(path, &testInfo),      Z::ReadTestInfoExtDirect(path, &testInfoExt),
            Z::ReadLoggerInfoDirect(path, &loggerInfo),  Z::ReadRunHeaderDirect(path, &runHeader)};
}

} // namespace

// Each row lists what a version's file gives at index 0. For example, 451 gains the measure record
// over 320. 500 and 550 add the lap and measure extensions, both test-info records and the run
// header. Only 600 gives the run, cc and logger-info records.
TEST(DirectRecords, EachVersionGivesItsRecordsAndMinusOneForThoseItLacks) {
    struct Case {
        int version;
        DirectResults first; // index 0
    } cases[] = {
        {320, {-1, -1, -1, 1, -1, -1, 1, -1, -1, -1}}, {451, {-1, -1, -1, 1, 1, -1, 1, -1, -1, -1}},
        {500, {1, -1, -1, 1, 1, 1, 1, 1, -1, 1}},      {550, {1, -1, -1, 1, 1, 1, 1, 1, -1, 1}},
        {600, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RunFilePlan plan = SmallRun(c.version);
        // Version 600 is planned with one cc record, so the cc reader has a record at index 0.
        if (c.version == 600) plan.ccCount = 1;
        // Lap 2 and measure 1 get distinct values, so the reads below prove the reader used the
        // index and not the first record.
        plan.laps[2].number = 7;
        plan.laps[2].histogramShown = 1;
        plan.measures[1].name = "Second";
        RunFolder f;
        const std::string path = f.Write(plan);
        EXPECT_EQ(ReadAll(path, 0), c.first);
        // The records are the ones at their index, not just any bytes.
        tagZOZ_LAP lap;
        ASSERT_EQ(Z::ReadLapDirect(path, 2, &lap), 1);
        EXPECT_EQ(lap.number, 7);
        EXPECT_EQ(lap.duration, 1020u);
        tagZOZ_TESTINFO info;
        ASSERT_EQ(Z::ReadTestInfoDirect(path, &info), 1);
        EXPECT_EQ(ZozText(info.testName), "Test A");
        // The measure and lap-extension checks run only for versions whose row above gives 1 for
        // those readers.
        if (c.version > 320) {
            tagZOZ_MEASURE m;
            ASSERT_EQ(Z::ReadMeasureDirect(path, 1, &m), 1);
            EXPECT_EQ(ZozText(m.name), "Second");
        }
        if (c.version >= 500) {
            tagZOZ_LAP_EXT ext;
            ASSERT_EQ(Z::ReadLapExtDirect(path, 2, &ext), 1);
            EXPECT_EQ(ext.histogramShown, 1u);
        }
        // An index past the counts, a negative one, a file that is not there.
        EXPECT_EQ(Z::ReadLapDirect(path, 3, &lap), 0);
        EXPECT_EQ(Z::ReadLapDirect(path, -1, &lap), 0);
        EXPECT_EQ(Z::ReadLapDirect(path + ".none", 0, &lap), 0);
    }
    // A file cut short inside its laps: the laps behind the cut give 0.
    RunFolder f;
    std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(SmallRun(451));
    // The cut falls inside the lap records: lap 0 is still whole and lap 1 is not.
    bytes.resize(510 + 2 * 668 + 134 + 10);
    const std::string path = f.Write("cut.zoz", bytes);
    tagZOZ_LAP lap;
    EXPECT_EQ(Z::ReadLapDirect(path, 0, &lap), 1);
    EXPECT_EQ(Z::ReadLapDirect(path, 1, &lap), 0);
}

namespace {

// Writes a header line, then rows of time i·step, a constant 36 and i·10 − 200, joined by tabs.
// std::to_string prints six decimals. For example, with 20 rows and a step of 0.05, the last row
// is 0.950000, 36.000000, -10.
std::string Table(const std::string& first, int rows, double step) {
    std::string s = first + "\n";
    for (int i = 0; i < rows; ++i)
        s += std::to_string(i * step) + "\t" + std::to_string(36.0) + "\t" + std::to_string(i * 10 - 200) +
             "\n";
    return s;
}

} // namespace

TEST(TextImport, EachLayoutBecomesARunThatOpens) {
    // Two channel blocks, each with its own Time column and 50 rows 0.1 s apart. The unit in
    // brackets becomes the channel's unit and is cut from its name.
    std::string blocks = "PiToolboxASCIIDataSet\nSource\tbench\n\n";
    for (const char* channel : {"Speed [km/h]", "Load [N]"}) {
        blocks += "{ChannelBlock}\nTime\t" + std::string(channel) + "\n";
        for (int i = 0; i < 50; ++i)
            blocks +=
                std::to_string(i * 0.1) + "\t" + std::to_string(channel[0] == 'S' ? 36.0 : i * 2.5) + "\n";
    }
    // A comma export: quoted names on one line, the units on the next, then 200 rows 0.01 s apart
    // ending in CR LF.
    std::string comma = "\"Format\",\"MoTeC CSV File\"\n\"Venue\",\"Track\"\n\n\"Time\",\"Speed\",\"Oil\"\n"
                        "\"s\",\"km/h\",\"bar\"\n\n";
    for (int i = 0; i < 200; ++i)
        comma +=
            std::to_string(i * 0.01) + "," + std::to_string(36.0) + "," + std::to_string(i * 0.01) + "\r\n";
    // The expected total time is the number of rows times the step, in ms: 50 × 0.1 s = 5000, 200
    // × 0.01 s = 2000, 20 × 0.05 s = 1000. lastOfSecond is the second channel's last row: Load 49
    // × 2.5 = 122.5, Oil 1.99, and the table's 190 − 200 = −10.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> units;
        std::vector<SHORT> frequencyCodes;
        DWORD totalTime;
        float lastOfSecond; // the second channel's last value, converted
    } cases[] = {
        {"channel blocks", blocks, {"Speed", "Load"}, {"km/h", "N"}, {2, 2}, 5000, 122.5f},
        {"comma export", comma, {"Speed", "Oil"}, {"km/h", "bar"}, {5, 5}, 2000, 1.99f},
        {"table with units in the names",
         Table("Time [s]\tSpeed [km/h]\tTemp [C]", 20, 0.05),
         {"Speed", "Temp"},
         {"km/h", "C"},
         {3, 3},
         1000,
         -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f;
        const std::string text =
            f.dir.Write("export.txt", std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        const std::string runPath = f.dir.Path() + "/imported.zoz";
        CQirGestioneTestZOZ run;
        LONG error = -1;
        // The import writes a version-600 run file, which is then opened again from disk by a
        // fresh object.
        ASSERT_TRUE(run.ImportTextFile(text, runPath, f.units, &error)) << error;
        EXPECT_EQ(error, 0);
        CQirGestioneTestZOZ again;
        ASSERT_TRUE(f.Open(again, runPath, &error)) << error;
        EXPECT_EQ(again.GetRunData().header.version, 600);
        ASSERT_EQ(again.GetRunData().measures.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(ZozText(again.GetRunData().measures[i].name), c.names[i]);
            EXPECT_EQ(ZozText(again.GetRunData().measures[i].unit), c.units[i]);
            EXPECT_EQ(again.GetRunData().measures[i].frequencyCode, c.frequencyCodes[i]);
        }
        EXPECT_EQ(again.GetRunData().header.totalTime, c.totalTime);
        ASSERT_EQ(again.GetRunData().laps.size(), 1u);
        EXPECT_EQ(again.GetRunData().laps[0].duration, c.totalTime);
        // Every case has a constant 36 km/h channel, which is 10 m/s, and that channel is expected
        // to give the distance.
        EXPECT_EQ(again.GetRunData().header.speedReference, 0) << "the km/h channel gives the distance";
        EXPECT_NEAR(again.GetDistanceBuffer()[10], 10.0, 0.01);
        const std::size_t count = again.GetConvertedCount(1);
        ASSERT_GT(count, 0u);
        // The tolerance is relative plus a small absolute part: for 122.5 it is 0.1225 + 0.001.
        EXPECT_NEAR(again.GetConvertedValues(1)[count - 1], c.lastOfSecond,
                    std::fabs(c.lastOfSecond) * 1e-3 + 1e-3);
        // The test name is the text file's name without its extension.
        EXPECT_EQ(ZozText(again.GetRunData().testInfo.testName), "export");
    }
}

// The test takes the file's title, as much as its field holds in the code
// page the run is written in (39 bytes), cut at a whole character: nothing
// that fits is lost, and no character is split into a '?'.
TEST(TextImport, TheTitleIsCutInTheRunsCodePageAtAWholeCharacter) {
    const auto west = platform::CodePage::kWestern;
    const auto jp = platform::CodePage::kJapanese;
    const std::string e = "\xC3\xA9";             // é: one byte of Windows-1252
    const std::string yama = "\xE5\xB1\xB1";      // 山: two bytes of Shift-JIS
    // Repeats s n times, for titles longer than the field.
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const struct {
        platform::CodePage codePage;
        std::string title;
        std::string testName;
    } cases[] = {
        {west, times(e, 30), times(e, 30)},
        {west, times(e, 45), times(e, 39)},
        {west, std::string(38, 'a') + e + "bc", std::string(38, 'a') + e},
        {west, std::string(39, 'a'), std::string(39, 'a')},
        {jp, times(yama, 19), times(yama, 19)},
        {jp, times(yama, 20), times(yama, 19)},
        {jp, "a" + times(yama, 20), "a" + times(yama, 19)},
        {jp, std::string(38, 'a') + yama, std::string(38, 'a')},
    };
    // Traced against the 39-byte field: 45 é give 39 one-byte characters. In Shift-JIS, 20 × 山 is
    // 40 bytes, so 19 remain (38 bytes). "a" plus 20 × 山 keeps "a" and 19 (39 bytes). 38 'a' + 山
    // would need 40 bytes, so the whole 山 is dropped rather than split.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The code page applies for this iteration's scope, both when the run is written and when
        // its name is read back.
        const testsupport::ScopedFileCodePage codePage(c.codePage);
        RunFolder f;
        const std::string table = Table("Time [s]\tSpeed [km/h]", 20, 0.05);
        // The title is the file's name, so it reaches the run the same way as in the import test
        // above.
        const std::string text = f.dir.Write(c.title + ".txt", std::vector<std::uint8_t>(table.begin(), table.end()));
        const std::string runPath = f.dir.Path() + "/imported.zoz";
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(run.ImportTextFile(text, runPath, f.units, &error)) << error;
        CQirGestioneTestZOZ again;
        ASSERT_TRUE(f.Open(again, runPath, &error)) << error;
        EXPECT_EQ(ZozText(again.GetRunData().testInfo.testName, c.codePage), c.testName);
    }
}

// Each damaged text is pinned to the error code the import returns for it. The same set of codes,
// 18 to 25, bounds the random test below.
TEST(TextImport, DamagedShortAndOddFilesGiveTheirCodes) {
    const std::string good = Table("Time\tSpeed\tRpm", 10, 0.1);
    struct Case {
        const char* what;
        std::string text;
        LONG code;
    } cases[] = {
        {"empty", "", 21},
        {"blank lines only", "\n \r\n\t\n", 21},
        {"no time column", "Speed\tRpm\n1\t2\n3\t4\n", 24},
        {"only the time column", "Time\n0\n0.1\n", 22},
        {"one row", "Time\tSpeed\n0\t1\n", 23},
        {"names only", "Time\tSpeed\tRpm\n", 23},
        {"a step of 0.3 s is no sampling frequency", Table("Time\tSpeed\tRpm", 10, 0.3), 25},
        {"time going back", "Time\tA\tB\n0\t1\t1\n0.1\t1\t1\n0.05\t1\t1\n", 25},
        {"a word among the numbers", good + "1.0\tfast\t3\n", 19},
        {"a short row", good + "1.0\t3\n", 19},
        {"a number too large for a double", "Time\tA\tB\n0\t1e999\t1\n0.1\t1\t1\n", 19},
        {"NaN", "Time\tA\tB\n0\tnan\t1\n0.1\t1\t1\n", 19},
        {"blocks without a block", "PiToolboxASCIIDataSet\nnothing\n", 22},
        {"a block without rows", "PiToolboxASCIIDataSet\n{ChannelBlock}\nTime\tA\n", 23},
        {"a block without its time", "PiToolboxASCIIDataSet\n{ChannelBlock}\nA\tB\n0\t1\n1\t2\n", 24},
        {"a block of one column", "PiToolboxASCIIDataSet\n{ChannelBlock}\nTime\n0\n1\n", 22},
        {"comma export without its Time line", "MoTeC\n\"a\",\"b\"\n1,2\n", 24},
        {"binary noise", std::string("\x01\x02\xff\x00\x7f\tTime\n\x80\x81", 13), 23},
    };
    // The binary-noise case is built with an explicit length of 13, so its NUL byte stays inside
    // the text instead of ending it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f;
        const std::string text =
            f.dir.Write("bad.txt", std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        const std::string runPath = f.dir.Path() + "/out.zoz";
        CQirGestioneTestZOZ run;
        LONG error = -1;
        EXPECT_FALSE(run.ImportTextFile(text, runPath, f.units, &error));
        EXPECT_EQ(error, c.code);
        // A failed import leaves no run file at the target path.
        EXPECT_FALSE(platform::PathIsFile(runPath)) << "nothing is written";
    }

    RunFolder f;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    // A source file that does not exist gives code 20 before anything is read.
    EXPECT_FALSE(
        run.ImportTextFile(f.dir.Path() + "/missing.txt", f.dir.Path() + "/out.zoz", f.units, &error));
    EXPECT_EQ(error, 20);
    // An existing run file is never overwritten by an import.
    const std::string text = f.dir.Write("good.txt", std::vector<std::uint8_t>(good.begin(), good.end()));
    const std::string existing = f.Write(SmallRun(600), "old.zoz");
    const std::vector<std::uint8_t> before = f.Read(existing);
    // The target is an existing run file: the import fails with 19, and the file's bytes are
    // compared to show it was left as it was.
    EXPECT_FALSE(run.ImportTextFile(text, existing, f.units, &error));
    EXPECT_EQ(error, 19);
    EXPECT_EQ(f.Read(existing), before);
    // A null units argument gives code 18.
    EXPECT_FALSE(run.ImportTextFile(text, f.dir.Path() + "/x.zoz", nullptr, &error));
    EXPECT_EQ(error, 18);
}

// The import of a further format reads nothing: it fails with no run-file
// error, writes no file, and a loaded run stays loaded and unchanged.
TEST(OtherFormatImport, FailsWithoutTouchingTheRunOrTheFolder) {
    RunFolder f;
    const std::string loaded = f.Write(SmallRun(600), "loaded.zoz");
    const std::vector<std::uint8_t> before = f.Read(loaded);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, loaded, &error)) << error;
    const std::size_t laps = run.GetRunData().laps.size();
    const std::string source = f.dir.Write("other.dat", std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0});
    const std::string target = f.dir.Path() + "/imported.zoz";
    // An existing file, a missing one and an empty path all fail, and each leaves the error at 0.
    for (const std::string& path : {source, f.dir.Path() + "/missing.dat", std::string()}) {
        error = -1;
        EXPECT_FALSE(run.ImportOtherFormat(path, target, f.units, &error)) << path;
        EXPECT_EQ(error, 0);
    }
    // A null units argument and a null error pointer are accepted and still give false.
    EXPECT_FALSE(run.ImportOtherFormat(source, target, nullptr, nullptr));
    EXPECT_FALSE(platform::PathIsFile(target));
    // The earlier failures leave the loaded run as it was: still loaded, same path, same lap
    // count, same file bytes.
    EXPECT_EQ(run.GetLoaded(), 1);
    EXPECT_EQ(run.GetRunData().laps.size(), laps);
    EXPECT_EQ(run.GetOpenedPath(), loaded);
    EXPECT_EQ(f.Read(loaded), before);
}

TEST(TextImport, RandomDamageGivesACleanResult) {
    std::string base = "\"Format\",\"MoTeC CSV File\"\n\"Time\",\"Speed\",\"Oil\"\n\"s\",\"km/h\",\"bar\"\n";
    for (int i = 0; i < 60; ++i)
        base += std::to_string(i * 0.1) + "," + std::to_string(30 + i) + "," + std::to_string(i * 0.5) + "\n";
    const std::string blocks = "PiToolboxASCIIDataSet\n{ChannelBlock}\nTime\tA [km/h]\n0\t1\n0.1\t2\n0.2\t3\n"
                               "{ChannelBlock}\nTime\tB\n0\t1\n0.5\t2\n1.0\t3\n";
    const std::string pieces = "\t,;\n\r\"{}[]0123456789.-eE Time";
    // A fixed seed makes the 300 damaged texts the same on every run, so a failing round can be
    // reproduced by its number.
    std::mt19937 rng(77);
    RunFolder f;
    int imported = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = round % 2 ? base : blocks;
        // Each round makes one to four random edits. The loop stops early if a cut empties the
        // text, because rng() % text.size() needs a non-empty text.
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes && !text.empty(); ++k) {
            const std::size_t at = rng() % text.size();
            // The four edits: replace a character with one from pieces, erase up to 20 characters,
            // insert a character, or cut the text at that point.
            switch (rng() % 4) {
            case 0:
                text[at] = pieces[rng() % pieces.size()];
                break;
            case 1:
                text.erase(at, 1 + rng() % 20);
                break;
            case 2:
                text.insert(at, 1, pieces[rng() % pieces.size()]);
                break;
            default:
                text.resize(at); // cut short
                break;
            }
        }
        const std::string path = f.dir.Write("d.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
        // A new run path each round, so an earlier success cannot make a later import fail for an
        // existing file.
        const std::string runPath = f.dir.Path() + "/d" + std::to_string(round) + ".zoz";
        CQirGestioneTestZOZ run;
        LONG error = -1;
        // Every run an import writes must open. Every refusal must give a code from 18 to 25 and
        // write no file.
        if (run.ImportTextFile(path, runPath, f.units, &error)) {
            ++imported;
            CQirGestioneTestZOZ again;
            EXPECT_TRUE(f.Open(again, runPath, &error)) << "round " << round << " code " << error;
        } else {
            EXPECT_GE(error, 18) << "round " << round;
            EXPECT_LE(error, 25) << "round " << round;
            EXPECT_FALSE(platform::PathIsFile(runPath)) << "round " << round;
        }
    }
    // At least one damaged text still imports, so the opening branch above is exercised.
    EXPECT_GT(imported, 0);
}
