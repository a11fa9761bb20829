// The simulated logger driven through the real transport and protocol code:
// block, area and page reads answer the generated memory exactly; the memory
// header splits into the record-area image's parts; the logger picked by
// FENNO_SIMULATED_LOGGER; and damaged logger answers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "SimulatedLink.h"
#include "download/link/LoggerInfo.h"
#include "download/link/LoggerProtocol.h"
#include "download/logger/MemoryHeader.h"
#include "platform/ByteOrder.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace scarvon;

namespace {

// Adds one helper on top of the simulated link; each test attaches a model, opens the device and
// compares what the protocol code returns with the logger's generated memory.
class SimulatedLoggerTest : public SimulatedLinkTest {
protected:
    // Reads an area the way the downloads do: begin, then 256-byte blocks
    // announced with bit 23 of the address word, then end.
    std::vector<BYTE> ReadArea(DWORD begin, DWORD bytes) {
        // The buffer starts zeroed and only whole blocks are read while k*256 <= bytes, so 0x20000
        // bytes are 512 blocks, and a count such as 300 would read one block and leave its last 44
        // bytes zero.
        std::vector<BYTE> out(bytes, 0);
        EXPECT_TRUE(SendLoggerCommand(14, begin, 0, 0, 0, 0, 0, 0));
        for (DWORD k = 1; k * 256 <= bytes; ++k) {
            // The address word carries k*256, so the first block is announced as 0x800100 while
            // its data lands at offset (k-1)*256 = 0.
            EXPECT_TRUE(SendLoggerCommand(12, 1, (k * 256) | 0x800000, 256, 0, 0, 0, 0));
            EXPECT_EQ(ReadPipe81(out.data() + (k - 1) * 256, 256), 256);
        }
        // The end subcommand is sent even after failed expectations, since EXPECT does not return,
        // so the next ReadArea begins a fresh area.
        EXPECT_TRUE(SendLoggerCommand(14, kSubEndAreaRead, 0, 0, 0, 0, 0, 0));
        return out;
    }
};

// The whole 0x20000-byte sample area, read as 512 blocks, must equal the logger's memory byte for
// byte.
TEST_F(SimulatedLoggerTest, BlockLoggerServesItsWholeMemoryBlockByBlock) {
    Attach(301);
    ASSERT_TRUE(OpenLoggerDevice());
    const auto image = ReadArea(kSubBeginSampleArea, 0x20000);
    EXPECT_EQ(image, logger->Memory().memory);
}

TEST_F(SimulatedLoggerTest, RecordAreaLoggerServesHeaderAndAreas) {
    Attach(320);
    ASSERT_TRUE(OpenLoggerDevice());
    BYTE block[32], ring[26];
    MemoryRingGeometry geometry;
    MemoryAreaSizes sizes;
    // The manual clock measures the waits the header read asks for, not real time.
    const auto before = clock.TickMs();
    ASSERT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 0);
    EXPECT_GE(clock.TickMs() - before, 500u); // the logger gets its pause
    const auto& m = logger->Memory();
    // The 32-byte block is the header's first 32 bytes and the 26-byte ring part is the header
    // from offset 64.
    EXPECT_EQ(std::memcmp(block, m.memoryHeader.data(), 32), 0);
    EXPECT_EQ(std::memcmp(ring, m.memoryHeader.data() + 64, 26), 0);
    // These geometry values are those of model 320's default session, whose sample ring length
    // matches its generated sample area.
    EXPECT_EQ(geometry.recordRingLength, 20000u);
    EXPECT_EQ(geometry.sampleRingLength, m.sampleArea.size());
    EXPECT_EQ(geometry.namesEntryCount, 51u);
    // Five laps of 64 bytes: 320 bytes, two blocks; the sample stream is whole blocks already.
    EXPECT_EQ(sizes.RecordBytes(), 512u);
    EXPECT_EQ(sizes.SampleBytes(), m.sampleArea.size());
    EXPECT_EQ(sizes.NamesBytes(), 1792u);
    // Total is the plain sum of the three rounded sizes.
    EXPECT_EQ(sizes.Total(), 512u + m.sampleArea.size() + 1792u);

    // Each area is read at its rounded size and compared from the area's start, so only the bytes
    // requested are checked.
    const auto records = ReadArea(kSubBeginRecordArea, static_cast<DWORD>(sizes.RecordBytes()));
    EXPECT_TRUE(std::equal(records.begin(), records.end(), m.recordArea.begin()));
    const auto names = ReadArea(kSubBeginNamesArea, static_cast<DWORD>(sizes.NamesBytes()));
    EXPECT_TRUE(std::equal(names.begin(), names.end(), m.namesArea.begin()));
    const auto samples = ReadArea(kSubBeginSampleArea, static_cast<DWORD>(sizes.SampleBytes()));
    EXPECT_EQ(samples, m.sampleArea);

