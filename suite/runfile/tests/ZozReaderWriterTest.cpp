// The run-file codec's read and write entries: every writable version read,
// written and read again gives the same run; structurally damaged files are
// refused with the run-file codes (block sums sealed again where the damage
// must reach the reader behind them); a file that would not open again is not
// written. Fixtures come from tests/support/RunFileBuilder, independent of
// the writers here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "suite/runfile/RunDataRules.h"
#include "suite/runfile/ZozDirectRecords.h"
#include "suite/runfile/ZozReader.h"
#include "suite/runfile/ZozWriter.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"

using namespace trelvo;
using Bytes = std::vector<std::uint8_t>;

namespace {

template <class Record> Bytes RecordBytes(const Record& record) {
    Bytes bytes(Record::kSize);
    record.Write(bytes.data());
    return bytes;
}

template <class Record> void ExpectSameRecords(const std::vector<Record>& a, const std::vector<Record>& b,
                                               const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(RecordBytes(a[i]), RecordBytes(b[i])) << what << " " << i;
}

std::vector<WORD> RawWords(const RunData& run, int measure) {
    const WORD* words = ZozRawWordsOf(run, measure);
    if (!words) return {};
    const tagZOZ_MEASURE& m = run.measures[static_cast<std::size_t>(measure)];
    return std::vector<WORD>(words, words + m.sampleCount * (m.sensorType == kZozGpsSensorType ? 16 : 1));
}

void ExpectSameRun(const RunData& a, const RunData& b) {
    EXPECT_EQ(RecordBytes(a.header), RecordBytes(b.header));
    EXPECT_EQ(RecordBytes(a.runHeader), RecordBytes(b.runHeader));
    EXPECT_EQ(RecordBytes(a.testInfo), RecordBytes(b.testInfo));
    EXPECT_EQ(RecordBytes(a.testInfoExt), RecordBytes(b.testInfoExt));
    EXPECT_EQ(RecordBytes(a.loggerInfo), RecordBytes(b.loggerInfo));
    ExpectSameRecords(a.measures, b.measures, "measure");
    ExpectSameRecords(a.measureExts, b.measureExts, "measure ext");
    ExpectSameRecords(a.laps, b.laps, "lap");
    ExpectSameRecords(a.lapExts, b.lapExts, "lap ext");
    ExpectSameRecords(a.runs, b.runs, "run");
    ExpectSameRecords(a.ccs, b.ccs, "cc");
    ASSERT_EQ(a.rawOffsets.size(), b.rawOffsets.size());
    for (std::size_t i = 0; i < a.rawOffsets.size(); ++i)
        EXPECT_EQ(RawWords(a, static_cast<int>(i)), RawWords(b, static_cast<int>(i))) << "measure " << i;
    EXPECT_EQ(a.keptTail, b.keptTail);
}

testsupport::RunFilePlan PlanOf(int version) {
    testsupport::RunFilePlan plan = testsupport::SmallRun(version == 400 || version == 450 ? 451 : version);
    plan.version = version;
    if (version == 550) plan.trailing = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (version == 600) plan.ccCount = 2;
    return plan;
}

// Rewrites the block at `at` whose body has bodySize bytes after edit changed
// it, with its byte sum sealed again.
void EditBlock(Bytes& bytes, std::size_t at, std::size_t bodySize, const std::function<void(BYTE*)>& edit) {
    BYTE* body = bytes.data() + at + tagZOZ_BLOCKHEADER::kSize;
    edit(body);
    tagZOZ_BLOCKHEADER block;
    block.Read(bytes.data() + at);
    block.checksum = ZozByteSum(body, bodySize);
    block.Write(bytes.data() + at);
}

// The version-600 RD block's header and run header, edited and sealed again.
void EditHead600(Bytes& bytes, const std::function<void(tagZOZ_HEADER&, tagZOZ_RUNHEADER&)>& edit) {
    EditBlock(bytes, 0, tagZOZ_HEADER::kSize + tagZOZ_RUNHEADER::kSize, [&](BYTE* body) {
        tagZOZ_HEADER header;
        tagZOZ_RUNHEADER runHeader;
        header.Read(body);
        runHeader.Read(body + tagZOZ_HEADER::kSize);
        edit(header, runHeader);
        header.Write(body);
        runHeader.Write(body + tagZOZ_HEADER::kSize);
    });
}

} // namespace

