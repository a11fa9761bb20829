// Command protocol: command packing, time-outs on the platform clock, block and
// chunked reads of both generations against the simulated logger, status,
// erase, the fault switches' failure paths, and the byte helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "SimulatedLink.h"
#include "download/link/LoggerProtocol.h"
#include "platform/ByteOrder.h"

using namespace scarvon;

namespace {

// The setup's byte 1 is the type and its byte 6 is the data-stage length (6 or 9). Type 12 writes
// b as three little-endian bytes, c as two, then a: 0x801200, 256, 1 gives 00 12 80 00 01 01. Type
// 15 writes a first: 3, 0x123456, 0x0102 gives 03 56 34 12 02 01. Type 13 writes a, d as two
// bytes, e, 0, f as two bytes, g, 0. Type 14 writes a, the low 16 bits of b, d's low byte, then c
// as two bytes.
TEST(BuildLoggerCommandTest, Table) {
    struct Case {
        DWORD type, a, b, c, d, e, f, g;
        std::vector<BYTE> setup;
        std::vector<BYTE> stage;
        DWORD timeout;
    } cases[] = {
        {12,
         1,
         0x801200,
         256,
         0,
         0,
         0,
         0,
         {0x40, 12, 0, 0, 0x71, 0x04, 6, 0},
         {0x00, 0x12, 0x80, 0x00, 0x01, 1},
         4800},
        {13,
         13,
         0,
         0,
         0x4000,
         3,
         256,
         2,
         {0x40, 13, 0, 0, 0, 0, 9, 0},
         {13, 0x00, 0x40, 3, 0, 0x00, 0x01, 2, 0},
         4800},
        {13, 7, 0, 0, 0, 0, 0, 0, {0x40, 13, 0, 0, 0, 0, 9, 0}, {7, 0, 0, 0, 0, 0, 0, 0, 0}, 12000},
        // Type 14 puts bits 16..31 of b into the index.
        {14,
         1,
         0xFFBF30,
         128,
         0,
         0,
         0,
         0,
         {0x40, 14, 0, 0, 0xFF, 0x00, 6, 0},
         {1, 0x30, 0xBF, 0, 0x80, 0x00},
         4800},
        {14, 25, 0, 0, 0x1FF, 0, 0, 0, {0x40, 14, 0, 0, 0, 0, 6, 0}, {25, 0, 0, 0xFF, 0, 0}, 12000},
        {14, 53, 0, 0, 0, 0, 0, 0, {0x40, 14, 0, 0, 0, 0, 6, 0}, {53, 0, 0, 0, 0, 0}, 12000},
        {14, 24, 0, 0, 0, 0, 0, 0, {0x40, 14, 0, 0, 0, 0, 6, 0}, {24, 0, 0, 0, 0, 0}, 4800},
        {15,
         3,
         0x123456,
         0x0102,
         0,
         0,
         0,
         0,
         {0x40, 15, 0, 0, 0x71, 0x04, 6, 0},
         {3, 0x56, 0x34, 0x12, 0x02, 0x01},
         12000},
        {15, 2, 0, 0, 0, 0, 0, 0, {0x40, 15, 0, 0, 0x71, 0x04, 6, 0}, {2, 0, 0, 0, 0, 0}, 4800},
    };
    for (const auto& c : cases) {
        LoggerCommandPacket p;
        ASSERT_TRUE(BuildLoggerCommand(c.type, c.a, c.b, c.c, c.d, c.e, c.f, c.g, p));
        EXPECT_EQ(std::vector<BYTE>(p.setup, p.setup + 8), c.setup) << c.type << "/" << c.a;
        EXPECT_EQ(std::vector<BYTE>(p.dataStage, p.dataStage + p.dataLength), c.stage)
            << c.type << "/" << c.a;
        // The time-out depends on the type and a: 12000 ms for type 13 with a 7, type 14 with a 25
        // or 53, and type 15 with a 3; 4800 ms for the other cases.
        EXPECT_EQ(p.timeoutMs, c.timeout) << c.type << "/" << c.a;
    }
    LoggerCommandPacket p;
    // Types outside 12 to 15 are refused.
    EXPECT_FALSE(BuildLoggerCommand(11, 0, 0, 0, 0, 0, 0, 0, p));
    EXPECT_FALSE(BuildLoggerCommand(16, 0, 0, 0, 0, 0, 0, 0, p));
}

TEST(ByteHelpersTest, SumsAndByteOrder) {
    DWORD sum = 77;
    const BYTE data[4] = {0xFF, 0xFF, 0x01, 0x02};
    // A zero length returns null but still sets the sum to 0; four bytes give 0xFF + 0xFF + 1 + 2
    // = 0x201 and return the sum's address.
    EXPECT_EQ(ByteSum32(data, 0, &sum), nullptr);
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(ByteSum32(data, 4, &sum), &sum);
    EXPECT_EQ(sum, 0x201u);
    std::vector<BYTE> ones(256, 1);
    // The 8-bit sum wraps, so 256 ones give 0; a zero or negative SHORT length sums nothing.
    EXPECT_EQ(ByteSum8(ones.data(), static_cast<DWORD>(256)), 0);
    EXPECT_EQ(ByteSum8(ones.data(), static_cast<DWORD>(255)), 255);
    EXPECT_EQ(ByteSum8(ones.data(), static_cast<SHORT>(0)), 0);
    EXPECT_EQ(ByteSum8(ones.data(), static_cast<SHORT>(-5)), 0);
    EXPECT_EQ(ByteSum8(ones.data(), static_cast<SHORT>(3)), 3);

    // Bytes AA 00 13 14 in memory.
    EXPECT_EQ(FromBigEndian24(0x141300AAu), 0x1314u);
    // 139296 gives the bytes 00 02 20 20.
    const DWORD v = ToBigEndian24(139296);
    BYTE bytes[4];
    platform::le::PutU32(bytes, 0, v);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{0x00, 0x02, 0x20, 0x20}));
    EXPECT_EQ(FromBigEndian24(ToBigEndian24(0x123456)), 0x123456u);

    std::vector<BYTE> ff(128, 0xFF);
    // Every one of the 128 bytes counts; clearing only the last one makes the check false.
    EXPECT_TRUE(IsAllFF128(ff.data()));
    ff[127] = 0;
    EXPECT_FALSE(IsAllFF128(ff.data()));
}