    // Erased: both rings are empty.
    ASSERT_TRUE(EraseLoggerMemory());
    // After the erase the header read ends with 5 instead of 0.
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 5);
}

TEST_F(SimulatedLoggerTest, MemoryHeaderFailures) {
    Attach(302);
    BYTE block[32], ring[26];
    MemoryRingGeometry geometry;
    MemoryAreaSizes sizes;
    // failCommand = 1 makes the header read end with 11, failCommand = 2 with 7, and a failed read
    // with 12.
    logger->Faults().failCommand = 1;
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 11);
    logger->Reset();
    logger->Faults().failCommand = 2;
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 7);
    logger->Reset();
    // The faults are cleared before failRead is set, so the read fault is the only one in force.
    logger->Faults() = {};
    logger->Faults().failRead = 1;
    EXPECT_EQ(ReadMemoryHeaderParts(block, ring, geometry, sizes), 12);
}

TEST(SplitMemoryHeaderTest, RingsWrapAndSizesRoundOnlyWhenPartial) {
    // Each case builds a header holding only the ring fields and checks SplitMemoryHeader's result
    // and sizes without any device; the expected sizes are 64-bit.
    struct Case {
        std::uint16_t first, last;
        std::uint32_t start, end, ringRecords, ringBytes, entries, entrySize;
        std::uint64_t records, samples, names;
        int result;
    } cases[] = {
        {0, 4, 0, 0x1000, 20000, 0x800000, 51, 32, 256, 0x1000, 1792, 0},          // whole: unchanged
        {0, 5, 0, 0x1001, 20000, 0x800000, 51, 32, 512, 0x1100, 1792, 0},          // partial: next block
        {19998, 2, 0x7FFF00, 0x100, 20000, 0x800000, 51, 32, 256, 0x200, 1792, 0}, // both rings wrap
        {7, 7, 0x40, 0x40, 20000, 0x800000, 51, 32, 0, 0, 1792, 5},                // empty
        // Values no logger should send still give sizes, never a wrapped one.
        {0, 0, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x100000000ull,
         0xFFFFFFFE00000100ull, 0},
    };
    for (const auto& c : cases) {
        BYTE h[256] = {};
        auto put16 = [&](int o, std::uint32_t v) {
            platform::le::PutU16(h, o, static_cast<std::uint16_t>(v));
        };
        auto put32 = [&](int o, std::uint32_t v) { platform::le::PutU32(h, o, v); };
        put16(64, c.first);
        put16(66, c.last);
        // With first 19998, last 2 and 20000 records the count is 2 - 19998 + 20000 = 4 records of
        // 64 bytes, 256; the samples wrap as 0x800000 - 0x7FFF00 + 0x100 = 0x200.
        put32(72, c.start);
        put32(76, c.end);
        put32(128, c.ringRecords);
        put32(132, c.ringBytes);
        // Names are entries times entry size: 51 * 32 = 1632 bytes, not whole blocks, so 1792; in
        // the last case 0xFFFFFFFF * 0xFFFFFFFF = 0xFFFFFFFE00000001 rounds up to
        // 0xFFFFFFFE00000100.
        put32(136, c.entries);
        put32(140, c.entrySize);
        BYTE block[32], ring[26];
        MemoryRingGeometry g;
        MemoryAreaSizes s;
        // Result 5 appears only where both rings are empty; in the last case first == last gives
        // zero record bytes, but the non-empty sample ring keeps the result 0.
        EXPECT_EQ(SplitMemoryHeader(h, block, ring, g, s), c.result);
        EXPECT_EQ(s.RecordBytes(), c.records) << c.first << ".." << c.last;
        // In the last case 0xFFFFFFFE wrapped sample bytes round up to 0x100000000, which needs
        // more than 32 bits.
        EXPECT_EQ(s.SampleBytes(), c.samples) << c.start << ".." << c.end;
        EXPECT_EQ(s.NamesBytes(), c.names);
        EXPECT_EQ(s.Total(), c.records + c.samples + c.names);
    }
}

// Model 398 is read in 64 KiB pages through ReadMemoryBlock and its 8192-byte configuration
// through ReadBlocks32.
TEST_F(SimulatedLoggerTest, PageLoggerServesConfigurationAndPages) {
    Attach(398);
    ASSERT_TRUE(OpenLoggerDevice());
    const auto& m = logger->Memory();
    std::vector<BYTE> page(65536);
    for (DWORD p = 0; p < 3; ++p) {
        ASSERT_TRUE(ReadMemoryBlock(page.data(), 65536, p, 1));
        // Page p must match the logger's pages from byte p*65536; page 2, for example, starts at
        // 131072.
        EXPECT_TRUE(std::equal(page.begin(), page.end(), m.pages.begin() + p * 65536)) << p;
    }
    EXPECT_NE(page[0], 0xFF - 1);
    std::vector<BYTE> config(8192);
    ASSERT_TRUE(ReadBlocks32(config.data()));
    EXPECT_TRUE(std::equal(config.begin(), config.end(), m.configMemory.begin()));
}

