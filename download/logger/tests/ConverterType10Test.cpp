// The converter of the run-table loggers (models 101 and 111): scan rotation,
// check marks, lap and split events, module records and the run file they
// give, with channels from a test source and capacities of the test's choice
// (the models' own sizing carries nothing); damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "suite/runfile/ZozReader.h"
#include "download/logger/ConverterType10.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/support/QuietMessageBoxes.h"
#include "tests/support/TempDir.h"

using namespace scarvon;

namespace {

namespace le = platform::le;

class TestSource : public IType10ChannelSource {
public:
    std::vector<BYTE> slots{0, 1};
    bool LoggerChannels(LONG model, std::vector<tagINFO_MIS_ADD>& out) override {
        out.clear();
        if (model != 101 && model != 111) return false;
        for (int k = 0; k < 6; ++k) {
            tagINFO_MIS_ADD c;
            c.number = static_cast<DWORD>(k);
            c.name = "CH" + std::to_string(k);
            c.unit = "V";
            c.sensorCode = 7;
            c.scaleEnd = 100.0f;
            out.push_back(c);
        }
        return true;
    }
    std::vector<BYTE> ScanSlots(LONG) override { return slots; }
    bool ModuleChannels(LONG type, std::vector<tagINFO_MIS_ADD>& out) override {
        out.clear();
        // The record's byte 1, its first word's tag, names the module type.
        if (type != 0xD4) return false;
        out.resize(2);
        out[0].name = "EXP1";
        out[1].name = "EXP2";
        return true;
    }
    DWORD RateHz(DWORD) override { return 10; }
};

// A model-101 memory image written from the layout: run table, lap entries
// and the word stream.
struct Type10Image {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x10000 + 0x40000, 0);
    std::vector<std::uint8_t> stream;
    std::uint8_t sum = 0;

    Type10Image() {
        std::memcpy(bytes.data(), "IMD", 4);
        le::PutU32(bytes.data(), 4, 600);
        le::PutU32(bytes.data(), 256 + 4, 101);
    }
    BYTE* Mem() { return bytes.data() + 0x10000; }
    void Run(int slot, int number, int firstLap, int lastLap) {
        BYTE* r = Mem() + 0x4000 + 128 * slot;
        le::PutU16(r, 0, static_cast<WORD>(number));
        le::PutU16(r, 2, static_cast<WORD>(firstLap));
        le::PutU16(r, 4, static_cast<WORD>(lastLap));
        r[12] = 0x30;
        r[13] = 0x14;
        r[14] = 0x12;
        r[16] = 0x05;
        r[17] = 0x24;
        std::memcpy(r + 18, "Driver", 6);
        std::memcpy(r + 50, "Track", 5);
    }
    void Lap(int index, int run, int number, DWORD timeMs, std::vector<DWORD> splits = {}) {
        BYTE* e = Mem() + 0x10000 + 64 * index;
        le::PutU16(e, 0, static_cast<WORD>(run));
        le::PutU16(e, 2, static_cast<WORD>(number));
        le::PutU32(e, 4, timeMs / 10);
        for (std::size_t k = 0; k < splits.size(); ++k)
            le::PutU32(e, 8 + 4 * k, splits[k] / 10);
        e[55] = static_cast<BYTE>(splits.size());
    }
    void Word(WORD w) {
        stream.push_back(static_cast<std::uint8_t>(w));
        stream.push_back(static_cast<std::uint8_t>(w >> 8));
        sum = static_cast<std::uint8_t>(sum + (w & 0xFF) + (w >> 8));
    }
    void Check() {
        const std::uint8_t b0 = sum;
        Word(static_cast<WORD>(b0 | 0xD000));
        sum = 0;
    }
    void Event(std::uint8_t kind, WORD w1, DWORD time, std::uint8_t code = 1) {
        const std::uint8_t before = sum;
        Word(static_cast<WORD>(kind | 0xD200));
        for (WORD w : {w1, static_cast<WORD>(time), static_cast<WORD>(time >> 16), WORD{0}}) {
            stream.push_back(static_cast<std::uint8_t>(w));
            stream.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        stream.push_back(before);
        stream.push_back(code);
        sum = 0;
    }
    // A module record: 16 bytes from its 0xD4 word (byte 1 is that word's
    // tag and names the module type), byte 2 the key, byte 15 their sum;
    // parsing goes on 18 bytes after the word.
    void Module(std::uint8_t key, bool sealed = true) {
        std::uint8_t rec[18] = {0x00, 0xD4, key, 1, 2, 3};
        std::uint8_t s8 = 0;
        for (int i = 0; i < 15; ++i)
            s8 = static_cast<std::uint8_t>(s8 + rec[i]);
        rec[15] = static_cast<std::uint8_t>(sealed ? s8 : s8 + 1);
        stream.insert(stream.end(), rec, rec + 18);
        sum = static_cast<std::uint8_t>(sum + 0xD4);
    }
    std::string Write(testsupport::TempDir& dir, const std::string& name) {
        std::vector<std::uint8_t> out = bytes;
        out.resize(0x10000 + 0x40000);
        out.insert(out.end(), stream.begin(), stream.end());
        out.insert(out.end(), 512, 0xFF);
        return dir.Write(name, out);
    }
};

int ConvertImage(const std::string& path, CQirConverterType10State& converter, CQirGestioneDatiZOZ& zoz) {
    CQirGestioneIMD image;
    if (image.Open(path, CFile::modeRead) != 1) return -100;
    zoz.SetCapacities(10, 100, 10, 1, 1 << 20);
    if (!zoz.Allocate()) return -101;
    tagINFO_PROVA info;
    info.runName = "run.zoz";
    info.testName = "A long test name of forty characters!!";
    return converter.Convert(image.GetFile(), info, zoz);
}

// Writes the converted structures as a run file and reads it back: the
// reader's code, or -1 when the file could not be written.
LONG WriteAndRead(CQirGestioneDatiZOZ& zoz, const std::string& path, trelvo::RunData& run) {
    if (zoz.SetTargetFile(path) != 1 || zoz.WriteZozFile() != 1) return -1;
    return trelvo::ReadZozFile(path, run);
}

} // namespace

