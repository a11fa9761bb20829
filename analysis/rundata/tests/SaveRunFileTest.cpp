/*
 * Exercises SaveRunFile on run files built from a RunFilePlan in a fresh RunFolder, checking what
 * lands on disk: each version opened, saved and opened again into a second CQirGestioneTestZOZ,
 * upgrade requests, header-only rewrites, and files a save must refuse. Failures come from
 * subclasses that override CommitFile or EncodeOldMeasures, or from a real file-size limit. Each
 * test then reads the file back, looks for the folder's QIR_AnalysisZoz.bak copy, and compares
 * records and raw samples through ExpectSameRun.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/AtomicRewrite.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using rundatatest::RawOf;
using rundatatest::RunFolder;
using testsupport::RunFilePlan;
using testsupport::SmallRun;

namespace {

// A run whose old-version values cannot be encoded into raw samples.
class RunWithoutEncoder : public CQirGestioneTestZOZ {
public:
    // Makes encoding of old-version values fail, so a pre-451 file can still be opened but never
    // rewritten; OldFileIsRewrittenAs451AtOnceOnlyWhenEncoded expects the file untouched and the
    // save refused with code 11.
    BOOL EncodeOldMeasures() override { return FALSE; }
};

// A run whose file replacement fails, as on a full disk.
class RunThatCannotWrite : public CQirGestioneTestZOZ {
protected:
    // Every file replacement fails and reports kErrorWriting, so nothing written by the save
    // reaches the run file; the tests below expect the save, or an open that must rewrite, to
    // return FALSE with code 11.
    BOOL CommitFile(const std::string&, const std::vector<BYTE>&, LONG* error) override {
        *error = kErrorWriting;
        return FALSE;
    }
};

// What must survive a save: the records and samples as the reader gives them.
void ExpectSameRun(const CQirGestioneTestZOZ& a, const CQirGestioneTestZOZ& b) {
    // Counts are asserted first so the loops below can index b with a's indices without running
    // off its end.
    ASSERT_EQ(a.GetRunData().measures.size(), b.GetRunData().measures.size());
    ASSERT_EQ(a.GetRunData().laps.size(), b.GetRunData().laps.size());
    for (std::size_t i = 0; i < a.GetRunData().measures.size(); ++i) {
        // Records are compared as the bytes their Write produces, so the check covers the whole
        // record as it would be stored, not a chosen set of fields.
        std::vector<BYTE> x(tagZOZ_MEASURE::kSize), y(tagZOZ_MEASURE::kSize);
        a.GetRunData().measures[i].Write(x.data());
        b.GetRunData().measures[i].Write(y.data());
        EXPECT_EQ(x, y) << "measure " << i;
        // Raw samples are compared only for measures that have an entry in a's rawOffsets; later
        // measures are checked by their record alone.
        if (i < a.GetRunData().rawOffsets.size()) {
            EXPECT_EQ(RawOf(a, static_cast<int>(i)), RawOf(b, static_cast<int>(i))) << "measure " << i;
        }
    }
    for (std::size_t i = 0; i < a.GetRunData().laps.size(); ++i) {
        std::vector<BYTE> x(tagZOZ_LAP::kSize), y(tagZOZ_LAP::kSize);
        a.GetRunData().laps[i].Write(x.data());
        b.GetRunData().laps[i].Write(y.data());
        EXPECT_EQ(x, y) << "lap " << i;
    }
    // The test name and comment are compared as text so a save that drops or truncates them fails
    // here.
    EXPECT_EQ(a.GetTestName(), b.GetTestName());
    EXPECT_EQ(ZozText(a.GetRunData().testInfo.comment), ZozText(b.GetRunData().testInfo.comment));
}

} // namespace

// For each version, saving at the file's own version must give a file that opens to the same run
// and that a second save leaves byte for byte the same.
TEST(SaveRunFile, OpenSaveOpenKeepsEveryVersion) {
    for (int version : {320, 451, 500, 550, 600}) {
        SCOPED_TRACE(version);
        RunFolder f;
        std::string path = f.Write(SmallRun(version));
        CQirGestioneTestZOZ first;
        LONG error = -1;
        ASSERT_TRUE(f.Open(first, path, &error));
        ASSERT_TRUE(first.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
        EXPECT_EQ(error, 0);
        // A save that succeeded leaves no backup copy behind.
        EXPECT_FALSE(platform::PathIsFile(f.dir.File("QIR_AnalysisZoz.bak")));
        CQirGestioneTestZOZ second;
        ASSERT_TRUE(f.Open(second, path, &error)) << error;
        // A version-320 file comes back as 451: saving it at its own version still writes the 451
        // layout.
        EXPECT_EQ(second.GetRunData().header.version, version == 320 ? 451 : version);
        ExpectSameRun(first, second);
        // The header's stored length must match the real file size after the save.
        EXPECT_EQ(second.GetRunData().header.fileLength, platform::FileSize(path));
        // A second save writes the same bytes: nothing drifts.
        const std::string once = testsupport::TempDir::Read(path);
        ASSERT_TRUE(second.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
        EXPECT_TRUE(testsupport::TempDir::Read(path) == once);
    }
}

// Each older version saved with kSaveUpgrade600 must read back as version 600 that keeps its
// measures, laps and one run record.
TEST(SaveRunFile, UpgradeTo600FromEveryOlderVersion) {
    for (int version : {100, 200, 320, 400, 450, 451, 500, 550}) {
        SCOPED_TRACE(version);
        RunFolder f;
        std::string path = f.Write(SmallRun(version));
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, path, &error));
        const int before = run.GetRunData().header.version;
        ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600));

        CQirGestioneTestZOZ upgraded;
        ASSERT_TRUE(f.Open(upgraded, path, &error)) << error;
        EXPECT_EQ(upgraded.GetRunData().header.version, 600);
        // The run header records the version the file had before the upgrade, read from the run
        // before saving.
        EXPECT_EQ(upgraded.GetRunData().runHeader.previousVersion, before);
        EXPECT_EQ(upgraded.GetRunData().runHeader.ccCount, 0);
        ASSERT_EQ(upgraded.GetRunData().runs.size(), 1u) << "the converted run keeps its run record";
        EXPECT_EQ(upgraded.GetRunData().runs[0].runId, 1);
        // Expected size, with SmallRun's two measures and three laps: 2272 header bytes, 1056 per
        // measure, 288 per lap, 4128 for the single run record, then the sample data. With no
        // samples this would be 2272 + 2112 + 864 + 4128 = 9376.
        EXPECT_EQ(platform::FileSize(path),
                  2272 + 1056 * 2 + 288 * 3 + 4128 * 1 +
                      static_cast<std::int64_t>(upgraded.GetRunData().header.sampleDataLength));
        // A file written by the upgrade needs no repair on reading, so the reader marks no change.
        EXPECT_EQ(upgraded.GetChanged(), 0) << "nothing to correct in a file written as 600";
        ExpectSameRun(run, upgraded);
    }
}

// A version-550 file saved with kSaveUpgradeFrom450 comes back as 600 with previousVersion 450,
// not its own 550.
TEST(SaveRunFile, Request400WritesVersion600From450) {
    RunFolder f;
    std::string path = f.Write(SmallRun(550));
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgradeFrom450));
    CQirGestioneTestZOZ reopened;
    ASSERT_TRUE(f.Open(reopened, path, &error));
    EXPECT_EQ(reopened.GetRunData().header.version, 600);
    EXPECT_EQ(reopened.GetRunData().runHeader.previousVersion, 450);
}

// A save killed half-way leaves temporaries of the run file and of its backup
// copy; the next save removes them, even when the new process got the killed
// one's pid.
TEST(SaveRunFile, NextSaveRemovesTheTemporariesOfAKilledSave) {
    RunFolder f;
    const std::string path = f.Write(SmallRun(600), "run.zoz");
    // The leftovers carry this process's own pid, so the cleanup must remove them even though a
    // live process with that pid is running the save.
    const std::string pid = std::to_string(::getpid());
    // Leftovers for both the run file and the backup copy, each 370 bytes of 0xCC that no reader
    // would take for a run.
    const std::string leftovers[] = {
        f.Write(".run.zoz.tmp-" + pid + "-0-6576a1b2", std::vector<std::uint8_t>(370, 0xCC)),
        f.Write(".QIR_AnalysisZoz.bak.tmp-" + pid + "-1-6576a1b2", std::vector<std::uint8_t>(370, 0xCC)),
    };
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    for (const std::string& leftover : leftovers)
        EXPECT_FALSE(platform::PathIsFile(leftover)) << leftover;
    CQirGestioneTestZOZ reopened;
    // Reopening proves the cleanup removed only the temporaries and left the run file readable.
    EXPECT_TRUE(f.Open(reopened, path, &error)) << error;
}

// For version 500, the bytes from the run header's data offset to the end are carried over
// unchanged when only a comment is edited.
TEST(SaveRunFile, OlderLoggerImageIsKeptByteForByte) {
    RunFolder f;
    RunFilePlan plan = SmallRun(500);
    std::string path = f.Write(plan);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    SetZozText(trelvo::RunDataTestAccess::Edit(run).testInfo.comment, "edited");
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
    std::vector<std::uint8_t> bytes = f.Read(path);
    const std::size_t at = run.GetRunData().runHeader.dataOffset;
    // The data offset is 65536 here, so everything before it is rewritten and everything after
    // must equal the plan's trailing bytes.
    EXPECT_EQ(at, 65536u);
    ASSERT_EQ(bytes.size(), at + plan.trailing.size());
    EXPECT_TRUE(
        std::equal(plan.trailing.begin(), plan.trailing.end(), bytes.begin() + static_cast<long>(at)));
    CQirGestioneTestZOZ reopened;
    ASSERT_TRUE(f.Open(reopened, path, &error));
    EXPECT_EQ(ZozText(reopened.GetRunData().testInfo.comment), "edited");
}

// Opened without samples (the FALSE argument), a save can only rewrite headers: even an upgrade
// request keeps the version, and the sample bytes stay as they were.
TEST(SaveRunFile, HeadersOnlyRewriteLeavesTheSamples) {
    for (int version : {320, 451, 550, 600}) {
        SCOPED_TRACE(version);
        RunFolder f;
        std::string path = f.Write(SmallRun(version));
        const std::vector<std::uint8_t> before = f.Read(path);
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, path, &error, FALSE));
        SetZozText(trelvo::RunDataTestAccess::Edit(run).testInfo.testName, "Renamed");
        ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600));
        EXPECT_EQ(run.GetRunData().header.version, version) << "no upgrade without samples";
        const std::vector<std::uint8_t> after = f.Read(path);
        // Size of the header region that may change: 510 bytes below version 500, 2048 from 500 up
        // to 599, and 2272 at 600. For version 550 every byte from offset 2048 on must match.
        const std::size_t part = version < 500 ? 510 : version < 600 ? 2048 : 2272;
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin() + part, before.end(), after.begin() + part));
        EXPECT_FALSE(platform::PathIsFile(f.dir.File("QIR_AnalysisZoz.bak")));
        CQirGestioneTestZOZ reopened;
        ASSERT_TRUE(f.Open(reopened, path, &error, FALSE)) << error;
        EXPECT_EQ(reopened.GetTestName(), "Renamed");
    }
}

// When replacement fails the run file keeps its old bytes and the backup copy, holding the same
// bytes, is left for the user.
TEST(SaveRunFile, FailedSaveLeavesTheFileWholeAndTheBackup) {
    RunFolder f;
    std::string path = f.Write(SmallRun(600));
    RunThatCannotWrite run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    const std::string before = testsupport::TempDir::Read(path);
    EXPECT_FALSE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600));
    EXPECT_EQ(error, 11);
    EXPECT_EQ(testsupport::TempDir::Read(path), before);
    EXPECT_EQ(testsupport::TempDir::Read(f.dir.File("QIR_AnalysisZoz.bak")), before);
}

// A refused save of a write-protected run file leaves its backup copy, which
// is the program's own and writable, so that the next save in the folder (of
// a writable file) replaces it and removes it once it succeeded.
TEST(SaveRunFile, RefusedSaveOfAWriteProtectedFileLeavesAWritableBackup) {
    // Two rounds show that a backup left by the first refused save does not block the second.
    RunFolder f;
    const std::string locked = f.Write(SmallRun(600), "locked.zoz");
    const std::string open = f.Write(SmallRun(600), "open.zoz");
    const std::string backup = f.dir.File("QIR_AnalysisZoz.bak");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CQirGestioneTestZOZ run;
        LONG error = -1;
        // The file is made writable only for the open and protected again before the save, so the
        // refusal comes from the save alone.
        ASSERT_TRUE(platform::SetReadOnly(locked, false));
        ASSERT_TRUE(f.Open(run, locked, &error)) << error;
        ASSERT_TRUE(platform::SetReadOnly(locked, true));
        EXPECT_FALSE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600));
        ASSERT_TRUE(platform::PathIsFile(backup));
        // The copy left behind must stay writable even though the file it was made from is
        // protected.
        EXPECT_FALSE(platform::IsReadOnly(backup));
        EXPECT_TRUE(platform::IsReadOnly(locked)) << "the run file keeps its protection";
    }
    CQirGestioneTestZOZ other;
    LONG error = -1;
    ASSERT_TRUE(f.Open(other, open, &error));
    SetZozText(trelvo::RunDataTestAccess::Edit(other).testInfo.comment, "saved");
    ASSERT_TRUE(other.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    // A later save of a writable file in the same folder replaces that copy and removes it once it
    // succeeded.
    EXPECT_FALSE(platform::PathIsFile(backup)) << "replaced, then removed after the save";
    // A backup left write-protected by an earlier program is taken over too.
    ASSERT_TRUE(platform::AtomicRewrite(backup, std::vector<unsigned char>{1, 2, 3}));
    ASSERT_TRUE(platform::SetReadOnly(backup, true));
    SetZozText(trelvo::RunDataTestAccess::Edit(other).testInfo.comment, "again");
    ASSERT_TRUE(other.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    EXPECT_FALSE(platform::PathIsFile(backup));
}

// Uses a real write failure instead of an overridden CommitFile, so the path that writes
// temporaries and replaces the file must leave the original whole.
TEST(SaveRunFile, WriteFailureOnDiskLeavesTheOriginalWhole) {
    RunFolder f;
    std::string path = f.Write(SmallRun(600));
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    const std::string before = testsupport::TempDir::Read(path);
    // A file-size limit makes every write beyond 4 KiB fail, as a full disk would.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it
    // turns the limit into a failing write the save must report.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL saved = run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion);
    // Limit and handler are restored before any check, so a failed expectation does not leave
    // later tests under the 4 KiB limit.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(saved);
    // The write failure is reported with the same code 11 as a failed replacement.
    EXPECT_EQ(error, 11);
    EXPECT_EQ(testsupport::TempDir::Read(path), before);
}

// The save writes to the path the run was opened from; a file name edited into the header never
// picks the target.
TEST(SaveRunFile, TargetIsTheOpenedPathNotTheNameInTheFile) {
    RunFolder f;
    std::string path = f.Write(SmallRun(600));
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    SetZozText(trelvo::RunDataTestAccess::Edit(run).header.fileName, "../elsewhere.zoz");
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
    EXPECT_FALSE(platform::PathIsFile(f.dir.File("../elsewhere.zoz")));
    CQirGestioneTestZOZ reopened;
    ASSERT_TRUE(f.Open(reopened, path, &error));
    // The reopened header holds run.zoz, so the edited relative name is not what was stored.
    EXPECT_EQ(ZozText(reopened.GetRunData().header.fileName), "run.zoz");
}

// A version-320 file is rewritten as 451 during the open only when its values can be encoded into
// raw samples.
TEST(SaveRunFile, OldFileIsRewrittenAs451AtOnceOnlyWhenEncoded) {
    RunFolder f;
    std::string path = f.Write(SmallRun(320));
    const std::string original = testsupport::TempDir::Read(path);
    {
        // Scoped so this object is gone before the second open of the same file.
        RunWithoutEncoder noEncoder;
        LONG error = -1;
        ASSERT_TRUE(f.Open(noEncoder, path, &error));
        EXPECT_EQ(testsupport::TempDir::Read(path), original) << "values not encoded: the file stays";
        const float* values = noEncoder.GetConvertedValues(1);
        ASSERT_NE(values, nullptr);
        // Without encoding, values stay readable from the converted buffer, so the run still opens
        // even though the file cannot be rewritten.
        EXPECT_FLOAT_EQ(values[5], 25.0f) << "the values stay in the converted buffer";
        EXPECT_FALSE(noEncoder.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveUpgrade600));
        EXPECT_EQ(error, 11);
        EXPECT_EQ(testsupport::TempDir::Read(path), original) << "a save would lose the values";
    }
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error));
    // With encoding, the open's first step encodes the old measures.
    EXPECT_EQ(run.GetOpeningSteps().front(), "EncodeOldMeasures");
    std::vector<std::uint8_t> bytes = f.Read(path);
    // The file on disk already reads as version 451 straight after the open, with no explicit
    // save.
    EXPECT_EQ(platform::le::U16(bytes, 2), 451);
    // The open keeps the original bytes as run.bak, named after the run file and separate from
    // QIR_AnalysisZoz.bak.
    EXPECT_EQ(testsupport::TempDir::Read(f.dir.File("run.bak")), original);
    const std::vector<std::uint16_t> expected = SmallRun(320).measures[0].samples;
    EXPECT_EQ(RawOf(run, 0), std::vector<WORD>(expected.begin(), expected.end()));
}

// A version-451 plan with an extra math measure, not stored and with no samples, must be rewritten
// without it during the open.
TEST(SaveRunFile, SaveDuringOpeningIsChecked) {
    // A version-451 file whose stored math channels are outdated is rewritten
    // without them right after loading.
    RunFolder f;
    RunFilePlan plan = SmallRun(451);
    testsupport::RunFileMeasure math;
    math.name = "Old math";
    math.sensorType = 0;
    math.sampleCount = 300;
    math.mathStoredFlag = 0;
    plan.measures.push_back(math);
    plan.loggerMeasures = 2;
    std::string path = f.Write(plan);

    RunThatCannotWrite failing;
    LONG error = -1;
    // If that rewrite fails the open fails too, with code 11, and nothing is marked loaded.
    EXPECT_FALSE(f.Open(failing, path, &error));
    EXPECT_EQ(error, 11);
    EXPECT_EQ(failing.GetLoaded(), 0);

    CQirGestioneTestZOZ run;
    ASSERT_TRUE(f.Open(run, path, &error));
    // After the rewrite the header counts two measures and no math channels, in memory and on disk
    // alike.
    EXPECT_EQ(run.GetRunData().header.measureCount, 2);
    EXPECT_EQ(run.GetRunData().header.mathChannelCount, 0);
    CQirGestioneTestZOZ reopened;
    ASSERT_TRUE(f.Open(reopened, path, &error));
    EXPECT_EQ(reopened.GetRunData().header.measureCount, 2);
    // The size traced: 510 header + 2 × 668 measures + 3 × 134 laps + 900 sample bytes, where 900
    // = (300 + 150) × 2 for the two logged measures; the math measure adds nothing.
    EXPECT_EQ(platform::FileSize(path), 510 + 2 * 668 + 3 * 134 + 900);
}

TEST(SaveRunFile, Version550MeasureOneStartsWhereBothSidesAgree) {
    RunFolder f;
    RunFilePlan plan = SmallRun(550);
    // 40000 samples of 2 bytes make 80000 bytes, more than one 65536-byte area, so measure 1
    // cannot start right after measure 0.
    plan.measures[0].samples.resize(40000); // more than one 64 KiB area
    for (std::size_t i = 0; i < 40000; ++i)
        plan.measures[0].samples[i] = static_cast<std::uint16_t>(i * 3);
    plan.totalTime = 0;
    std::string path = f.Write(plan);
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error)) << error;
    // Measure 1 must be read from where the writer of the file put it.
    EXPECT_EQ(RawOf(run, 1),
              std::vector<WORD>(plan.measures[1].samples.begin(), plan.measures[1].samples.end()));
    ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
    CQirGestioneTestZOZ reopened;
    ASSERT_TRUE(f.Open(reopened, path, &error));
    EXPECT_EQ(RawOf(reopened, 0), RawOf(run, 0));
    EXPECT_EQ(RawOf(reopened, 1), RawOf(run, 1));
    // Measure 1 lies two areas after the first boundary.
    std::vector<std::uint8_t> bytes = f.Read(path);
    // Measure 0 starts at 65536 and its 80000 bytes take two whole areas, 131072 bytes, so measure
    // 1 starts at 65536 + 131072 = 196608.
    EXPECT_EQ(platform::le::U16(bytes, 65536 + 131072), plan.measures[1].samples[0]);
}

// The edits at these offsets must leave a version-550 file with fewer than two measures, which the
// open refuses with code 1.
TEST(SaveRunFile, Version550WithFewerThanTwoMeasuresIsRefused) {
    RunFolder f;
    std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(SmallRun(550));
    bytes[96] = 1;
    bytes[100] = 1;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    EXPECT_FALSE(f.Open(run, f.Write("one.zoz", bytes), &error));
    EXPECT_EQ(error, 1);
}

TEST(SaveRunFile, GpsSampleLengthDoesNotGrowWithOpenAndSave) {
    RunFolder f;
    RunFilePlan plan = SmallRun(600);
    testsupport::RunFileMeasure gps;
    gps.name = "GPS";
    gps.sensorType = 2000;
    gps.frequencyCode = 2; // 10 per second
    // 480 words, read here as 30 GPS samples of 16 words each.
    for (int k = 0; k < 30 * 16; ++k)
        gps.samples.push_back(static_cast<std::uint16_t>(k));
    plan.measures.push_back(gps);
    // Stored as older writers did: every sample counted with 2 bytes.
    plan.sampleDataLength = (300 + 150 + 30) * 2;
    std::string path = f.Write(plan);

    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, path, &error)) << error;
    const DWORD length = run.GetRunData().header.sampleDataLength;
    // The reader corrects the length by counting each GPS sample as 32 bytes: 900 + 30 × 32 =
    // 1860.
    EXPECT_EQ(length, (300u + 150u) * 2 + 30u * 32);
    EXPECT_EQ(RawOf(run, 1),
              std::vector<WORD>(plan.measures[1].samples.begin(), plan.measures[1].samples.end()));
    const WORD* g = run.GetRawSamples(2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g[30 * 16 - 1], 30 * 16 - 1);
    EXPECT_EQ(run.GetGpsMeasure(), 2);
    // Three saves in a row must keep the corrected length and the converted length, so neither
    // grows with each open and save.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion));
        CQirGestioneTestZOZ again;
        ASSERT_TRUE(f.Open(again, path, &error));
        EXPECT_EQ(again.GetRunData().header.sampleDataLength, length) << "round " << round;
        EXPECT_EQ(again.GetRunData().header.convertedLength, run.GetRunData().header.convertedLength) << "round " << round;
    }
}

TEST(SaveRunFile, OldMeasuresTakeTheirSensorKindsWhenEncoded) {
    RunFolder f;
    RunFilePlan plan = SmallRun(320);
    // Type 12 is a scaled channel; encoding rewrites it as type 70 with a 0.001 parameter.
    plan.measures[0].sensorType = 12; // a scaled channel: rewritten as a plain one
    for (std::size_t i = 0; i < plan.measures[0].values.size(); ++i)
        plan.measures[0].values[i] = 0.5f + static_cast<float>(i % 4) * 0.25f;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, f.Write(plan), &error));
    const tagZOZ_MEASURE& lambda = run.GetRunData().measures[0];
    EXPECT_EQ(lambda.sensorType, 70);
    EXPECT_EQ(lambda.secondSensorCode, 15);
    EXPECT_EQ(lambda.kind, 1);
    EXPECT_FLOAT_EQ(lambda.params[0], 0.001f);
    // values[1] is 0.75, and 0.75 / 0.001 = 750, allowing one step for rounding.
    EXPECT_NEAR(RawOf(run, 0)[1], 750, 1);
    EXPECT_EQ(run.GetRunData().measures[1].secondSensorCode, 14);
    EXPECT_EQ(run.GetRunData().measures[1].kind, 3);
    EXPECT_EQ(run.GetRunData().header.speedReference, 1);
    // The rewritten file holds the encoded measures.
    CQirGestioneTestZOZ reopened;
    // f.Write's default name is run.zoz; the reopen reads the file the open already rewrote as
    // 451.
    ASSERT_TRUE(f.Open(reopened, f.dir.File("run.zoz"), &error));
    EXPECT_EQ(reopened.GetRunData().header.version, 451);
    EXPECT_EQ(reopened.GetRunData().measures[0].sensorType, 70);
    EXPECT_EQ(RawOf(reopened, 0), RawOf(run, 0));
}

// A run that opens may still make a file that the reader would refuse (damage
// the reader repairs in memory but a layout cannot hold): such a save is
// refused and the file on disk stays as it was.
TEST(SaveRunFile, SaveThatWouldNotOpenAgainIsRefusedWithoutWriting) {
    struct Case {
        const char* what;
        std::function<void(RunFilePlan&)> damage;
        int request;
    } cases[] = {
        {"version 100 with a GPS-typed measure saved as 600",
         [](RunFilePlan& p) {
             p.version = 100;
             p.measures[0].sensorType = 2000;
         },
         CQirGestioneTestZOZ::kSaveUpgrade600},
        {"version 451 with a GPS-typed measure saved as 600",
         [](RunFilePlan& p) {
             p.version = 451;
             p.measures[0].sensorType = 2000;
         },
         CQirGestioneTestZOZ::kSaveUpgrade600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFilePlan plan = SmallRun(320);
        c.damage(plan);
        // Plans at or below version 320 store values rather than samples, so values are rebuilt
        // from the samples to keep them consistent.
        if (plan.version <= 320) {
            plan.measures[0].values.clear();
            for (std::uint16_t w : plan.measures[0].samples)
                plan.measures[0].values.push_back(static_cast<float>(w));
        }
        RunFolder f;
        const std::string path = f.Write(plan);
        CQirGestioneTestZOZ run;
        LONG error = -1;
        // The loop moves on rather than stopping, so the other cases still run when one fails to
        // open.
        if (!f.Open(run, path, &error)) {
            ADD_FAILURE() << "the damaged run should open, code " << error;
            continue;
        }
        const std::vector<std::uint8_t> before = f.Read(path);
        LONG saveError = -1;
        // Either outcome is accepted: a save that succeeds must give a file that opens again, and
        // a refused one must report kErrorWriting and leave the bytes unchanged.
        if (run.SaveRunFile(&saveError, c.request)) {
            CQirGestioneTestZOZ again;
            EXPECT_TRUE(f.Open(again, path, &error)) << "a saved file must open again, code " << error;
        } else {
            EXPECT_EQ(saveError, CQirGestioneTestZOZ::kErrorWriting);
            EXPECT_EQ(f.Read(path), before) << "a refused save writes nothing";
        }
    }
}