// Every version the codec writes: the fixture read, written and read again
// gives the same run, and the first read holds what the fixture says.
TEST(ZozReaderWriter, EveryWritableVersionRoundTrips) {
    for (int version : {400, 450, 451, 500, 550, 600}) {
        SCOPED_TRACE(version);
        const testsupport::RunFilePlan plan = PlanOf(version);
        RunData first;
        tagZOZ_READ_INFO info;
        ASSERT_EQ(ReadZozBytes(testsupport::BuildRunFile(plan), "/runs/first.zoz", first, &info), kZozOk);
        ASSERT_NE(info.version, nullptr);
        EXPECT_EQ(info.version->version, version);
        EXPECT_EQ(first.header.version, version);
        EXPECT_EQ(ZozText(first.header.fileName), "first.zoz") << "the name the file is read under";
        ASSERT_EQ(first.measures.size(), plan.measures.size());
        EXPECT_EQ(ZozText(first.measures[1].name), plan.measures[1].name);
        ASSERT_EQ(first.laps.size(), plan.laps.size());
        EXPECT_EQ(first.laps[1].splitMarks[0], plan.laps[1].splits[0]);
        if (version == 500) {
            // The older logger's image is kept as it is, for the analysis program to decode.
            ASSERT_TRUE(first.keptTail);
            EXPECT_EQ(*first.keptTail, plan.trailing);
        } else {
            for (std::size_t m = 0; m < plan.measures.size(); ++m) {
                const std::vector<std::uint16_t>& samples = plan.measures[m].samples;
                EXPECT_EQ(RawWords(first, static_cast<int>(m)), std::vector<WORD>(samples.begin(), samples.end()));
            }
        }
        if (version == 550) {
            EXPECT_EQ(first.keptTail, std::optional<Bytes>(plan.trailing));
        }
        if (version == 600) {
            EXPECT_EQ(first.runs.size(), plan.runs.size());
            EXPECT_EQ(first.ccs.size(), 2u);
        }

        Bytes written;
        ASSERT_EQ(WriteZozBytes(first, version, written), kZozOk);
        EXPECT_EQ(written.size(), first.header.fileLength);
        RunData again;
        ASSERT_EQ(ReadZozBytes(written, "/runs/first.zoz", again), kZozOk);
        ExpectSameRun(first, again);
        Bytes rewritten;
        ASSERT_EQ(WriteZozBytes(again, version, rewritten), kZozOk);
        EXPECT_EQ(rewritten, written) << "a second round writes the same bytes";
    }
}