TEST(RoundUpToWholeBlocksTest, OnlyPartBlocksGrowAndNothingWraps) {
    // Lengths round up to a multiple of 256, and 0 stays 0. The result is 64-bit, so 0xFFFFFFFF
    // becomes 0x100000000 instead of wrapping. UINT64_MAX rounds down to its last whole block
    // instead of overflowing to 0.
    EXPECT_EQ(RoundUpToWholeBlocks(0), 0u);
    EXPECT_EQ(RoundUpToWholeBlocks(1), 256u);
    EXPECT_EQ(RoundUpToWholeBlocks(0x1FF), 0x200u);
    EXPECT_EQ(RoundUpToWholeBlocks(0x200), 0x200u);
    EXPECT_EQ(RoundUpToWholeBlocks(0xFFFFFFFFu), 0x100000000u);
    EXPECT_EQ(RoundUpToWholeBlocks(UINT64_MAX), UINT64_MAX & ~std::uint64_t{0xFF});
}

class LoggerProtocolTest : public SimulatedLinkTest {
protected:
    // Opens the device and clears the logger's counters.
    void Open() {
        ASSERT_TRUE(OpenLoggerDevice());
        // Resetting after the open makes later command and read counts cover only what the test
        // itself sends.
        logger->Reset();
    }
    // The data stage of the last command sent.
    std::vector<BYTE> LastStage(std::size_t n) {
        return std::vector<BYTE>(GetUsbLinkState().commandDataStage, GetUsbLinkState().commandDataStage + n);
    }
};

TEST_F(LoggerProtocolTest, CommandFailsAndClosesWithoutALogger) {
    // With no logger attached, sending fails.
    EXPECT_FALSE(SendLoggerCommand(14, 16, 0, 0, 0, 0, 0, 0));
    Attach(301);
    Open();
    // An unknown type fails before anything is sent, since the command count stays 0, yet the
    // device is still closed.
    EXPECT_FALSE(SendLoggerCommand(9, 0, 0, 0, 0, 0, 0, 0)); // no such type
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
    EXPECT_EQ(logger->CommandCount(), 0);
}

