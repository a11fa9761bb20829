/*
 * Checks how an older logger's memory image is imported into a version 500 run file. Each test
 * describes channels, a sampling cycle and a stream of samples, lap and split records, erased
 * items and block ends. Import writes the built image into a temporary folder, runs the importer
 * and reads back the output: its header at byte 0, its run header at 150, 1024-byte measure
 * records from 2048 and 256-byte lap records after them. Samples are read channel after channel
 * from the importer's sample offset. Later tests cover error codes, count limits, the extended
 * family, opening a version 500 file and second sensor codes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ByteOrder.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirGestioneZUV3.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "analysis/rundata/tests/ConfigDatabaseFixture.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/Folders.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::OlderLoggerImagePlan;
using testsupport::OlderLoggerStream;

namespace {

// Two channels: 0 at 100 and 1 at 50 samples per second, cycle [0, 0, 1] x 50.
OlderLoggerImagePlan TwoChannels() {
    OlderLoggerImagePlan plan;
    testsupport::OlderLoggerChannel c0;
    c0.number = 0;
    c0.name = "RPM";
    c0.unit = "rpm";
    // keptValue comes back as the measure's mathClass, and channel 1's frequency code 4 goes with
    // its 50 samples a second.
    c0.keptValue = 4;
    testsupport::OlderLoggerChannel c1;
    c1.number = 1;
    c1.kind = 3;
    c1.name = "Speed";
    c1.sensorType = 1;
    c1.frequencyCode = 4;
    c1.params[0] = 2.5f;
    plan.channels = {c0, c1};
    for (int i = 0; i < 50; ++i)
        plan.cycle.insert(plan.cycle.end(), {0, 0, 1});
    return plan;
}

// One second of samples: channel 0 gets base, base+1, ..., channel 1 base+1000, ...
void OneSecond(OlderLoggerStream& s, std::uint16_t base) {
    // The samples follow the cycle: two for channel 0, then one for channel 1, fifty times, 150 in
    // all.
    for (std::uint16_t k = 0; k < 50; ++k) {
        s.Sample(static_cast<std::uint16_t>(base + 2 * k));
        s.Sample(static_cast<std::uint16_t>(base + 2 * k + 1));
        s.Sample(static_cast<std::uint16_t>(base + 1000 + k));
    }
}

struct Imported {
    BOOL ok = FALSE;
    LONG error = -1;
    std::vector<BYTE> dra;
    tagZOZ_HEADER header;
    tagZOZ_RUNHEADER runHeader;
    std::vector<tagZOZ_MEASURE> measures;
    std::vector<tagZOZ_LAP> laps;
    std::uint64_t sampleOffset = 0;
    std::vector<int> failed;

    // Each channel's 16-bit little-endian words follow the previous channel's 2 × sampleCount
    // bytes; with 300 samples in channel 0, channel 1's sample k lies at sampleOffset + 600 + 2k.
    WORD Sample(std::size_t channel, std::size_t k) const {
        std::size_t at = sampleOffset;
        for (std::size_t c = 0; c < channel; ++c)
            at += 2 * measures[c].sampleCount;
        return platform::le::U16(dra.data(), at + 2 * k);
    }
};

Imported Import(const std::vector<std::uint8_t>& image, int family = 3,
                IZuv3SensorLookup* sensors = nullptr) {
    testsupport::TempDir dir;
    dir.Write(CQirGestioneZUV3::kImageName, image);
    CQirGestioneZUV3 importer;
    Imported r;
    r.ok = importer.Import(dir.Path(), sensors, family, &r.error);
    // On failure only ok and error are set.
    if (!r.ok) return r;
    std::string bytes = testsupport::TempDir::Read(dir.File(CQirGestioneZUV3::kOutputName));
    r.dra.assign(bytes.begin(), bytes.end());
    r.header.Read(r.dra.data());
    r.runHeader.Read(r.dra.data() + 150);
    std::size_t at = 2048;
    for (int i = 0; i < r.header.measureCount; ++i, at += 1024) {
        r.measures.emplace_back();
        r.measures.back().Read(r.dra.data() + at);
    }
    for (int i = 0; i < r.header.lapCount; ++i, at += 256) {
        r.laps.emplace_back();
        r.laps.back().Read(r.dra.data() + at);
    }
    r.sampleOffset = importer.GetSampleOffset();
    r.failed = importer.GetFailedBlocks();
    return r;
}

class FixedSensors : public IZuv3SensorLookup {
public:
    // Only sensor type 1 has a second code, 14.
    BOOL LookupSecondSensorCode(SHORT type, SHORT* code) override {
        if (type != 1) return FALSE;
        *code = 14;
        return TRUE;
    }
};

} // namespace

TEST(OlderLoggerImport, DecodesChannelsLapsAndWritesTheVersion500File) {
    OlderLoggerImagePlan plan = TwoChannels();
    plan.modelCode = 24; // family 10 layout: the standard areas
    plan.loggerInfo24 = 312;
    plan.loggerInfo16 = 0xABCD;
    OlderLoggerStream s;
    OneSecond(s, 100);
    // A lap record gives kind, number, time and flags, and its last value comes back as the lap's
    // run id, here 2.
    s.LapRecord(1, 1, 1000, 0x0004, 2);
    OneSecond(s, 300);
    OneSecond(s, 500);
    s.LapRecord(5, 2, 2000, 0, 2);
    s.Erased(300);
    plan.stream = s.Bytes();
    const std::vector<std::uint8_t> image = testsupport::BuildOlderLoggerImage(plan);
    FixedSensors sensors;
    Imported r = Import(image, 3, &sensors);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.failed.empty());

    EXPECT_EQ(r.header.signature, 0x4452);
    EXPECT_EQ(r.header.version, 500);
    ASSERT_EQ(r.header.measureCount, 2);
    ASSERT_EQ(r.header.lapCount, 2);
    EXPECT_EQ(r.header.loggerMeasureCount, 2);
    // Three seconds give 300 + 150 = 450 samples: 900 bytes of 16-bit words and 1800 bytes at four
    // bytes a value. The laps' 1000 + 2000 ms make the total time 3000.
    EXPECT_EQ(r.header.sampleDataLength, 900u);
    EXPECT_EQ(r.header.convertedLength, 1800u);
    EXPECT_EQ(r.header.totalTime, 3000u);
    EXPECT_EQ(r.header.loggerModel, 3);
    EXPECT_EQ(r.header.loggerNumber138, 0x00215050u);
    EXPECT_EQ(r.header.loggerValue136, 312);
    EXPECT_EQ(r.header.loggerValue143, 0xABCDu);
    EXPECT_EQ(r.header.bestLapNumber, 1) << "position of the shortest kind-1 lap";
    EXPECT_EQ(r.header.bestLapDuration, 1000u);
    EXPECT_EQ(r.runHeader.runCount, 1);
    EXPECT_EQ(r.runHeader.loggerValue12, 24u) << "the model code when settings word 133 is 0";

    // Measures from descriptors and settings.
    EXPECT_EQ(ZozText(r.measures[0].name), "RPM");
    EXPECT_EQ(r.measures[0].sampleCount, 300u);
    EXPECT_EQ(r.measures[0].mathClass, 4);
    EXPECT_EQ(r.measures[0].value30, 1u);
    EXPECT_EQ(r.measures[1].sampleCount, 150u);
    EXPECT_EQ(r.measures[1].kind, 3);
    EXPECT_EQ(r.measures[1].frequencyCode, 4);
    EXPECT_EQ(r.measures[1].secondSensorCode, 14);
    EXPECT_FLOAT_EQ(r.measures[1].params[0], 2.5f);
    EXPECT_EQ(platform::le::U16(r.measures[1].reserved660.data(), 0), 1) << "channel number";

    // Samples in place, channel after channel, right after the records.
    EXPECT_EQ(r.sampleOffset, (2u + 4 * 2 + 8) * 256);
    EXPECT_EQ(r.Sample(0, 0), 100);
    EXPECT_EQ(r.Sample(0, 99), 199);
    // Channel 0's first second holds 100 to 199, so its sample 100 is the next second's 300;
    // channel 1's sample 149 is the third second's 1000 + 500 + 49.
    EXPECT_EQ(r.Sample(0, 100), 300);
    EXPECT_EQ(r.Sample(1, 0), 1100);
    EXPECT_EQ(r.Sample(1, 149), 1549);

    // Laps: durations, samples, numbers, run ids, flags.
    EXPECT_EQ(r.laps[0].duration, 1000u);
    // The first lap's 150 samples are one second of both channels, and the second lap starts where
    // it ends, at 1000 ms.
    EXPECT_EQ(r.laps[0].sampleCount, 150u);
    EXPECT_EQ(r.laps[0].runId, 2);
    EXPECT_EQ(r.laps[0].flags, 0x0004);
    EXPECT_EQ(r.laps[0].enabled, 1);
    EXPECT_EQ(r.laps[1].start, 1000u);
    EXPECT_EQ(r.laps[1].kind, 5);
    EXPECT_EQ(r.laps[1].number, 2);

    // Padding, then the whole image.
    const std::size_t imageAt = r.runHeader.dataOffset;
    // The image follows unchanged at 65536 and ends the file, so the header's file length equals
    // the output size.
    EXPECT_EQ(imageAt, 65536u);
    ASSERT_EQ(r.dra.size(), imageAt + image.size());
    EXPECT_EQ(r.header.fileLength, r.dra.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), r.dra.begin() + static_cast<long>(imageAt)));
}

TEST(OlderLoggerImport, SmallMemoryTakesDurationsFromTheLapTable) {
    OlderLoggerImagePlan plan = TwoChannels();
    // In small memory the durations come from lapTable, 1000 then 2000 ms, and the laps are
    // numbered 1 and 2 in order.
    plan.smallMemory = true;
    plan.lapTable = {1000, 2000};
    OlderLoggerStream s;
    OneSecond(s, 100);
    s.LapMarker(1);
    OneSecond(s, 100);
    OneSecond(s, 100);
    s.LapMarker(1);
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.laps.size(), 2u);
    EXPECT_EQ(r.laps[0].duration, 1000u);
    EXPECT_EQ(r.laps[0].number, 1);
    EXPECT_EQ(r.laps[1].duration, 2000u);
    EXPECT_EQ(r.laps[1].number, 2);
    EXPECT_EQ(r.measures[0].sampleCount, 300u);
}

TEST(OlderLoggerImport, LapRecordsAreCheckedAgainstTheSampleTime) {
    // One second of samples is (150 - 1.5) / 150 s = 990 ms of sample time.
    struct Case {
        std::uint8_t kind;
        std::uint32_t time;
        DWORD duration;
        WORD flags;
        BYTE storedKind;
    } cases[] = {
        {1, 990 + 400, 1390, 0, 1},
        {1, 990 + 600, 990, 0x8000, 1},
        {20, 990, 990, 0, 10},
    };
    // Against 990 ms of sample time, a stated 1390 ms (400 more) is kept, while 1590 ms (600 more)
    // is replaced by 990 ms and flagged 0x8000; a kind-20 record is stored as kind 10 with the 990
    // ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        OlderLoggerImagePlan plan = TwoChannels();
        OlderLoggerStream s;
        OneSecond(s, 100);
        s.LapRecord(c.kind, 7, c.time, 0, 1);
        s.Erased(300);
        plan.stream = s.Bytes();
        Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.laps.size(), 1u);
        EXPECT_EQ(r.laps[0].duration, c.duration);
        EXPECT_EQ(r.laps[0].flags, c.flags);
        EXPECT_EQ(r.laps[0].kind, c.storedKind);
        EXPECT_EQ(r.laps[0].number, 7);
    }
}

TEST(OlderLoggerImport, SplitRecordsMarkTheCurrentLap) {
    OlderLoggerImagePlan plan = TwoChannels();
    OlderLoggerStream s;
    OneSecond(s, 100);
    s.LapRecord(14, 0x2005, 400, 0, 1); // split index 1
    s.LapRecord(15, 0x0005, 450, 0, 1); // split index -1: no such split
    OneSecond(s, 100);
    s.LapRecord(1, 5, 2000, 0, 1);
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.laps.size(), 1u);
    // The split at 400 ms lands in splitMarks[1], with its record kind 14 beside it. The record
    // without a valid index leaves splitMarks[0] at 0, and the lap counts both seconds, 300
    // samples.
    EXPECT_EQ(r.laps[0].splitMarks[1], 400u);
    EXPECT_EQ(r.laps[0].reserved85[1], 14);
    EXPECT_EQ(r.laps[0].splitMarks[0], 0u);
    EXPECT_EQ(r.laps[0].sampleCount, 300u);
}

TEST(OlderLoggerImport, ErasedItemsEndTheDataOnlyInALongRun) {
    OlderLoggerImagePlan plan = TwoChannels();
    OlderLoggerStream s;
    OneSecond(s, 100);
    s.Erased(150); // a short run of erased items: one second of zero samples
    OneSecond(s, 400);
    s.LapRecord(1, 1, 3000, 0, 1);
    s.Erased(256);
    OneSecond(s, 700); // after the end of the data
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    ASSERT_TRUE(r.ok);
    // Channel 0 holds 100 to 199, then a second of zeros, then 400 onward, 300 samples in all; the
    // second after the long erased run is not read.
    EXPECT_EQ(r.measures[0].sampleCount, 300u);
    EXPECT_EQ(r.Sample(0, 100), 0);
    EXPECT_EQ(r.Sample(0, 200), 400);
    ASSERT_EQ(r.laps.size(), 1u);
}

TEST(OlderLoggerImport, FailedBlocksKeepTheirPlaceWithZeroSamples) {
    OlderLoggerImagePlan plan = TwoChannels();
    OlderLoggerStream s;
    OneSecond(s, 100);
    // Blocks 1 to 4 end here in turn; the bad block 2 and block 4, closed after three samples of
    // the cycle, are the ones reported as failed.
    s.BlockEnd();
    OneSecond(s, 300);
    s.BadBlockEnd(); // block 2
    OneSecond(s, 500);
    s.PlainBlockEnd();
    for (int i = 0; i < 3; ++i)
        s.Sample(9);
    s.BlockEnd(); // block 4 ends inside the cycle: it fails too
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.failed, (std::vector<int>{2, 4}));
    EXPECT_EQ(r.Sample(0, 0), 100);
    // Block 2's samples 100 to 199 read zero in place, so the third second still starts at sample
    // 200 with 500.
    EXPECT_EQ(r.Sample(0, 100), 0);
    EXPECT_EQ(r.Sample(0, 199), 0);
    EXPECT_EQ(r.Sample(0, 200), 500);
    EXPECT_EQ(r.Sample(0, 300), 0) << "the short block 4";
    ASSERT_EQ(r.laps.size(), 1u) << "a last lap is added when the data does not end on a lap";
    EXPECT_EQ(r.laps[0].kind, 10);
    EXPECT_EQ(r.laps[0].count41, 2);
    // The added last lap holds all 3 × 150 + 3 = 453 samples and is stored as kind 10.
    EXPECT_EQ(r.laps[0].sampleCount, 453u);
}

TEST(OlderLoggerImport, CountsFromTheImageAreBounded) {
    // Laps stop at 1024, failed-block numbers at 2000.
    OlderLoggerImagePlan plan = TwoChannels();
    // With a one-entry cycle every sample goes to channel 0, and each is followed by a lap record,
    // 1100 in all, past the 1024 limit; the 2100 bad block ends pass the 2000 limit.
    plan.cycle = {0};
    OlderLoggerStream s;
    for (int i = 0; i < 1100; ++i) {
        s.Sample(5);
        s.LapRecord(1, static_cast<std::uint16_t>(i + 1), 0, 0, 1);
    }
    for (int i = 0; i < 2100; ++i)
        s.BadBlockEnd();
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.laps.size(), 1024u);
    EXPECT_EQ(r.failed.size(), 2000u);

    // Cycle entries that name no imported channel take their sample and drop it;
    // a cycle without any usable entry is refused.
    OlderLoggerImagePlan odd = TwoChannels();
    // Over samples 0 to 7 the cycle runs twice: channel 0 gets 0 and 4, channel 1 gets 2 and 6,
    // and 1, 3, 5 and 7, under entries 100 and 127, are dropped.
    odd.cycle = {0, 100, 1, 127};
    OlderLoggerStream t;
    for (std::uint16_t i = 0; i < 8; ++i)
        t.Sample(i);
    t.Erased(300);
    odd.stream = t.Bytes();
    Imported o = Import(testsupport::BuildOlderLoggerImage(odd));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.measures[0].sampleCount, 2u);
    EXPECT_EQ(o.Sample(1, 1), 6);

    OlderLoggerImagePlan none = TwoChannels();
    none.cycle = {200, 250};
    none.stream = t.Bytes();
    Imported n = Import(testsupport::BuildOlderLoggerImage(none));
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.error, 1004);
}

TEST(OlderLoggerImport, ExtraChannelsOfTheExtendedFamily) {
    OlderLoggerImagePlan plan = TwoChannels();
    // With the extended layout, model 37 and family 7, channel 32 becomes a third measure; the
    // two-entry cycle splits ten samples five each, with channel 32 taking 1, 3, 5, 7 and 9.
    plan.extended = true;
    plan.modelCode = 37;
    testsupport::OlderLoggerChannel extra;
    extra.number = 32;
    extra.name = "Extra";
    extra.frequencyCode = 2;
    plan.channels.push_back(extra);
    plan.cycle = {0, 32};
    OlderLoggerStream s;
    for (std::uint16_t i = 0; i < 10; ++i)
        s.Sample(i);
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan), 7);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.header.measureCount, 3);
    EXPECT_EQ(ZozText(r.measures[2].name), "Extra");
    EXPECT_EQ(platform::le::U16(r.measures[2].reserved660.data(), 0), 32);
    EXPECT_EQ(r.measures[2].sampleCount, 5u);
    EXPECT_EQ(r.Sample(2, 4), 9);
}

TEST(OlderLoggerImport, Errors) {
    OlderLoggerImagePlan plan = TwoChannels();
    // With every channel's kind at 0 no channel is imported, and the import fails with 1001.
    for (auto& c : plan.channels)
        c.kind = 0;
    OlderLoggerStream s;
    s.Erased(300);
    plan.stream = s.Bytes();
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 1001);

    testsupport::TempDir empty;
    CQirGestioneZUV3 importer;
    LONG error = 0;
    EXPECT_FALSE(importer.Import(empty.Path(), nullptr, 3, &error));
    EXPECT_EQ(error, 1003) << "a missing image is an error, not success";

    std::string text, key, table;
    // GetErrorText fills in a message text, a message key and the key's table for a code.
    CQirGestioneZUV3::GetErrorText(1005, text, key, table);
    EXPECT_EQ(text, "Generic error in ZUV3 files management.");
    CQirGestioneZUV3::GetErrorText(1002, text, key, table);
    EXPECT_EQ(key, "MSGAPP_INSUFF_TRY");
    EXPECT_EQ(table, "MSG_TABLE");
}

TEST(OlderLoggerImport, Version500FileIsImportedWithoutTemporaryFiles) {
    RunFolder f;
    testsupport::TempDir tmp;
    testsupport::TempDir program;
    // TMPDIR and the program folder point at fresh empty folders, so anything the opening leaves
    // behind shows up there.
    testsupport::ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    testsupport::ScopedEnv folder("FENNO_PROGRAM_FOLDER", program.Path().c_str());
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, f.Write(testsupport::SmallRun(500)), &error)) << error;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << "no temporary file or folder";
    // Only the math-channel files that every opening writes.
    for (const auto& entry : std::filesystem::directory_iterator(program.Path()))
        EXPECT_EQ(entry.path().filename(), "MATHCHANNELS") << "nothing else in the program folder";

    // An image the import refuses gives its code.
    testsupport::RunFilePlan plan = testsupport::SmallRun(500);
    OlderLoggerImagePlan noChannels = TwoChannels();
    for (auto& c : noChannels.channels)
        c.kind = 0;
    // The refused image goes in as the file's trailing bytes; Open returns its import error 1001,
    // and the temporary folder stays empty.
    plan.trailing = testsupport::BuildOlderLoggerImage(noChannels);
    EXPECT_FALSE(f.Open(run, f.Write(plan, "bad.zoz"), &error));
    EXPECT_EQ(error, 1001);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

TEST(OlderLoggerImport, SecondSensorCodesComeFromTheConfigurationDatabase) {
    configfixture::ConfigFolder config([](CDatabase& db) { configfixture::AddSensor(db, 1, 30); });
    CQirFWGestioneDBConf database;
    ASSERT_EQ(database.OpenConfigDatabase(config.Folder()), 1);
    CQirGestioneTestZOZ run;
    SHORT code = -1;
    // The lookup needs an attached database. Attaching returns 0 and makes the sensor cache only
    // on the first call, as the pointer check after a second attach shows.
    EXPECT_FALSE(run.LookupSecondSensorCode(1, &code)) << "no configuration database yet";
    EXPECT_EQ(run.AttachConfigDatabase(&database), 0);
    CQirSensorConfigCache* cache = run.GetSensorCache();
    ASSERT_NE(cache, nullptr);
    run.AttachConfigDatabase(&database);
    EXPECT_EQ(run.GetSensorCache(), cache) << "the cache is made once";
    EXPECT_TRUE(run.LookupSecondSensorCode(1, &code));
    // Type 1 gives code 2 in this database; type 67, which the database lacks, fails.
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(run.LookupSecondSensorCode(67, &code));

    OlderLoggerImagePlan plan = TwoChannels();
    OlderLoggerStream s;
    OneSecond(s, 100);
    s.Erased(300);
    plan.stream = s.Bytes();
    // The run itself serves as the importer's sensor lookup: RPM gets 0, and Speed, of type 1,
    // gets 2.
    Imported r = Import(testsupport::BuildOlderLoggerImage(plan), 3, &run);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.measures[0].secondSensorCode, 0);
    EXPECT_EQ(r.measures[1].secondSensorCode, 2);
    database.CloseConfigDatabase();
}