// A file's texts keep their bytes through a read and a write in either code
// page: a file made under Japanese saved by a Western program, and a
// Windows-1252 file (with bytes that are no Shift-JIS) saved under Japanese.
// The header's file name is kept when it already names the file. A run keeps
// the code page it was read in when the program's changes (a language change).
TEST(ZozReaderWriter, TextsKeepTheirBytesInEitherCodePage) {
    testsupport::ScopedFileCodePage fileCodePage(platform::CodePage::kWestern);
    const auto field = [](const auto& bytes) {
        const std::string all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return all.substr(0, all.find('\0'));
    };
    struct Made {
        std::string name, driver, comment, runName, fileName; // as bytes
        std::string path;                                     // the name it is opened under (UTF-8)
    };
    const std::vector<Made> files = {
        {"\x8E\x52\x93\x63\x83\x65\x83\x58\x83\x67", "\x8E\x52\x93\x63", "\x97\xFB\x8F\x4B ABC",
         "\x97\x5C\x91\x49 A", "\x8E\x52\x93\x63\x83\x65\x83\x58\x83\x67.zoz",
         "/runs/\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.zoz"},
        {"J\xF6rg", "M\xFCller\x81", "Caf\xE9! \x80 \x8D\x8F\x90\x9D", "\xC9t\xE9 \xFF", "J\xF6rg.zoz",
         "/runs/J\xC3\xB6rg.zoz"},
    };
    for (const auto codePage : {platform::CodePage::kWestern, platform::CodePage::kJapanese}) {
        fileCodePage.Set(codePage);
        for (const Made& made : files) {
            SCOPED_TRACE(static_cast<unsigned>(codePage));
            SCOPED_TRACE(made.path);
            testsupport::RunFilePlan plan = PlanOf(600);
            plan.testName = made.name;
            plan.driver = made.driver;
            plan.comment = made.comment;
            plan.runs.at(0).name = made.runName;
            plan.fileName = made.fileName;
            RunData run;
            ASSERT_EQ(ReadZozBytes(testsupport::BuildRunFile(plan), made.path, run), kZozOk);
            EXPECT_EQ(run.codePage, codePage);
            // The language changes; typed texts go through the text setters in
            // the run's own code page: read and set back unchanged.
            fileCodePage.Set(codePage == platform::CodePage::kWestern ? platform::CodePage::kJapanese
                                                                      : platform::CodePage::kWestern);
            SetZozText(run.testInfo.comment, ZozText(run.testInfo.comment, run.codePage), run.codePage);
            SetZozText(run.runs.at(0).name, ZozText(run.runs.at(0).name, run.codePage), run.codePage);
            fileCodePage.Set(codePage);
            Bytes written;
            ASSERT_EQ(WriteZozBytes(run, 600, written), kZozOk);
            RunData again;
            ASSERT_EQ(ReadZozBytes(written, made.path, again), kZozOk);
            EXPECT_EQ(field(again.testInfo.testName), made.name);
            EXPECT_EQ(field(again.testInfo.driver), made.driver);
            EXPECT_EQ(field(again.testInfo.comment), made.comment);
            EXPECT_EQ(field(again.runs.at(0).name), made.runName);
            // Under the other code page the bytes that named the file stay.
            EXPECT_EQ(field(again.header.fileName), made.fileName);
        }
    }
    // A new name is written in the run's code page: the program's when the
    // run was made, whatever the language is by the time it is named.
    fileCodePage.Set(platform::CodePage::kJapanese);
    RunData japanese;
    fileCodePage.Set(platform::CodePage::kWestern);
    RunData western;
    ZozPutFileName(japanese, "/runs/\xE5\xB1\xB1\xE7\x94\xB0_001.zoz"); // 山田_001
    EXPECT_EQ(field(japanese.header.fileName), "\x8E\x52\x93\x63_001.zoz");
    fileCodePage.Set(platform::CodePage::kJapanese);
    ZozPutFileName(western, "/runs/J\xC3\xB6rg_001.zoz");
    EXPECT_EQ(field(western.header.fileName), "J\xF6rg_001.zoz");
}

// The file entry writes only what reads back, and the direct record reader
// finds records where the writer put them.
TEST(ZozReaderWriter, FileWriteIsGuardedByTheReader) {
    testsupport::TempDir dir;
    RunData run;
    ASSERT_EQ(ReadZozBytes(testsupport::BuildRunFile(PlanOf(600)), dir.File("run.zoz"), run), kZozOk);
    ASSERT_EQ(WriteZozFile(run, 600, dir.File("run.zoz")), kZozOk);
    RunData read;
    ASSERT_EQ(ReadZozFile(dir.File("run.zoz"), read), kZozOk);
    ExpectSameRun(run, read);
    tagZOZ_LAP lap;
    EXPECT_EQ(ReadZozRecord(dir.File("run.zoz"), ZozDirectRecord::kLap, 1, &lap), 1);
    EXPECT_EQ(RecordBytes(lap), RecordBytes(run.laps[1]));
    EXPECT_EQ(ReadZozRecord(dir.File("run.zoz"), ZozDirectRecord::kLap, 3, &lap), 0) << "past the lap count";
    EXPECT_EQ(CheckZozFileOpens(dir.File("run.zoz"), dir.File("run.zoz")), kZozOk);
    EXPECT_EQ(CheckZozFileOpens(dir.File("run.zoz"), dir.File(std::string(40, 'n') + ".zoz")), kZozNameTooLong);

    // Without laps the file would not open again: nothing is written.
    RunData noLaps = run;
    noLaps.laps.clear();
    noLaps.lapExts.clear();
    EXPECT_EQ(WriteZozFile(noLaps, 600, dir.File("nolaps.zoz")), kZozErrorWriting);
    EXPECT_FALSE(platform::PathIsFile(dir.File("nolaps.zoz")));
    // A version-550 file needs measures 0 and 1, and 500 and 550 their kept tail.
    RunData one = run;
    one.measures.resize(1);
    one.keptTail.emplace();
    Bytes out;
    EXPECT_EQ(WriteZozBytes(one, 550, out), kZozErrorWriting);
    EXPECT_EQ(WriteZozBytes(run, 500, out), kZozErrorWriting);
    EXPECT_EQ(WriteZozBytes(run, 601, out), kZozUnknownVersion);
}

