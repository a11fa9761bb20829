// The run-file builder: images of the block and record-area loggers, made by
// the image generator, become version-600 run files that the run-file
// reader opens with the laps, runs, channels and samples of the
// session; failures leave no run file; damaged images never crash.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "suite/runfile/RunDataRules.h"
#include "suite/runfile/ZozReader.h"
#include "suite/runfile/ZozWriter.h"
#include "download/logger/ConverterType6.h"
#include "download/logger/ConverterType8.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/RunFileNames.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "tests/support/QuietMessageBoxes.h"
#include "tests/support/TempDir.h"
#include "tools/imagegen/Builders.h"
#include "tools/imagegen/ImageFiles.h"

using namespace scarvon;

namespace {

std::vector<std::uint8_t> ImageOf(const imagegen::SessionDescription& s) {
    const auto memory = imagegen::BuildLoggerMemory(s);
    return s.model == 301 ? imagegen::BuildBlockImage(memory) : imagegen::BuildRecordAreaImage(memory);
}

tagINFO_PROVA TestTexts() {
    tagINFO_PROVA info;
    info.runName = "run.zoz";
    info.testName = "Morning";
    info.vehicle = "Kart 7";
    info.track = "Lonato";
    info.driver = "Mario Rossi";
    info.comment = "dry";
    return info;
}

// A run file read back whole by the run-file codec, with the opening's checks.
struct Opened {
    trelvo::RunData run;
    LONG error = -1;
    BOOL ok = FALSE;
};

void OpenRun(Opened& o, const std::string& path) {
    o.error = trelvo::ReadZozFile(path, o.run);
    o.ok = o.error == trelvo::kZozOk;
}

std::size_t LapsOf(const imagegen::SessionDescription& s) {
    std::size_t n = 0;
    for (const auto& r : s.runs)
        n += r.laps.size();
    return n;
}

} // namespace

TEST(RunFileBuilder, LengthRuleAndRecordDefaults) {
    EXPECT_EQ(ComputeZozLength(2, 3, 1, 0, 10), 9396u);
    EXPECT_EQ(ComputeZozLength(2, 3, 1, 0, 0), 9376u);
    trelvo::tagZOZ_MEASURE m;
    m.name[0] = 'x';
    InitZozMeasure(m);
    EXPECT_EQ(m.name[0], 0);
    EXPECT_EQ(m.value38, 1u);
    EXPECT_EQ(m.sensorType, -1);
    EXPECT_EQ(m.mathStoredFlag, 1u);
    EXPECT_FLOAT_EQ(m.gain, 1.0f);
    trelvo::tagZOZ_HEADER h;
    InitZozHeader(h);
    EXPECT_EQ(h.loggerModel, 12);
}

