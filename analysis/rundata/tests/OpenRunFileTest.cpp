/*
 * Drives the run-file opener of CQirGestioneTestZOZ through files built from RunFilePlan layouts.
 * It checks the values loaded for each version, the error code each refused file gives, and
 * checksum failures caused by single flipped bytes. It also covers the run.bak backup, header-only
 * and pre-read openings, the order of later processing steps and how often math definition files
 * are read. Each test writes its files through a RunFolder, opens them with RunFolder::Open or
 * OpenRunFile, and reads results back through the run's getters and rundatatest::RawOf. The last
 * two tests cover the error-text table and the formatting of lap times and the test name.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::RunFilePlan;
using testsupport::SmallRun;

namespace {

// Widens the plan's 16-bit samples to WORD so they compare element by element with the raw samples
// read back from a run.
std::vector<WORD> Words(const std::vector<std::uint16_t>& v) {
    return std::vector<WORD>(v.begin(), v.end());
}

} // namespace

// Every version opens with the values its layout gives.
TEST(OpenRunFile, EveryVersionOpensWithTheLayoutsValues) {
    for (int version : {100, 200, 320, 400, 450, 451, 500, 550, 600}) {
        SCOPED_TRACE(version);
        RunFolder f;
        RunFilePlan plan = SmallRun(version);
        std::string path = f.Write(plan);
        CQirGestioneTestZOZ run;
        // Starts at -1 so a successful open is seen to write 0 rather than leave the value
        // untouched.
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, path, &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(run.GetLoaded(), 1);
        // Versions up to 320 report 451 after loading, so 200 becomes 451, while 400 or 550 keep
        // their own number.
        EXPECT_EQ(run.GetRunData().header.version, version <= 320 ? 451 : version);
        ASSERT_EQ(run.GetRunData().header.measureCount, 2);
        ASSERT_EQ(run.GetRunData().header.lapCount, 3);
        EXPECT_EQ(ZozText(run.GetRunData().measures[0].name), "RPM");
        EXPECT_EQ(ZozText(run.GetRunData().measures[1].unit), "km/h");
        EXPECT_EQ(run.GetRunData().measures[0].sampleCount, 300u);
        EXPECT_EQ(run.GetRunData().measures[1].sampleCount, 150u);
        EXPECT_EQ(run.GetTestName(), "Test A");
        EXPECT_EQ(ZozText(run.GetRunData().testInfo.track), "Track A");
        EXPECT_EQ(ZozText(run.GetRunData().header.fileName), "run.zoz");
        // Laps: starts rebuilt, lap time 0 replaced by the duration, run ids from 1.
        const DWORD starts[3] = {0, 1000, 1980};
        // Lap 1 runs 0 to 1000, lap 2 takes 980 and ends at 1980, and lap 3's 1020 brings the
        // total to 3000, which totalTime must match below.
        const DWORD times[3] = {1000, 980, 1020};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(run.GetRunData().laps[i].start, starts[i]);
            EXPECT_EQ(run.GetRunData().laps[i].lapTime, times[i]);
            EXPECT_EQ(run.GetRunData().laps[i].number, i + 1);
            EXPECT_EQ(run.GetRunData().laps[i].runId, 1);
        }
        // The second lap's first split mark is expected at 400.
        EXPECT_EQ(run.GetRunData().laps[1].splitMarks[0], 400u);
        ASSERT_EQ(run.GetRunData().runs.size(), 1u);
        EXPECT_EQ(run.GetRunData().runs[0].runId, 1);
        EXPECT_EQ(run.GetRunData().runHeader.runCount, 1);
        // Best lap: the shortest marker lap, lap 2 of run 1.
        EXPECT_EQ(run.GetRunData().header.bestLapNumber, 2);
        EXPECT_EQ(run.GetRunData().header.bestLapDuration, 980u);
        EXPECT_EQ(run.GetRunData().header.speedReference, 1);
        EXPECT_EQ(run.GetRunData().header.totalTime, 3000u);
        // Versions up to 320 hold values, encoded back into the same raw samples.
        EXPECT_EQ(rundatatest::RawOf(run, 0), Words(plan.measures[0].samples));
        EXPECT_EQ(rundatatest::RawOf(run, 1), Words(plan.measures[1].samples));
        // Run names, air temperature, the ccs list and lap extensions are only checked from
        // version 600.
        if (version >= 600) {
            EXPECT_EQ(ZozText(run.GetRunData().runs[0].name), "Run 1");
            EXPECT_FLOAT_EQ(run.GetRunData().runs[0].tempAir, 21.5f);
            EXPECT_EQ(run.GetRunData().ccs.size(), 1u);
            EXPECT_EQ(run.GetRunData().lapExts[2].histogramShown, 1u);
        }
        if (version >= 450) {
            EXPECT_EQ(run.GetRunFlag(), 1);
        }
        if (version == 550) {
            // Only the version-550 layout is expected to leave 300 bytes of trailing data.
            EXPECT_EQ(run.GetTrailingDataLength(), 300);
        }
        // Because the file selects no lap, opening selects the best lap (index 1), marks the run
        // changed, and points the first displayed-lap slot at that lap.
        EXPECT_EQ(run.GetChanged(), 1) << "no lap was selected: the best lap is selected";
        EXPECT_EQ(run.GetRunData().laps[1].selected, 1u);
        EXPECT_EQ(run.GetDisplayedLaps()[0].used, 1);
        EXPECT_EQ(run.GetDisplayedLaps()[0].lapIndex, 1);
    }
}

// Each case alters one part of a valid version-450 plan and expects the open to fail with its own
// code and leave the run unloaded. The checks after the loop cover failures that a plan change
// does not produce.
TEST(OpenRunFile, ValidationFailuresGiveTheirOwnCodes) {
    struct Case {
        const char* what;
        LONG code;
        std::function<void(RunFilePlan&)> change;
        std::string name = "run.zoz";
    };
    std::vector<Case> cases = {
        {"version 999", 2, [](RunFilePlan& s) { s.version = 999; }},
        {"version 0", 2, [](RunFilePlan& s) { s.version = 0; }},
        {"stored length off by one", 5,
         [](RunFilePlan& s) { s.storedLength = 510 + 2 * 668 + 3 * 134 + 900 + 1; }},
        {"no laps", 8, [](RunFilePlan& s) { s.laps.clear(); }},
        {"no sample data", 8, [](RunFilePlan& s) { s.sampleDataLength = 0; }},
        {"no converted length", 8, [](RunFilePlan& s) { s.convertedLength = 0; }},
        {"no measures", 9,
         [](RunFilePlan& s) {
             s.measures.clear();
             // This case clears the measures and sets storedLength to -1 together, and expects
             // code 9. The version-600 case at the end shows that a file without measures but with
             // runs still opens.
             s.storedLength = -1;
         }},
        {"name of 40 characters", 7, [](RunFilePlan&) {}, std::string(36, 'n') + ".zoz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f;
        RunFilePlan plan = SmallRun(450);
        c.change(plan);
        CQirGestioneTestZOZ run;
        LONG error = 0;
        EXPECT_FALSE(f.Open(run, f.Write(plan, c.name), &error));
        EXPECT_EQ(error, c.code);
        EXPECT_EQ(run.GetLoaded(), 0);
    }

    RunFolder f;
    CQirGestioneTestZOZ run;
    LONG error = 0;
    // Passing nullptr as the last argument, where other calls pass f.units, gives code 18 for an
    // otherwise valid file.
    EXPECT_FALSE(run.OpenRunFile(f.Write(SmallRun(600)), TRUE, FALSE, FALSE, &error, nullptr));
    EXPECT_EQ(error, 18);
    // A missing file and a four-byte file both give code 1.
    EXPECT_FALSE(f.Open(run, f.dir.File("missing.zoz"), &error));
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(
        f.Open(run, f.Write("short.zoz", std::vector<std::uint8_t>{0x52, 0x44, 0xC3, 0x01}), &error));
    EXPECT_EQ(error, 1);

    // A name of 39 characters opens.
    EXPECT_TRUE(f.Open(run, f.Write(SmallRun(600), std::string(35, 'n') + ".zoz"), &error));

    // A wrong signature.
    std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(SmallRun(451));
    // Overwriting the first byte of a valid 451 file gives code 4.
    bytes[0] = 'X';
    EXPECT_FALSE(f.Open(run, f.Write("sig.zoz", bytes), &error));
    EXPECT_EQ(error, 4);

    // Read-only, otherwise valid.
    std::string readOnly = f.Write(SmallRun(600), "ro.zoz");
    // Removing every write permission from an otherwise valid file gives code 6, so opening needs
    // the file to be writable.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_FALSE(f.Open(run, readOnly, &error));
    EXPECT_EQ(error, 6);

    // Version 600 without runs; with runs and no measures it reaches the reader.
    RunFilePlan noRuns = SmallRun(600);
    noRuns.runs.clear();
    EXPECT_FALSE(f.Open(run, f.Write(noRuns, "noruns.zoz"), &error));
    // A version-600 plan with no runs is refused with code 10.
    EXPECT_EQ(error, 10);
    RunFilePlan noMeasures = SmallRun(600);
    noMeasures.measures.clear();
    // Opened with the last flag FALSE, as in the header-only test, a version-600 file without
    // measures succeeds with code 0.
    EXPECT_TRUE(f.Open(run, f.Write(noMeasures, "nomeasures.zoz"), &error, FALSE));
    EXPECT_EQ(error, 0);
}

// Flips one byte in several blocks of a valid version-600 file. Damage inside a block body must
// give checksum code 3, while damage to a lap block's reserved header bytes or its tag letters
// still opens with code 0. The first case hits the signature byte inside the RD body and still
// expects 3 rather than 4, so the checksum is checked first.
TEST(OpenRunFile, DamagedBlocksAreChecksumErrorsBeforeTheSignature) {
    RunFolder f;
    RunFilePlan plan = SmallRun(600);
    const std::vector<std::uint8_t> good = testsupport::BuildRunFile(plan);
    struct Damage {
        const char* what;
        std::size_t at;
        LONG code;
    } damages[] = {
        {"RD body, signature byte", 32, 3},
        {"PP body", 1056 + 32 + 10, 3},
        {"II body", 2112 + 32 + 5, 3},
        {"third lap's second part", testsupport::Zoz600LapBlockOffset(plan, 2) + 32 + 134 + 50, 3},
        {"a measure block", 2272 + 32 + 100, 3},
        {"the run block", testsupport::Zoz600LapBlockOffset(plan, 3) + 32 + 64, 3},
        {"reserved bytes of the third lap's block header", testsupport::Zoz600LapBlockOffset(plan, 2) + 12,
         0},
        {"tag letters of a lap block", testsupport::Zoz600LapBlockOffset(plan, 0), 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<std::uint8_t> bytes = good;
        // XOR with 0x41 always changes the byte, whatever value it held.
        bytes[d.at] ^= 0x41;
        CQirGestioneTestZOZ run;
        LONG error = -1;
        // Success is expected exactly when the expected code is 0.
        EXPECT_EQ(f.Open(run, f.Write("d.zoz", bytes), &error), d.code == 0);
        EXPECT_EQ(error, d.code);
    }
}

// Each case changes a built file so that a size or count does not match the data it holds, and the
// open must fail with code 1.
TEST(OpenRunFile, DataThatTheFileDoesNotHoldIsRefused) {
    RunFolder f;
    struct Case {
        const char* what;
        int version;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    std::vector<Case> cases = {
        {"truncated samples", 600, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 10); }},
        {"sample count beyond the data", 451,
         [](std::vector<std::uint8_t>& b) { b[510 + 72 + 2] = 0x40; }}, // measure 0 count 0x400000+
        {"huge lap count", 451, [](std::vector<std::uint8_t>& b) { b[99] = 0x7F; }},
        {"logger measures above measures", 451, [](std::vector<std::uint8_t>& b) { b[100] = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(SmallRun(c.version));
        c.change(bytes);
        // For versions below 600, the 32-bit little-endian value at offset 84 is rewritten to the
        // changed file's real size. This lets the stored-length check (code 5) pass, so the
        // failure comes from the reader.
        if (c.version < 600) { // keep the stored length right, so the reader is reached
            platform::le::PutU32(bytes.data(), 84, static_cast<std::uint32_t>(bytes.size()));
        }
        CQirGestioneTestZOZ run;
        LONG error = 0;
        EXPECT_FALSE(f.Open(run, f.Write("x.zoz", bytes), &error));
        EXPECT_EQ(error, 1);
    }
}

// run.bak is written even when the open fails on a bad version, and a later successful open of a
// changed file keeps the first backup's bytes.
TEST(OpenRunFile, BackupIsMadeBeforeAnyCheckAndNeverReplaced) {
    RunFolder f;
    RunFilePlan bad = SmallRun(600);
    bad.version = 999;
    std::string path = f.Write(bad);
    const std::string first = testsupport::TempDir::Read(path);
    CQirGestioneTestZOZ run;
    LONG error = 0;
    EXPECT_FALSE(f.Open(run, path, &error));
    EXPECT_EQ(testsupport::TempDir::Read(f.dir.File("run.bak")), first);

    // Rewrites the same path with a valid plan, so its content now differs from the backup.
    f.Write(SmallRun(600));
    EXPECT_TRUE(f.Open(run, path, &error));
    EXPECT_EQ(testsupport::TempDir::Read(f.dir.File("run.bak")), first) << "the first backup stays";
}

// With the last flag FALSE, the headers are read and the test name is available. The run is not
// marked loaded, holds no laps or raw samples, and records no later opening steps.
TEST(OpenRunFile, HeadersOnlyWithoutProcessing) {
    RunFolder f;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, f.Write(SmallRun(600)), &error, FALSE));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(run.GetLoaded(), 0);
    EXPECT_TRUE(run.GetRunData().laps.empty());
    EXPECT_TRUE(run.GetRunData().rawSamples.empty());
    EXPECT_EQ(run.GetTestName(), "Test A");
    EXPECT_TRUE(run.GetOpeningSteps().empty());
}

TEST(OpenRunFile, PreReadThenReadGivesTheSameRun) {
    RunFolder f;
    RunFilePlan plan = SmallRun(600);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    // OpenRunFile is called with the third flag TRUE; the run must still hold measure 1's original
    // raw samples and one run.
    ASSERT_TRUE(run.OpenRunFile(f.Write(plan), TRUE, TRUE, FALSE, &error, f.units));
    EXPECT_EQ(rundatatest::RawOf(run, 1), Words(plan.measures[1].samples));
    EXPECT_EQ(run.GetRunData().runs.size(), 1u);
}

namespace {

// A version-600 run of two logger measures and one math channel.
RunFilePlan SmallRunWithMathChannel() {
    RunFilePlan plan = SmallRun(600);
    testsupport::RunFileMeasure math;
    math.name = "Math";
    math.sensorType = 0;
    math.frequencyCode = 5;
    math.sampleCount = 300;
    // mathStoredFlag marks this third measure as a math channel, and loggerMeasures 2 leaves
    // measures 0 and 1 as logger measures.
    math.mathStoredFlag = 1;
    plan.measures.push_back(math);
    plan.loggerMeasures = 2;
    return plan;
}

} // namespace

// Each logger measure is processed first, then math definitions are prepared, then the math
// measure is processed, and the position trace loads last.
TEST(OpenRunFile, LaterStepsRunInOrder) {
    RunFolder f;
    RunFilePlan plan = SmallRunWithMathChannel();
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, f.Write(plan), &error));
    const std::vector<std::string> expected = {"ProcessMeasure 0", "ProcessMeasure 1",
                                               "PrepareMathDefinitions", "ProcessMeasure 2",
                                               "LoadPositionTrace"};
    EXPECT_EQ(run.GetOpeningSteps(), expected);
    // The steps did their work: samples converted, definition files made.
    EXPECT_EQ(run.GetConvertedValues(0)[7], static_cast<float>(plan.measures[0].samples[7]));
    // Preparing math definitions writes Qir_KXMATH_2.QMC into the program folder.
    EXPECT_TRUE(platform::PathIsFile(CQirGestioneMath::GetMathChannelPath("Qir_KXMATH_2.QMC")));
    EXPECT_EQ(run.GetRunData().header.mathChannelCount, 1);
    // Sensor type 0 on the math measure is expected to load as kind 4.
    EXPECT_EQ(run.GetRunData().measures[2].kind, 4) << "a measure without sensor type";
    ASSERT_NE(run.GetConvertedValues(2), nullptr);
    // Converted values lie one after another: measure 2's values start 450 floats after measure
    // 0's, which is 300 samples of measure 0 plus 150 of measure 1.
    EXPECT_EQ(run.GetConvertedValues(2) - run.GetConvertedValues(0), 450);
}

// Once the math files are older than this process, further openings must not reread the definition
// file. Saving definitions through CQirGestioneMath must cause exactly one more read.
TEST(OpenRunFile, LaterOpeningsReadUnchangedMathFilesOnce) {
    RunFolder f;
    RunFilePlan plan = SmallRunWithMathChannel();
    const std::string path = f.Write(plan);
    auto open = [&] {
        CQirGestioneTestZOZ run;
        LONG error = -1;
        EXPECT_TRUE(f.Open(run, path, &error));
        EXPECT_EQ(run.GetOpeningSteps()[2], "PrepareMathDefinitions");
    };
    open(); // makes the files when this process has not yet
    // Files written long before this start, as on an installed system.
    for (const char* name : {"Qir_KXMATH_2.QMC", "Qir_KXMATH_DEF.QMC"}) {
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        // Access and modification times are both set to one hour before now.
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, CQirGestioneMath::GetMathChannelPath(name).c_str(), times, 0), 0);
    }
    open();
    // The count after the first opening with old files is the baseline; two more openings must not
    // add to it.
    const unsigned long reads = CQirGestioneMath::GetDefinitionFileReads();
    open();
    open();
    EXPECT_EQ(CQirGestioneMath::GetDefinitionFileReads(), reads);

    // Saved through the program, the user's file is read by the next opening.
    CQirGestioneMath editor;
    // EnsureDefinitionFiles, LoadDefinitions and then SaveDefinitions write the user's file, which
    // the next opening must read once.
    editor.EnsureDefinitionFiles();
    editor.LoadDefinitions();
    ASSERT_TRUE(editor.SaveDefinitions());
    open();
    EXPECT_EQ(CQirGestioneMath::GetDefinitionFileReads(), reads + 1);
}

// GetErrorText fills the key, the text and the table name through out-parameters, and the table is
// MSG_TABLE for every row, including the generic fallback.
TEST(ErrorTexts, EveryCodeHasItsKeyAndText) {
    struct Row {
        LONG code;
        const char* key;
        const char* text;
    } rows[] = {
        {0, "MSG_ALL_OK", "All OK."},
        {1, "MSGAPP_ERROR_OPENING_FILE", "Error opening file."},
        {3, "MSG_CHECKSUM_ERROR", "Checksum error while reading the zoz file. Impossible to open it."},
        {7, "MSGAPP_NAMETOOLONG",
         "File name exceeds maximum length (40 characters). Please rename such a file to open it."},
        {11, "MSGAPP_ERRORWRITING", "Error writing file."},
        {18, "MSG_BAD_PARAM", "Error opening file: missing param."},
        {25, "MSG_IMPORT_FREQ_NC", "Uncompatible sampling frequency."},
        // Codes without an entry get the generic text, not another error's.
        {26, "MSG_GENERIC_ERROR", "Generic error in ZOZ operation."},
        {-1, "MSG_GENERIC_ERROR", "Generic error in ZOZ operation."},
        {1000, "MSG_GENERIC_ERROR", "Generic error in ZOZ operation."},
        // Codes above 1000 come from the older-logger import.
        {1001, "MSGAPP_FILENOCHAN", "The file has no channels stored."},
        {1003, "MSG_ERR_OPENING", "Error opening the file."},
        {1005, "MSG_ENDTABLE", "Generic error in ZUV3 files management."},
    };
    for (const Row& r : rows) {
        std::string key, text, table;
        CQirGestioneTestZOZ::GetErrorText(r.code, key, text, table);
        EXPECT_EQ(key, r.key) << r.code;
        EXPECT_EQ(text, r.text) << r.code;
        EXPECT_EQ(table, "MSG_TABLE") << r.code;
    }
}

// FormatLapTime renders milliseconds: 3723004 is 1 h 2 min 3 s 4 ms and prints as 01.02.03.004.
// Below an hour the hour field is dropped, so 59999 prints as 00.59.999. An index past the last
// lap gives an empty string.
TEST(RunTexts, LapTimeAndTestName) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).laps.resize(4);
    trelvo::RunDataTestAccess::Edit(run).laps[0].lapTime = 3723004;
    trelvo::RunDataTestAccess::Edit(run).laps[1].lapTime = 59999;
    trelvo::RunDataTestAccess::Edit(run).laps[2].lapTime = 3600000;
    trelvo::RunDataTestAccess::Edit(run).laps[3].lapTime = 0;
    EXPECT_EQ(run.FormatLapTime(0), "01.02.03.004");
    EXPECT_EQ(run.FormatLapTime(1), "00.59.999");
    EXPECT_EQ(run.FormatLapTime(2), "01.00.00.000");
    EXPECT_EQ(run.FormatLapTime(3), "00.00.000");
    EXPECT_EQ(run.FormatLapTime(4), "");

    // A test name that fills all 40 characters with no terminator is read as its first 39
    // characters.
    trelvo::RunDataTestAccess::Edit(run).testInfo.testName.fill('t'); // 40 characters without terminator
    EXPECT_EQ(run.GetTestName(), std::string(39, 't'));
    SetZozText(trelvo::RunDataTestAccess::Edit(run).testInfo.testName, "Short");
    EXPECT_EQ(run.GetTestName(), "Short");
}