// Damaged files are refused with the code an opening gives; the damage of a
// version-600 file is sealed again where it must reach past the block sums.
TEST(ZozReaderWriter, DamagedFilesAreRefusedWithTheirCodes) {
    const Bytes good600 = testsupport::BuildRunFile(PlanOf(600));
    const Bytes good451 = testsupport::BuildRunFile(PlanOf(451));
    const Bytes good550 = testsupport::BuildRunFile(PlanOf(550));
    const testsupport::RunFilePlan plan600 = PlanOf(600);
    struct Case {
        const char* what;
        const Bytes& base;
        std::function<void(Bytes&)> damage;
        LONG code;
    };
    const Case cases[] = {
        {"undamaged", good600, [](Bytes&) {}, kZozOk},
        {"unknown version", good600, [](Bytes& b) { platform::le::PutU16(b.data(), kZozVersionOffset, 601); },
         kZozUnknownVersion},
        {"lap block byte changed", good600,
         [&](Bytes& b) { b[testsupport::Zoz600LapBlockOffset(plan600, 1) + 40] ^= 0x21; }, kZozChecksumError},
        {"signature", good600, [](Bytes& b) { EditHead600(b, [](tagZOZ_HEADER& h, tagZOZ_RUNHEADER&) { h.signature = 1; }); },
         kZozUnknownSignature},
        {"no laps", good600, [](Bytes& b) { EditHead600(b, [](tagZOZ_HEADER& h, tagZOZ_RUNHEADER&) { h.lapCount = 0; }); },
         kZozNoLaps},
        {"no runs", good600,
         [](Bytes& b) { EditHead600(b, [](tagZOZ_HEADER&, tagZOZ_RUNHEADER& r) { r.runCount = 0; }); }, kZozNoRuns},
        {"measure count past the file", good600,
         [](Bytes& b) { EditHead600(b, [](tagZOZ_HEADER& h, tagZOZ_RUNHEADER&) { h.measureCount = 3000; }); },
         kZozErrorOpening},
        {"CC count past the file", good600,
         [](Bytes& b) { EditHead600(b, [](tagZOZ_HEADER&, tagZOZ_RUNHEADER& r) { r.ccCount = 60000; }); },
         kZozErrorOpening},
        {"sample length past the file", good600,
         [](Bytes& b) {
             EditHead600(b, [&](tagZOZ_HEADER& h, tagZOZ_RUNHEADER&) { h.sampleDataLength = static_cast<DWORD>(b.size() + 1); });
         },
         kZozErrorOpening},
        {"sample count past the file", good600,
         [](Bytes& b) {
             EditBlock(b, kZoz600MeasuresOffset, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize, [](BYTE* body) {
                 tagZOZ_MEASURE m;
                 m.Read(body);
                 m.sampleCount = 50'000'000;
                 m.Write(body);
             });
         },
         kZozErrorOpening},
        {"samples cut short", good600, [](Bytes& b) { b.resize(b.size() - 200); }, kZozErrorOpening},
        {"stored length", good451, [](Bytes& b) { platform::le::PutU32(b.data(), 84, 12345); }, kZozWrongLength},
        {"flat measure count past the file", good451, [](Bytes& b) { platform::le::PutU16(b.data(), 96, 900); },
         kZozErrorOpening},
        {"flat without measures", good451, [](Bytes& b) { platform::le::PutU16(b.data(), 96, 0); }, kZozNoMeasures},
        {"padded with one measure", good550,
         [](Bytes& b) {
             platform::le::PutU16(b.data(), 96, 1);
             platform::le::PutU16(b.data(), 100, 1);
         },
         kZozErrorOpening},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.base;
        c.damage(bytes);
        RunData run;
        EXPECT_EQ(ReadZozBytes(bytes, "/runs/damaged.zoz", run), c.code);
    }
}