// Every reachable family: an image becomes a run file the reader opens with
// the session's laps, runs, channels and samples.
TEST(RunFileBuilder, ImagesOfEachFamilyOpenInTheReader) {
    struct Case {
        int model;
        int measures;
        BYTE sourceKind;
    };
    for (const Case c : {Case{301, 0, 11}, Case{302, 0, 13}, Case{320, 4, 13}}) {
        SCOPED_TRACE(c.model);
        testsupport::TempDir dir;
        const auto session = imagegen::DefaultSession(c.model);
        const std::string image = dir.Write("scaricoDatiTmp.IMD", ImageOf(session));
        const std::string runPath = dir.File("run.zoz");
        CQirGestioneIMDtoZOZ builder;
        ASSERT_EQ(builder.CreateZozFromImd(image, runPath, TestTexts()), 1) << builder.GetLastMessage();
        EXPECT_EQ(builder.GetLapCount(), static_cast<int>(LapsOf(session)));

        Opened o;
        OpenRun(o, runPath);
        ASSERT_TRUE(o.ok) << "error " << o.error;
        const auto& run = o.run;
        EXPECT_EQ(run.header.version, 600);
        EXPECT_EQ(run.header.loggerModel, c.sourceKind);
        EXPECT_EQ(run.header.measureCount, c.measures);
        ASSERT_EQ(run.header.lapCount, static_cast<SHORT>(LapsOf(session)));
        ASSERT_EQ(run.runs.size(), session.runs.size());
        EXPECT_EQ(run.runs[0].runId, 1);
        EXPECT_EQ(run.runs[1].runId, 2);
        EXPECT_EQ(run.runHeader.loggerValue12, static_cast<DWORD>(c.model));
        EXPECT_EQ(trelvo::ZozText(run.testInfo.driver), "Mario Rossi");
        EXPECT_EQ(trelvo::ZozText(run.testInfo.testName), "Morning");
        EXPECT_EQ(trelvo::ZozText(run.header.fileName), "run.zoz");
        // Laps in order with their table times and run ids.
        std::size_t i = 0;
        DWORD total = 0;
        for (const auto& r : session.runs)
            for (const auto& lap : r.laps) {
                SCOPED_TRACE(i);
                EXPECT_EQ(run.laps[i].lapTime, lap.timeMs / 10 * 10);
                EXPECT_EQ(run.laps[i].runId, r.runId);
                EXPECT_EQ(run.laps[i].number, static_cast<SHORT>(i + 1));
                EXPECT_EQ(run.laps[i].splitMarks[0], lap.splitsMs[0] / 10 * 10);
                total += lap.timeMs / 10 * 10;
                ++i;
            }
        if (c.model == 302) {
            // Without a stream the total is the sum of the table lap times.
            EXPECT_EQ(run.header.totalTime, total);
        }
        if (c.measures == 4) {
            EXPECT_EQ(trelvo::ZozText(run.measures[0].name), "RPM");
            EXPECT_EQ(trelvo::ZozText(run.measures[3].name), "THROTTLE");
            // Ten records a second over the session's laps.
            DWORD records = 0;
            for (const auto& r : session.runs)
                for (const auto& lap : r.laps)
                    records += lap.timeMs / 100;
            for (int m = 0; m < 4; ++m)
                EXPECT_EQ(run.measures[static_cast<std::size_t>(m)].sampleCount, records);
            EXPECT_EQ(run.header.sampleDataLength, 8 * records);
            // The first RPM sample is the generator's value at 0 ms.
            const WORD* raw = trelvo::ZozRawWordsOf(run, 0);
            ASSERT_NE(raw, nullptr);
            EXPECT_EQ(raw[0],
                      static_cast<WORD>(
                          (imagegen::SampleAt({"RPM", "rpm", 0, 10, 0, 0, 900, 600}, 0) & 0xFFF) * 8));
            // Stream lap times: 100 ms a record.
            EXPECT_EQ(run.laps[0].duration, session.runs[0].laps[0].timeMs / 100 * 100);
        }
        EXPECT_EQ(platform::FileSize(runPath),
                  static_cast<std::int64_t>(ComputeZozLength(c.measures, LapsOf(session), session.runs.size(),
                                                             0, run.header.sampleDataLength / 2)));
    }
}

TEST(RunFileBuilder, FailuresWriteNoRunFile) {
    testsupport::QuietMessageBoxes boxes;
    testsupport::TempDir dir;
    const auto session = imagegen::DefaultSession(320);
    const auto bytes = ImageOf(session);
    const std::string runPath = dir.File("run.zoz");
    CQirGestioneIMDtoZOZ builder;
    EXPECT_EQ(builder.CreateZozFromImd("", runPath, TestTexts()), 38);
    EXPECT_EQ(builder.CreateZozFromImd(dir.File("missing"), runPath, TestTexts()), 17);
    auto badVersion = bytes;
    platform::le::PutU32(badVersion.data(), 4, 601);
    EXPECT_EQ(builder.CreateZozFromImd(dir.Write("v601", badVersion), runPath, TestTexts()), 37);
    // A model without a converter (a page logger's image read as a block image).
    auto noConverter = bytes;
    platform::le::PutU32(noConverter.data(), 256 + 4, 311);
    EXPECT_EQ(builder.CreateZozFromImd(dir.Write("m311", noConverter), runPath, TestTexts()), 0);
    auto unknown = bytes;
    platform::le::PutU32(unknown.data(), 256 + 4, 77777);
    EXPECT_EQ(builder.CreateZozFromImd(dir.Write("m77777", unknown), runPath, TestTexts()), 0);
    EXPECT_EQ(builder.GetLapCount(), 0) << "no build reached the writing step";
    EXPECT_FALSE(platform::PathIsFile(runPath));

    // A folder that is not there, and a run-file path that is a folder: no file, an error.
    const std::string image = dir.Write("ok.IMD", bytes);
    EXPECT_EQ(builder.CreateZozFromImd(image, dir.File("nowhere/run.zoz"), TestTexts()), 17);
    EXPECT_EQ(builder.GetLapCount(), 5) << "the converted lap count is kept";
    EXPECT_EQ(builder.CreateZozFromImd(image, "", TestTexts()), 38);
    platform::CreateFolder(dir.File("taken.zoz"));
    EXPECT_EQ(builder.CreateZozFromImd(image, dir.File("taken.zoz"), TestTexts()), kZozWriteFailed);
    EXPECT_TRUE(platform::PathIsFolder(dir.File("taken.zoz")));

    // Block logger: empty ring and pointers out of range are corrupted memory.
    auto s301 = ImageOf(imagegen::DefaultSession(301));
    auto empty = s301;
    platform::le::PutU16(empty.data(), 0x10000 + 0x502, 0xFFFF);
    EXPECT_EQ(builder.CreateZozFromImd(dir.Write("empty", empty), runPath, TestTexts()), 0);
    auto outOfRange = s301;
    platform::le::PutU16(outOfRange.data(), 0x10000 + 0x500, 1976);
    EXPECT_EQ(builder.CreateZozFromImd(dir.Write("range", outOfRange), runPath, TestTexts()), 0);
    EXPECT_FALSE(platform::PathIsFile(runPath));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, kMsgMemoryCorrupted);
}