TEST(ConverterType10, ScanRotationChecksEventsAndSplits) {
    testsupport::TempDir dir;
    TestSource source;
    source.slots = {3, 24, 5};
    Type10Image img;
    img.Run(0, 1, 0, 1);
    img.Run(1, 2, 5, 3); // last lap below the first: no laps
    img.Lap(0, 1, 1, 6000, {2000});
    img.Lap(1, 1, 2, 5000);
    img.Lap(3, 2, 3, 4000);
    // Lap position 0: words to keys 3, 5, 3, 5, a good check mark, then one
    // whose sum is off, a split event (K 15, split 3), a split with W1 0x7000,
    // and the lap event.
    for (WORD v : {100, 200, 101, 201})
        img.Word(v);
    img.Check();
    img.Word(102);
    img.Word(202);
    img.sum = static_cast<std::uint8_t>(img.sum + 1); // the next check mark is off by one
    img.Check();
    img.Event(15, 0x3000, 1234);
    img.Event(15, 0x7000, 777);
    img.Event(1, 0x0001, 6000, 9);
    // Lap position 1: one word, a module record (and a damaged one), the lap event.
    img.Word(103);
    img.Module(4);
    img.Module(6, false);
    img.Event(1, 0x0002, 5000);
    const std::string path = img.Write(dir, "img101");

    // The key-5 channel is the test source's sixth channel (keys 0..5).
    CQirConverterType10State converter(source);
    CQirGestioneDatiZOZ zoz;
    ASSERT_EQ(ConvertImage(path, converter, zoz), 1);
    EXPECT_EQ(converter.GetChannelCount(3), 4u);
    EXPECT_EQ(converter.GetChannelCount(5), 3u);
    EXPECT_EQ(converter.GetChannelCount(0), 0u);
    EXPECT_EQ(converter.GetDataWords(), 7u);
    ASSERT_EQ(converter.GetLapPositions(), 2);
    const tagINFO_DATI_GIRO* lap0 = converter.GetLapData(0);
    EXPECT_EQ(lap0->dataWords, 6u);
    EXPECT_EQ(lap0->checkErrors, 1) << "the check mark off by one";
    EXPECT_EQ(lap0->eventSplits[2], 1234u);
    EXPECT_EQ(lap0->eventSplits[0], 777u);
    EXPECT_EQ(lap0->splitKinds[2], 15);
    EXPECT_EQ(lap0->eventTime, 6000u);
    EXPECT_EQ(lap0->w5Code, 9u);
    EXPECT_EQ(lap0->sampleTime, 6000u) << "data words x 1000 ms";
    EXPECT_EQ(converter.GetCheckFailures(), 1u);
    // The sealed module is kept with its two channels padded for 6 s + 1 word
    // at 10 Hz (bounded by the words the image holds); the damaged one is ignored.
    const tagDATI_MODULO_EXP* module = converter.GetModule(4);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->channels.GetCount(), 2u);
    EXPECT_GT(module->sampleTotal, 0u);
    EXPECT_EQ(converter.GetModule(6), nullptr);

    // The records: 6 measures, laps 0 and 1 of run 1, runs 1 and 2.
    EXPECT_EQ(zoz.m_nMeasures, 6);
    EXPECT_EQ(zoz.m_nLaps, 2);
    EXPECT_EQ(zoz.m_nRuns, 2);
    EXPECT_EQ(zoz.m_nWords, 7);
    EXPECT_EQ(zoz.laps[0].lapTime, 6000u);
    EXPECT_EQ(zoz.laps[0].splitMarks[0], 2000u);
    EXPECT_EQ(zoz.laps[1].duration, 1000u);
    EXPECT_EQ(zoz.laps[1].start, 6000u);
    EXPECT_EQ(zoz.header.loggerModel, 15);
    EXPECT_EQ(trelvo::ZozText(zoz.testInfo.track), "Track");
    EXPECT_EQ(trelvo::ZozText(zoz.testInfo.testName), "A long test name of forty character")
        << "35 characters";
    // Key order: key 3's words, then key 5's.
    EXPECT_EQ(zoz.samples[0], 100);
    EXPECT_EQ(zoz.samples[2], 102);
    EXPECT_EQ(zoz.samples[3], 103);
    EXPECT_EQ(zoz.samples[4], 200);
}