TEST_F(LoggerProtocolTest, ACommandSlowerThanItsTimeOutFailsEvenThoughTheLoggerAnswered) {
    Attach(311);
    Open();
    logger->Faults().slowCommand = 1;
    logger->Faults().slowCommandMs = 5000;
    // The logger answered, so one command is counted, but the late answer still fails the call and
    // closes the device.
    EXPECT_FALSE(SendLoggerCommand(14, 16, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(logger->CommandCount(), 1);
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
    // Erasing may take 12 s.
    Open();
    logger->Faults().slowCommand = 1;
    EXPECT_TRUE(SendLoggerCommand(13, 7, 0, 0, 0, 0, 0, 0));
    logger->Faults().slowCommandMs = 12001;
    logger->Reset();
    EXPECT_FALSE(SendLoggerCommand(13, 7, 0, 0, 0, 0, 0, 0));
}

TEST_F(LoggerProtocolTest, ChunkedReadsOnTheNewerGeneration) {
    Attach(311);
    Open();
    const auto& memory = logger->Memory();
    struct Case {
        DWORD length, bytesRead, commands;
    } cases[] = {{48, 128, 2},  {80, 128, 2},  {8, 8, 2},  {16, 16, 2},
                 {128, 128, 2}, {256, 256, 4}, {0, 128, 2}};
    for (const auto& c : cases) {
        std::vector<BYTE> buffer(300, 0xEE);
        logger->Reset();
        // Requests below 128 bytes, other than 8 and 16, read a whole 128-byte chunk; a length of
        // 0 also reads 128. 256 bytes take two chunks, hence four commands. The 0xEE sentinel
        // after each read proves nothing is written past what was read.
        ASSERT_TRUE(ReadLoggerMemoryChunked(1, 1, 0xFFA000, c.length, buffer.data(), 300)) << c.length;
        EXPECT_EQ(static_cast<DWORD>(logger->CommandCount()), c.commands) << c.length;
        const auto expected = memory.ReadRegion(0xFFA000, c.bytesRead);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << c.length;
        EXPECT_EQ(buffer[c.bytesRead], 0xEE) << c.length; // nothing beyond
    }
    // Each chunk asks for its own length on the newer generation.
    std::vector<BYTE> buffer(256);
    ASSERT_TRUE(ReadLoggerMemoryChunked(1, 1, 0xFFA000, 256, buffer.data(), 256));
    // The last command's length field holds 128, the chunk's size, not the total 256.
    EXPECT_EQ(LastStage(6), (std::vector<BYTE>{0, 0, 0, 128, 0, 1}));
    // A buffer too small for what the generation reads is refused before any command.
    logger->Reset();
    // 48 bytes would read 128 here, which exceeds the 64-byte buffer, so the call fails before
    // sending anything.
    EXPECT_FALSE(ReadLoggerMemoryChunked(1, 1, 0xFFA000, 48, buffer.data(), 64));
    EXPECT_EQ(logger->CommandCount(), 0);
}

TEST_F(LoggerProtocolTest, ChunkedReadsOnTheOlderGeneration) {
    Attach(301);
    Open();
    std::vector<BYTE> buffer(64, 0xEE);
    // 50 bytes round down to three 16-byte chunks, each taking two commands and one read; byte 48
    // keeps its sentinel.
    ASSERT_TRUE(ReadLoggerMemoryChunked(0, 1, 0xFFBF00, 50, buffer.data(), 64));
    EXPECT_EQ(logger->CommandCount(), 6); // three chunks of 16
    EXPECT_EQ(logger->ReadCount(), 3);
    const auto expected = logger->Memory().ReadRegion(0xFFBF00, 48);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_EQ(buffer[48], 0xEE);
    logger->Reset();
    // Seven bytes round down to no chunk, so the call succeeds without sending a command.
    EXPECT_TRUE(ReadLoggerMemoryChunked(0, 1, 0xFFBF00, 7, buffer.data(), 64)); // rounds down to nothing
    EXPECT_EQ(logger->CommandCount(), 0);
    // A null buffer is refused.
    EXPECT_FALSE(ReadLoggerMemoryChunked(0, 1, 0xFFBF00, 16, nullptr, 0));
}

TEST_F(LoggerProtocolTest, FaultSwitchesTakeTheirFailurePaths) {
    Attach(320);
    std::vector<BYTE> buffer(128, 0xEE);

    // A failed command closes the device.
    Open();
    logger->Faults().failCommand = 2;
    // Failing the second command makes the chunked read fail and closes the device.
    EXPECT_FALSE(ReadLoggerMemoryChunked(0, 1, 0xFFA000, 16, buffer.data(), 128));
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
    logger->Faults() = {};

    // A failed, short or empty read fails the read but leaves the device open;
    // the filling read never leaves logger bytes of a short transfer behind.
    for (int simlogger::FaultSwitches::*fault :
         {&simlogger::FaultSwitches::failRead, &simlogger::FaultSwitches::shortRead,
          &simlogger::FaultSwitches::emptyRead}) {
        Open();
        logger->Faults() = {};
        logger->Faults().*fault = 1;
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        EXPECT_FALSE(ReadLoggerMemoryOrFill(0, 1, 0xFFA000, 16, buffer.data(), 128));
        EXPECT_NE(GetUsbLinkState().deviceHandle, nullptr);
        // On each failure the requested 16 bytes are filled with 0x55 and byte 16 is left alone,
        // so no partial transfer remains.
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 16, [](BYTE b) { return b == 0x55; }));
        EXPECT_EQ(buffer[16], 0xEE);
    }
    logger->Faults() = {};

    // Unplugged after two commands: the third fails, and the logger is gone.
    Open();
    logger->Faults().unplugAfterCommands = 2;
    // The first two commands succeed; the third fails, closes the device, and no later open finds
    // the logger.
    EXPECT_TRUE(SendLoggerCommand(14, 16, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(SendLoggerCommand(12, 1, 0, 256, 0, 0, 0, 0));
    EXPECT_FALSE(SendLoggerCommand(14, 16, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
    EXPECT_FALSE(OpenLoggerDevice());
}

TEST_F(LoggerProtocolTest, StatusWordAndMemoryUseOnTheOlderGeneration) {
    Attach(301);
    Open();
    const auto& memory = logger->Memory().memory;
    const DWORD first = platform::le::U32(memory, 0);
    // On this generation the status word is the memory's first little-endian 32-bit word.
    EXPECT_EQ(ReadLoggerStatusWord(), first);
    EXPECT_EQ(IsLoggerMemoryUsed(), 1);
    EXPECT_TRUE(EraseLoggerMemory());
    // A successful erase leaves the link closed. Afterwards the memory reads as unused and the
    // status word as 0xFFFFFFFF.
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr); // erasing closes the device
    EXPECT_EQ(logger->EraseCount(), 1);
    EXPECT_EQ(IsLoggerMemoryUsed(), 0);
    EXPECT_EQ(ReadLoggerStatusWord(), 0xFFFFFFFFu);
    logger->Faults().failRead = 0;
    // With the read switch set to 0, the status is 0x80000000 and memory use reports 255.
    EXPECT_EQ(ReadLoggerStatusWord(), 0x80000000u);
    EXPECT_EQ(IsLoggerMemoryUsed(), 255);
    logger->Plug(false);
    CloseLoggerDevice();
    // Once unplugged and closed, the status is 0xFFFFFFFF, memory use is 255 and erasing fails.
    EXPECT_EQ(ReadLoggerStatusWord(), 0xFFFFFFFFu);
    EXPECT_EQ(IsLoggerMemoryUsed(), 255);
    EXPECT_FALSE(EraseLoggerMemory());
}

TEST_F(LoggerProtocolTest, StatusWordAndMemoryUseOnTheNewerGeneration) {
    Attach(313);
    Open();
    // Here a successful status read returns 0 instead of memory contents. With the read switch set
    // to 0, it gives 0xFFFFFFFF and use is 255.
    EXPECT_EQ(ReadLoggerStatusWord(), 0u); // success, never the memory's first word
    EXPECT_EQ(IsLoggerMemoryUsed(), 1);
    EXPECT_TRUE(EraseLoggerMemory());
    EXPECT_EQ(IsLoggerMemoryUsed(), 0);
    logger->Faults().failRead = 0;
    EXPECT_EQ(ReadLoggerStatusWord(), 0xFFFFFFFFu);
    EXPECT_EQ(IsLoggerMemoryUsed(), 255);
}

TEST_F(LoggerProtocolTest, BlockReadsOfTheNewerGeneration) {
    Attach(311);
    Open();
    const auto& m = logger->Memory();
    std::vector<BYTE> config8(8192), config16(16384);
    ASSERT_TRUE(ReadBlocks32(config8.data()));
    ASSERT_TRUE(ReadBlocks64(config16.data()));
    EXPECT_TRUE(std::equal(config8.begin(), config8.end(), m.configMemory.begin()));
    // The 16 KB configuration read comes from offset 0x4000 of the configuration memory, the 8 KB
    // read from its start.
    EXPECT_TRUE(std::equal(config16.begin(), config16.end(), m.configMemory.begin() + 0x4000));

    std::vector<BYTE> page(65536);
    // Mode 1 reads a whole 64 KB page. Mode 0 with index 3 reads the 256 bytes at 3 × 256 = 768.
    ASSERT_TRUE(ReadMemoryBlock(page.data(), 65536, 0, 1));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), m.pages.begin()));
    ASSERT_TRUE(ReadMemoryBlock(page.data(), 256, 3, 0));
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 256, m.pages.begin() + 768));
    // Mode 1 refuses a length other than 65536, and an unknown mode fails.
    EXPECT_FALSE(ReadMemoryBlock(page.data(), 256, 0, 1));   // a page needs 64 KB
    EXPECT_FALSE(ReadMemoryBlock(page.data(), 65536, 0, 7)); // no such mode: reads nothing

    // A short page transfer fails the read.
    logger->Reset();
    logger->Faults().shortRead = 1;
    EXPECT_FALSE(ReadMemoryBlock(page.data(), 65536, 0, 1));
    // The first failed block ends the configuration read.
    logger->Reset();
    logger->Faults() = {};
    logger->Faults().failRead = 5;
    EXPECT_FALSE(ReadBlocks32(config8.data()));
    // The read count stops at 5, so no block is requested after the failed one.
    EXPECT_EQ(logger->ReadCount(), 5);
}

} // namespace