// An image the builder refuses before converting it is never refused in
// silence: one warning names the image and says what is wrong with it.
TEST(RunFileBuilder, RefusedImagesSayWhy) {
    testsupport::QuietMessageBoxes boxes;
    testsupport::TempDir dir;
    const auto bytes = ImageOf(imagegen::DefaultSession(320));
    auto badVersion = bytes;
    platform::le::PutU32(badVersion.data(), 4, 601);
    const std::vector<std::uint8_t> cutRecord(bytes.begin(), bytes.begin() + 256 + 64);
    auto unknown = bytes;
    platform::le::PutU32(unknown.data(), 256 + 4, 77777);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& image;
        int result;
        const char* why;
    } cases[] = {
        {"v601.IMD", badVersion, 37, "logger record cannot be read"},
        {"cut.IMD", cutRecord, 37, "logger record cannot be read"},
        {"m77777.IMD", unknown, 0, "logger model 77777"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.Boxes().size();
        const std::string image = dir.Write(c.name, c.image);
        CQirGestioneIMDtoZOZ builder;
        EXPECT_EQ(builder.CreateZozFromImd(image, dir.File("run.zoz"), TestTexts()), c.result);
        EXPECT_FALSE(platform::PathIsFile(dir.File("run.zoz")));
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        const std::string text = boxes.Boxes().back().text;
        EXPECT_NE(text.find(image), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(builder.GetLastMessage(), text);
    }
}

// Images the converters take whole but whose run file the reader would
// refuse: laps without a single sample word (320), laps without a run (301),
// a name the reader does not open. Nothing is kept under the target's name,
// no temporary file stays, and the user is told the reader's reason.
TEST(RunFileBuilder, RunFilesTheReaderWouldRefuseAreNotWritten) {
    struct Case {
        const char* what;
        int model;
        int runId;
        std::uint32_t lapMs;
        const char* name;
        LONG code;
    };
    for (const Case c : {Case{"laps without samples", 320, 1, 50, "run.zoz", 8},
                         Case{"laps without runs", 301, 0, 61000, "run.zoz", 10},
                         Case{"a name of 40 bytes or more", 320, 1, 61000, "a-name-of-forty-one-bytes-is-too-long.zoz", 7},
                         Case{"a whole run", 320, 1, 61000, "run.zoz", 0}}) {
        SCOPED_TRACE(c.what);
        testsupport::QuietMessageBoxes boxes;
        testsupport::TempDir dir;
        imagegen::SessionDescription session = imagegen::DefaultSession(c.model);
        session.runs.resize(1);
        session.runs[0].runId = c.runId;
        session.runs[0].laps.resize(2);
        for (auto& lap : session.runs[0].laps) {
            lap.timeMs = c.lapMs;
            lap.splitsMs.clear();
        }
        const std::string runPath = dir.File(c.name);
        CQirGestioneIMDtoZOZ builder;
        const int result = builder.CreateZozFromImd(dir.Write("image.IMD", ImageOf(session)), runPath, TestTexts());
        if (c.code == 0) {
            ASSERT_EQ(result, kZozBuildOk);
            Opened o;
            OpenRun(o, runPath);
            EXPECT_TRUE(o.ok) << o.error;
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        EXPECT_EQ(result, kZozWouldNotOpen);
        EXPECT_EQ(builder.GetLapCount(), 2) << "the converter took both laps";
        EXPECT_FALSE(platform::PathIsFile(runPath));
        EXPECT_FALSE(platform::PathIsFile(runPath + ".part"));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, RunFileRefusalText(c.code));
        EXPECT_NE(boxes.Boxes()[0].text.find(platform::Format("error %ld", static_cast<long>(c.code))),
                  std::string::npos);
    }
}

// Structure-aware damage of block and record-area images: pointers, counts,
// lengths, lap indexes and block sums (re-sealed so the damage reaches the
// parser). The build gives a clean result; a written file opens, or is
// refused by the reader with a code.
TEST(RunFileBuilder, DamagedImagesGiveCleanResults) {
    testsupport::QuietMessageBoxes boxes;
    testsupport::TempDir dir;
    std::mt19937 rng(20261214);
    for (int model : {301, 320, 302}) {
        const auto clean = ImageOf(imagegen::DefaultSession(model));
        const int rounds = 40;
        int opened = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(model * 1000 + round);
            auto img = clean;
            BYTE* mem = img.data() + 0x10000;
            const std::size_t memSize = img.size() - 0x10000;
            auto any = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
            const int hits = 1 + static_cast<int>(rng() % 4);
            for (int h = 0; h < hits; ++h) {
                const int what = static_cast<int>(rng() % 6);
                if (model == 301) {
                    if (what == 0)
                        platform::le::PutU16(mem, 0x500 + 2 * any(10), static_cast<WORD>(rng()));
                    else if (what == 1)
                        platform::le::PutU16(mem, 0xD40 + 64 * any(10) + 2, static_cast<WORD>(rng()));
                    else if (what == 2)
                        mem[0x1200 + 64 * any(10) + 55] = static_cast<BYTE>(rng());
                    else if (what == 3)
                        mem[0x1200 + 64 * any(10) + any(64)] = static_cast<BYTE>(rng());
                    else if (what == 4)
                        mem[any(32)] = static_cast<BYTE>(rng());
                    else
                        mem[any(memSize)] = static_cast<BYTE>(rng());
                } else {
                    const std::size_t stream = 0x140000;
                    const std::size_t streamBytes = platform::le::U32(mem, 0x352A + 4);
                    if (what == 0)
                        platform::le::PutU32(mem, 0x352A + 4, static_cast<DWORD>(rng() % 0x1000000));
                    else if (what == 1)
                        platform::le::PutU32(mem, 0x351A + 4 * any(2), static_cast<DWORD>(rng()));
                    else if (what == 2)
                        platform::le::PutU16(mem, 0x3500 + 2 * any(2), static_cast<WORD>(rng()));
                    else if (what == 3 && streamBytes >= 128 && stream + streamBytes <= memSize) {
                        // A record's lap index or kind changed, its block's sum re-sealed.
                        const std::size_t block = 128 * any(streamBytes / 128);
                        BYTE* b = mem + stream + block;
                        const std::size_t rec = 6 * any(21);
                        b[rec + 1 + any(5)] = static_cast<BYTE>(rng());
                        DWORD sum = 0;
                        for (int i = 0; i < 126; ++i)
                            sum += b[i];
                        platform::le::PutU16(b, 126, static_cast<WORD>(sum));
                    } else if (what == 4)
                        mem[0x3600 + 64 * any(8) + any(64)] = static_cast<BYTE>(rng());
                    else
                        mem[any(memSize)] = static_cast<BYTE>(rng());
                }
            }
            const std::string image = dir.Write("damaged.IMD", img);
            const std::string runPath = dir.File("d.zoz");
            platform::DeleteFile(runPath);
            CQirGestioneIMDtoZOZ builder;
            const int result = builder.CreateZozFromImd(image, runPath, TestTexts());
            if (result != 1) {
                EXPECT_FALSE(platform::PathIsFile(runPath));
                continue;
            }
            Opened o;
            OpenRun(o, runPath);
            if (o.ok) {
                ++opened;
                EXPECT_EQ(o.run.header.lapCount, builder.GetLapCount());
                // open -> save -> reopen keeps the laps.
                LONG error = 0;
                ASSERT_EQ(error = trelvo::WriteZozFile(o.run, 600, runPath), trelvo::kZozOk) << error;
                Opened again;
                OpenRun(again, runPath);
                ASSERT_TRUE(again.ok) << again.error;
                EXPECT_EQ(again.run.header.lapCount, o.run.header.lapCount);
                EXPECT_EQ(again.run.header.measureCount, o.run.header.measureCount);
            } else {
                EXPECT_GT(o.error, 0);
            }
        }
        // The damage reaches the converters and the writer, not only the checks in front.
        EXPECT_GT(opened, rounds / 4) << model;
    }
}