TEST(ConverterType10, RunFileOpensAndTheModelsOwnSizingRefusesIt) {
    testsupport::QuietMessageBoxes boxes;
    testsupport::TempDir dir;
    TestSource source;
    Type10Image img;
    img.Run(0, 1, 0, 2);
    for (int i = 0; i < 3; ++i)
        img.Lap(i, 1, i + 1, 3000 + 100 * static_cast<DWORD>(i));
    for (int lap = 0; lap < 3; ++lap) {
        for (int w = 0; w < 6; ++w)
            img.Word(static_cast<WORD>(lap * 10 + w));
        img.Check();
        img.Event(1, static_cast<WORD>(lap + 1), 3000);
    }
    const std::string path = img.Write(dir, "img101");
    CQirConverterType10State converter(source);
    CQirGestioneDatiZOZ zoz;
    ASSERT_EQ(ConvertImage(path, converter, zoz), 1);
    trelvo::RunData run;
    const LONG error = WriteAndRead(zoz, dir.File("run.zoz"), run);
    ASSERT_EQ(error, trelvo::kZozOk) << error;
    EXPECT_EQ(run.header.lapCount, 3);
    EXPECT_EQ(run.runs.size(), 1u);
    EXPECT_EQ(run.header.measureCount, 6);
    EXPECT_EQ(run.measures[0].sampleCount, 9u);
    EXPECT_EQ(run.laps[2].lapTime, 3200u);

    // Through the builder, the model's zero sizing refuses the same image.
    CQirGestioneIMDtoZOZ builder;
    tagINFO_PROVA info;
    EXPECT_EQ(builder.CreateZozFromImd(path, dir.File("refused.zoz"), info), 0);
    EXPECT_EQ(builder.GetLastMessage(), kMsgOverCapacity);
    EXPECT_FALSE(platform::PathIsFile(dir.File("refused.zoz")));
}

