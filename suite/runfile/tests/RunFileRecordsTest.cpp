/*
 * Tests the fixed-size run-file records and their helpers. Each record's Read then Write must give
 * back random bytes exactly, and fields must come from their offsets low byte first, an unaligned
 * one among them. The tests also cover text fields converting to one-byte characters within their
 * size, the sampling-frequency code table, the expected length of each layout, block checksums and
 * the order of blocks in a version-600 file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <typeinfo>

#include "platform/ByteOrder.h"

#include "suite/runfile/RunFileRecords.h"

using namespace trelvo;

namespace {

std::vector<BYTE> RandomBytes(std::size_t n, unsigned seed) {
    // The seeded generator makes every run draw the same bytes, so a failure can be repeated. Each
    // byte is the low 8 bits of one draw.
    std::mt19937 rng(seed);
    std::vector<BYTE> b(n);
    for (BYTE& c : b)
        c = static_cast<BYTE>(rng());
    return b;
}

template <class Record> void ExpectByteExactRoundTrip(unsigned seed) {
    // Random bytes, NaN float patterns included, must come back unchanged.
    std::vector<BYTE> in = RandomBytes(Record::kSize, seed);
    Record r;
    r.Read(in.data());
    // Filling with 0xEE makes a byte that Write leaves untouched show as a mismatch, wherever the
    // input byte is not 0xEE.
    std::vector<BYTE> out(Record::kSize, 0xEE);
    r.Write(out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(in[i], out[i]) << typeid(Record).name() << " byte " << i;
}

} // namespace

TEST(RunFileRecords, EveryRecordRoundTripsByteForByte) {
    for (unsigned seed : {1u, 2u, 3u}) {
        ExpectByteExactRoundTrip<tagZOZ_BLOCKHEADER>(seed);
        ExpectByteExactRoundTrip<tagZOZ_HEADER>(seed);
        ExpectByteExactRoundTrip<tagZOZ_RUNHEADER>(seed);
        ExpectByteExactRoundTrip<tagZOZ_TESTINFO>(seed);
        ExpectByteExactRoundTrip<tagZOZ_TESTINFO_EXT>(seed);
        ExpectByteExactRoundTrip<tagZOZ_LOGGERINFO>(seed);
        ExpectByteExactRoundTrip<tagZOZ_MEASURE>(seed);
        ExpectByteExactRoundTrip<tagZOZ_MEASURE_EXT>(seed);
        ExpectByteExactRoundTrip<tagZOZ_OLDMEASURE>(seed);
        ExpectByteExactRoundTrip<tagZOZ_LAP>(seed);
        ExpectByteExactRoundTrip<tagZOZ_LAP_EXT>(seed);
        ExpectByteExactRoundTrip<tagZOZ_RUN>(seed);
        ExpectByteExactRoundTrip<tagZOZ_CC>(seed);
    }
}

TEST(RunFileRecords, FieldsSitAtTheirOffsets) {
    std::vector<BYTE> h(tagZOZ_HEADER::kSize, 0);
    // Multi-byte fields are low byte first: 0x58, 0x02 is 0x0258, which is 600.
    h[0] = 0x52; // "RD"
    h[1] = 0x44;
    h[2] = 0x58; // 600
    h[3] = 0x02;
    h[96] = 3;
    h[98] = 0xFE; // -2
    h[99] = 0xFF;
    // 0xFFFF read as a signed 16-bit value is -1.
    h[118] = 0xFF;
    h[119] = 0xFF;
    // Bytes 121 to 124 hold 0x10, 0, 0, 0x01, which read low byte first give 0x01000010.
    h[121] = 0x10; // the unaligned u32 at 121
    h[124] = 0x01;
    h[147] = 7;
    tagZOZ_HEADER header;
    header.Read(h.data());
    EXPECT_EQ(header.signature, kZozSignature);
    EXPECT_EQ(header.version, 600);
    EXPECT_EQ(header.measureCount, 3);
    EXPECT_EQ(header.lapCount, -2);
    EXPECT_EQ(header.speedReference, -1);
    EXPECT_EQ(header.sampleDataLength, 0x01000010u);
    EXPECT_EQ(header.bestLapRunId, 7);

    std::vector<BYTE> lap(tagZOZ_LAP::kSize, 0);
    lap[38] = 0x81;
    lap[43] = 0x10;      // first split mark
    // The split marks sit 4 bytes apart from 43, so the tenth is at 43 + 9*4.
    lap[43 + 36] = 0x20; // tenth split mark
    lap[83] = 5;
    lap[118] = 0xE8; // 1000
    lap[119] = 0x03;
    tagZOZ_LAP l;
    l.Read(lap.data());
    EXPECT_EQ(l.kind, 0x81);
    EXPECT_EQ(l.splitMarks[0], 0x10u);
    EXPECT_EQ(l.splitMarks[9], 0x20u);
    EXPECT_EQ(l.runId, 5);
    EXPECT_EQ(l.lapTime, 1000u);

    tagZOZ_RUN run;
    run.dateTime = 0x0102030405060708;
    run.SetVehicleWeight(80.5f);
    std::vector<BYTE> r(tagZOZ_RUN::kSize, 0);
    run.Write(r.data());
    // The 8-byte dateTime starts at 557 with its lowest byte, so its top byte lands at 564.
    EXPECT_EQ(r[557], 0x08);
    EXPECT_EQ(r[564], 0x01);
    EXPECT_FLOAT_EQ(platform::le::F32(r.data(), 593), 80.5f);
}

TEST(RunFileRecords, TextFieldsConvertAndStayWithinTheirSize) {
    tagZOZ_TESTINFO info;
    // The UTF-8 pair C3 A9 is stored as the single byte 0xE9 followed by a terminator, and ZozText
    // turns it back into UTF-8.
    SetZozText(info.vehicle, "Kart \xC3\xA9"); // é is one byte in the file
    EXPECT_EQ(info.vehicle[5], 0xE9);
    EXPECT_EQ(info.vehicle[6], 0);
    EXPECT_EQ(ZozText(info.vehicle), "Kart \xC3\xA9");
    // A field without a terminator yields all its bytes.
    info.testName.fill('x');
    EXPECT_EQ(ZozText(info.testName).size(), 40u);
    SetZozText(info.testName, std::string(60, 'y'));
    // 60 characters in a 40-byte field keep 39 and leave room for the terminator.
    EXPECT_EQ(ZozText(info.testName), std::string(39, 'y'));
}

TEST(RunFileRecords, SamplingFrequencyTable) {
    // Each code maps to a rate and a period in milliseconds, for example code 9 to 5 and 200.
    // Codes without a rate (10, 13, -1) give rate 0 and period 32000.
    struct Row {
        SHORT code, rate, period;
    } rows[] = {{0, 1, 1000},   {1, 2, 500},  {2, 10, 100}, {3, 20, 50},    {4, 50, 20},
                {5, 100, 10},   {6, 200, 5},  {7, 500, 2},  {8, 1000, 1},   {9, 5, 200},
                {10, 0, 32000}, {11, 4, 250}, {12, 8, 125}, {13, 0, 32000}, {-1, 0, 32000}};
    for (const Row& r : rows) {
        EXPECT_EQ(ZozSampleRate(r.code), r.rate) << r.code;
        EXPECT_EQ(ZozSamplePeriodMs(r.code), r.period) << r.code;
    }
}

TEST(RunFileRecords, ExpectedLengthRule) {
    // 2272 head bytes + 3*1056 + 10*288 + 4128 + 2*96 = 12640, and adding 5000 sample bytes gives
    // 17640.
    EXPECT_EQ(ZozExpectedFileLength(600, 3, 10, 1, 2, 5000), 17640u);
    EXPECT_EQ(Zoz600SampleOffset(3, 10, 1, 2) + 5000, 17640u);
    EXPECT_EQ(ZozExpectedFileLength(451, 2, 3, 0, 0, 900), 510u + 2 * 668 + 3 * 134 + 900);
    // Versions 500 and 550: whole 64 KiB areas after the records.
    EXPECT_EQ(ZozExpectedFileLength(500, 2, 3, 0, 0, 100), 65536u + 100);
    // A 500 file has one whole area after the records. A 550 file has three: measure 0, measure 1
    // and the data.
    EXPECT_EQ(ZozExpectedFileLength(550, 2, 3, 0, 0, 100), 3u * 65536 + 100);
    EXPECT_EQ(ZozNextPadBoundary(2048), 65536u);
    EXPECT_EQ(ZozNextPadBoundary(65536), 131072u); // a whole area when already on a boundary
}

TEST(RunFileRecords, BlocksCarryTheSumOfTheirBodyOnly) {
    std::vector<BYTE> body = {0xFF, 0xFF, 0x01};
    std::vector<BYTE> second = {0x02};
    std::vector<BYTE> out;
    AppendZozBlock(out, kZozTagGG, body.data(), body.size(), second.data(), second.size());
    ASSERT_EQ(out.size(), 32u + 4);
    tagZOZ_BLOCKHEADER h;
    h.Read(out.data());
    EXPECT_EQ(h.tag, kZozTagGG);
    EXPECT_EQ(h.version, 600);
    // The sum covers both body parts but not the block header: 255 + 255 + 1 + 2 = 513. The header
    // is 32 bytes, with bytes 8 to 31 zero.
    EXPECT_EQ(h.checksum, 0xFFu + 0xFF + 1 + 2);
    for (std::size_t i = 8; i < 32; ++i)
        EXPECT_EQ(out[i], 0) << i;
    // The sum wraps in 32 bits instead of overflowing.
    std::vector<BYTE> big(17000000, 0xFF);
    // 17000000 * 255 = 4335000000 passes 2^32, so the expected value is the sum modulo 2^32, which
    // is 40032704.
    EXPECT_EQ(ZozByteSum(big.data(), big.size()), static_cast<DWORD>(17000000ull * 255));
}

TEST(RunFileRecords, BuildZoz600LaysOutBlocksInOrder) {
    tagZOZ_FILE600 f;
    f.header.signature = kZozSignature;
    f.header.version = 600;
    f.measures.resize(2);
    f.laps.resize(3);
    f.runs.resize(1);
    f.ccs.resize(1);
    std::vector<BYTE> samples = {1, 2, 3, 4};
    std::vector<BYTE> out = BuildZoz600(f, samples.data(), samples.size());
    // The head blocks take 2272 bytes (1056 + 1056 + 160), then come 1056 per measure, 288 per
    // lap, 4128 per run and 96 per cc. That puts the samples at 9472.
    const std::size_t sampleAt = 2272 + 1056 * 2 + 288 * 3 + 4128 + 96;
    ASSERT_EQ(out.size(), sampleAt + 4);
    auto tagAt = [&out](std::size_t at) { return platform::le::U16(out, at); };
    EXPECT_EQ(tagAt(0), kZozTagRD);
    EXPECT_EQ(tagAt(1056), kZozTagPP);
    EXPECT_EQ(tagAt(2112), kZozTagII);
    EXPECT_EQ(tagAt(2272), kZozTagMM);
    EXPECT_EQ(tagAt(2272 + 1056), kZozTagMM);
    EXPECT_EQ(tagAt(2272 + 2112), kZozTagGG);
    EXPECT_EQ(tagAt(2272 + 2112 + 3 * 288), kZozTagRR);
    EXPECT_EQ(tagAt(sampleAt - 96), kZozTagCC);
    EXPECT_EQ(out[sampleAt], 1);
}