// Names built from logger texts never leave the chosen folder.
TEST(RunFileNames, StayInTheChosenFolder) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"Mario Rossi-Lonato", "Mario Rossi-Lonato"},
        {"../../etc/passwd", "____etc_passwd"},
        {"..", "_"},
        {"a\\..\\b", "a___b"},
        {"track/name", "track_name"},
        {".hidden. ", "hidden"},
        {"  .shown. ", "  .shown"}, // a leading blank stays: the name is not hidden
        {" Alpha", " Alpha"},       // an empty first item of a composed name
        {"", "run"},
        {"line\nbreak", "line_break"},
        {"Lap 1.5", "Lap 1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SanitizeRunFileTitle(c.title), c.expected);
    }
    EXPECT_EQ(ComposeRunFilePath("/data/DATA", "../x", ".zoz"), "/data/DATA/__x.zoz");
    EXPECT_EQ(ComposeRunFilePath("/data/DATA/", "a/b", ".imd"), "/data/DATA/a_b.imd");
}

// The block logger's stored driver and current track, for the test dialog.
TEST(RunFileBuilder, BlockImageGivesItsStoredNames) {
    testsupport::TempDir dir;
    auto session = imagegen::DefaultSession(301);
    session.driver = "A driver with a long name";
    const std::string image = dir.Write("img", ImageOf(session));
    CQirConverterType6 reader;
    tagINFO_PROVA info;
    info.testName = "kept";
    ASSERT_EQ(reader.ReadTestNames(image, info), 1);
    EXPECT_EQ(info.driver, "A driver with a") << "cut to 15 characters without a line feed";
    EXPECT_EQ(info.track, "Lonato");
    EXPECT_EQ(info.testName, "kept");
    EXPECT_EQ(reader.ReadTestNames(dir.File("missing"), info), 17);
}