// With the factory installed the variable chooses what the bus attaches; each block sets its plan
// in its own scope.
TEST_F(SimulatedLoggerTest, TheVariableNamesTheLoggerAndItsFaults) {
    simlogger::InstallSimulatedLoggerFactory();
    {
        testsupport::ScopedEnv plan("FENNO_SIMULATED_LOGGER", "model=302;unplug=4");
        tagZOZ_LOGGERINFO record;
        EXPECT_EQ(ReadLoggerHeader(record), 0u); // the fourth command meets an unplugged logger
        // The plan's logger is detached so the next plan starts on an empty bus.
        platform::SimulatedUsbBus::DetachAll();
    }
    {
        // A bare model number is accepted as a plan, and ReadLoggerHeader returns that model.
        testsupport::ScopedEnv plan("FENNO_SIMULATED_LOGGER", "320");
        tagZOZ_LOGGERINFO record;
        EXPECT_EQ(ReadLoggerHeader(record), 320u);
        CloseLoggerDevice();
        platform::SimulatedUsbBus::DetachAll();
    }
    {
        // Keys may also be separated by commas; a busy logger fails the open and sets the busy
        // flag to 1.
        testsupport::ScopedEnv plan("FENNO_SIMULATED_LOGGER", "model=311,busy=1");
        EXPECT_FALSE(OpenLoggerDevice());
        EXPECT_EQ(GetUsbLinkState().busy, 1);
        platform::SimulatedUsbBus::DetachAll();
    }
    // An unknown model, an unknown key, a non-numeric model and an empty plan each give no logger.
    for (const char* bad : {"model=500", "model=320;colour=red", "model=abc", ""})
        EXPECT_EQ(simlogger::MakeLoggerFromPlan(bad), nullptr) << bad;
    // The factory is removed so later tests attach loggers only explicitly.
    platform::SimulatedUsbBus::ClearFactory();
}

TEST_F(SimulatedLoggerTest, DamagedLoggerAnswersGiveACleanResult) {
    // A fixed seed makes the 450 damaged rounds, 150 for each of three models, the same on every
    // run.
    std::mt19937 rng(6103);
    for (int model : {301, 320, 311}) {
        const auto pristine = imagegen::BuildLoggerMemory(imagegen::DefaultSession(model));
        for (int round = 0; round < 150; ++round) {
            // Each round starts from a copy of the undamaged memory, so damage never accumulates
            // across rounds.
            auto memory = pristine;
            // Damage the identification, the memory the record is completed
            // from, and the memory header.
            for (int i = 0; i < 6; ++i)
                memory.identification[rng() % 128] = static_cast<std::uint8_t>(rng());
            for (auto& [address, bytes] : memory.regions)
                if (rng() % 2) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
            if (!memory.memoryHeader.empty())
                for (int i = 0; i < 8; ++i)
                    memory.memoryHeader[rng() % 256] = static_cast<std::uint8_t>(rng());
            logger = std::make_shared<simlogger::SimulatedLogger>(memory);
            // In about one round in three a short-read fault with a value from 1 to 6 is also set.
            if (rng() % 3 == 0) logger->Faults().shortRead = static_cast<int>(1 + rng() % 6);
            platform::SimulatedUsbBus::Attach(logger);
            // Closing first makes the header read open the logger attached in this round, not a
            // handle to the previous one.
            CloseLoggerDevice();
            tagZOZ_LOGGERINFO record;
            const DWORD model_read = ReadLoggerHeader(record);
            // A record is accepted only with its first four bytes clear (or as the model-10 mark).
            if (model_read != 0 && model_read != 10) {
                EXPECT_EQ(record.bytes[0] | record.bytes[1] | record.bytes[2] | record.bytes[3], 0);
            }
            if (!memory.memoryHeader.empty()) {
                BYTE block[32], ring[26];
                MemoryRingGeometry g;
                MemoryAreaSizes s;
                const int r = ReadMemoryHeaderParts(block, ring, g, s);
                // Whatever the damage, the header read may only end with one of the results the
                // other tests produce, and its sizes stay whole 256-byte blocks.
                EXPECT_TRUE(r == 0 || r == 5 || r == 7 || r == 11 || r == 12) << r;
                EXPECT_EQ(s.RecordBytes() % 256, 0u);
                EXPECT_EQ(s.SampleBytes() % 256, 0u);
            }
        }
    }
}

} // namespace