// Damaged streams and tables: counts, indexes, kinds and check bytes (the
// check marks re-sealed); the conversion ends cleanly and its file opens or
// is refused with a code.
TEST(ConverterType10, DamagedImagesGiveCleanResults) {
    testsupport::QuietMessageBoxes boxes;
    testsupport::TempDir dir;
    TestSource source;
    Type10Image img;
    img.Run(0, 1, 0, 9);
    img.Run(1, 2, 10, 19);
    for (int i = 0; i < 20; ++i)
        img.Lap(i, i < 10 ? 1 : 2, i + 1, 3000, {1000, 2000});
    for (int lap = 0; lap < 20; ++lap) {
        for (int w = 0; w < 12; ++w)
            img.Word(static_cast<WORD>(w * 3));
        img.Check();
        if (lap % 3 == 0) img.Module(static_cast<std::uint8_t>(lap));
        img.Event(lap % 2 ? 14 : 1, static_cast<WORD>(0x2000 | (lap + 1)), 3000);
        img.Event(1, static_cast<WORD>(lap + 1), 3000);
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Type10Image d = img;
        auto any = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        for (int h = 0, hits = 1 + static_cast<int>(rng() % 4); h < hits; ++h) {
            switch (rng() % 5) {
            case 0:
                le::PutU16(d.Mem() + 0x4000 + 128 * any(3), 2 * (1 + any(2)), static_cast<WORD>(rng()));
                break;
            case 1:
                d.Mem()[0x10000 + 64 * any(24) + any(64)] = static_cast<BYTE>(rng());
                break;
            case 2:
                d.stream[2 * any(d.stream.size() / 2) + 1] = static_cast<std::uint8_t>(0xD0 + any(8));
                break;
            case 3:
                d.stream[any(d.stream.size())] = static_cast<std::uint8_t>(rng());
                break;
            default:
                d.stream.resize(any(d.stream.size()));
                break;
            }
        }
        const std::string path = d.Write(dir, "d101");
        CQirConverterType10State converter(source);
        CQirGestioneDatiZOZ zoz;
        const int result = ConvertImage(path, converter, zoz);
        if (result != 1) {
            EXPECT_EQ(result, kConvertOverCapacity);
            continue;
        }
        EXPECT_LE(zoz.m_nLaps, 100);
        if (zoz.m_nLaps == 0 || zoz.m_nRuns == 0) continue;
        // A run file never takes the name of another: each round's is new.
        platform::DeleteFile(dir.File("d.zoz"));
        ASSERT_EQ(zoz.SetTargetFile(dir.File("d.zoz")), 1);
        ASSERT_EQ(zoz.WriteZozFile(), 1);
        trelvo::RunData run;
        const LONG error = trelvo::ReadZozFile(dir.File("d.zoz"), run);
        if (error == trelvo::kZozOk) {
            EXPECT_EQ(run.header.lapCount, zoz.m_nLaps);
        } else {
            EXPECT_GT(error, 0);
        }
    }
}

// A run number that the run table repeats: the map keeps the first record,
// and the laps of every record reach the run file, with the best lap among
// all of them.
TEST(ConverterType10, ARepeatedRunNumberKeepsItsFirstRecordAndEveryLap) {
    testsupport::TempDir dir;
    TestSource source;
    Type10Image img;
    img.Run(0, 1, 0, 1);
    img.Run(1, 1, 2, 2);
    BYTE* repeated = img.Mem() + 0x4000 + 128;
    std::memcpy(repeated + 50, "Other", 5);
    img.Lap(0, 1, 1, 12000);
    img.Lap(1, 1, 2, 10000);
    img.Lap(2, 1, 9, 500);
    for (int lap = 0; lap < 3; ++lap) {
        img.Word(static_cast<WORD>(lap));
        img.Check();
        img.Event(1, static_cast<WORD>(lap + 1), 1000);
    }
    const std::string path = img.Write(dir, "img101");
    CQirConverterType10State converter(source);
    CQirGestioneDatiZOZ zoz;
    ASSERT_EQ(ConvertImage(path, converter, zoz), 1);
    trelvo::RunData run;
    ASSERT_EQ(WriteAndRead(zoz, dir.File("run.zoz"), run), trelvo::kZozOk);
    ASSERT_EQ(run.header.lapCount, 3);
    const int numbers[] = {1, 2, 9};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.laps[static_cast<std::size_t>(i)].number, numbers[i]) << i;
    EXPECT_EQ(run.laps[2].lapTime, 500u);
    EXPECT_EQ(run.header.bestLapNumber, 9);
    EXPECT_EQ(run.header.bestLapDuration, 500u);
    ASSERT_EQ(run.runs.size(), 1u);
    EXPECT_EQ(trelvo::ZozText(zoz.testInfo.track), "Track") << "the first record of run 1";
}