// The record-area converter's samples streamed into the run file from the
// image are the samples it gathers in memory.
TEST(RunFileBuilder, StreamedSamplesEqualTheGatheredOnes) {
    testsupport::TempDir dir;
    const std::string image = dir.Write("img", ImageOf(imagegen::DefaultSession(320)));
    CQirGestioneIMDtoZOZ builder;
    ASSERT_EQ(builder.CreateZozFromImd(image, dir.File("streamed.zoz"), TestTexts()), 1);

    CQirGestioneIMD file;
    ASSERT_EQ(file.Open(image, CFile::modeRead), 1);
    CQirGestioneDatiZOZ zoz;
    zoz.SetCapacities(4, 20000, 255, 1, 11184808);
    ASSERT_EQ(zoz.Allocate(), 1);
    CQirConverterType8State inMemory;
    ASSERT_EQ(inMemory.Convert(file.GetFile(), TestTexts(), zoz), 1);
    EXPECT_FALSE(zoz.m_sampleWriter);
    ASSERT_EQ(zoz.SetTargetFile(dir.File("gathered.zoz")), 1);
    ASSERT_EQ(zoz.WriteZozFile(), 1);

    const std::string a = testsupport::TempDir::Read(dir.File("streamed.zoz"));
    const std::string b = testsupport::TempDir::Read(dir.File("gathered.zoz"));
    ASSERT_EQ(a.size(), b.size());
    const std::size_t samplesAt = a.size() - 2 * static_cast<std::size_t>(zoz.m_nWords);
    ASSERT_GT(zoz.m_nWords, 0);
    EXPECT_TRUE(a.compare(samplesAt, std::string::npos, b, samplesAt, std::string::npos) == 0);
    EXPECT_FALSE(platform::PathIsFile(dir.File("streamed.zoz.part")));
}
