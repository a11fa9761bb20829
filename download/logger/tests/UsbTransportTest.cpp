// Transport: the path filter, the generation test, the request records, the
// transfer result, and open / reopen against simulated loggers.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "SimulatedLink.h"
#include "download/link/LoggerInfo.h"
#include "download/link/UsbTransport.h"
#include "platform/ByteOrder.h"

using namespace scarvon;

namespace {

using platform::le::U32;

TEST(MatchLoggerPathTest, Table) {
    struct Case {
        const char* path;
        DWORD expected;
    } cases[] = {
        {"\\\\?\\usb#vid_11cc&pid_0101#1-4#{af171a6e-5c83-47fd-baec-3b0498f2998f}", 0xA11CC},
        {"\\\\?\\USB#VID_11CC&PID_0101#5&1a2b#{af171a6e}", 0xA11CC},
        {"\\\\?\\usb#vid_0471&pid_0101#1-4#{x}", 0xA11CC}, // the vendor that matched plays no part
        {"\\\\?\\usb#vid_11cc&pid_0222#1-4#{x}", 0x0471},
        {"\\\\?\\usb#vid_0471&pid_0222#1-4#{x}", 0x0471},
        {"\\\\?\\usb#vid_11cc&pid_010A#1-4#{x}", 0}, // hexadecimal letters are refused
        {"\\\\?\\usb#vid_11cc&pid_0102#1-4#{x}", 0}, // another product
        {"\\\\?\\usb#vid_1234&pid_0101#1-4#{x}", 0}, // another vendor
        // The pattern's characters in order but spread apart within 44 characters.
        {"xVxIxDx_x1x1xCxCx&xPxIxDx_0101#tail", 0xA11CC},
        // Completed only after character 44: no match.
        {"\\\\?\\usb#some-long-prefix-of-thirty-chars#vid_11cc&pid_0101", 0},
        {"\\\\?\\usb#vid_11cc&pid_01", 0}, // the id is cut short
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchLoggerPath(c.path, kExpectedProductId), c.expected) << c.path;
    EXPECT_EQ(MatchLoggerPath(nullptr, kExpectedProductId), 0u);
}

// Descriptor buffers: a device descriptor, a configuration descriptor, then
// the interface descriptor whose endpoint count and class decide.
std::vector<BYTE> Descriptors(BYTE endpoints, BYTE interfaceClass) {
    std::vector<BYTE> d(256, 0);
    d[0] = 18;
    d[18] = 9;
    d[27] = 9;
    d[27 + 4] = endpoints;
    d[27 + 5] = interfaceClass;
    return d;
}

TEST(ProtocolGenerationTest, Table) {
    EXPECT_EQ(ProtocolGenerationFromDescriptors(Descriptors(8, 0).data(), 256), 0);
    EXPECT_EQ(ProtocolGenerationFromDescriptors(Descriptors(8, 0xFF).data(), 256), 1);
    EXPECT_EQ(ProtocolGenerationFromDescriptors(Descriptors(2, 0).data(), 256), 1);
    EXPECT_EQ(ProtocolGenerationFromDescriptors(Descriptors(4, 0xFF).data(), 256), 1);
    // Lengths that point past the buffer leave the newer generation.
    auto bad = Descriptors(8, 0);
    bad[0] = 200;
    bad[200] = 60;
    EXPECT_EQ(ProtocolGenerationFromDescriptors(bad.data(), 256), 1);
    bad[0] = 255;
    EXPECT_EQ(ProtocolGenerationFromDescriptors(bad.data(), 256), 1);
    // Zero lengths read the descriptor at offset 0.
    std::vector<BYTE> zero(256, 0);
    zero[4] = 8;
    EXPECT_EQ(ProtocolGenerationFromDescriptors(zero.data(), 256), 0);
}

TEST(TransferRequestTest, BothLayoutsOfABulkReadOnPipe81) {
    BYTE buffer[16];
    UsbTransferRequest r;
    r.pipe = 0x81;
    r.direction = 1;
    r.option = 0x55;
    r.option2 = 102;
    r.buffer = buffer;
    r.length = 16;
    BYTE r48[48];
    PackTransferRequest(r, r48);
    EXPECT_EQ(U32(r48, 4), 0x81u);
    EXPECT_EQ(U32(r48, 8), 1u);
    EXPECT_EQ(U32(r48, 12), 0x55u);
    EXPECT_EQ(U32(r48, 16), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(buffer)));
    EXPECT_EQ(U32(r48, 20), 16u);
    EXPECT_EQ(U32(r48, 44), 102u);

    BYTE r56[56];
    PackTransferRequest64(r, r56);
    EXPECT_EQ(U32(r56, 12), 0x55u);
    const std::uint64_t address = platform::le::U64(r56, 16);
    EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(buffer));
    EXPECT_EQ(U32(r56, 24), 16u);
    EXPECT_EQ(U32(r56, 48), 0u); // the option-2 value is not carried
    EXPECT_EQ(U32(r56, 52), 0u);

    // The out fields come back from their own offsets in each layout.
    r56[32] = 16;
    r56[44] = 1;
    UnpackTransferResult(r56, 56, r);
    EXPECT_EQ(r.bytesTransferred, 16u);
    EXPECT_EQ(r.status, 1u);
    std::memset(r48 + 28, 0, 4);
    r48[28] = 7;
    r48[40] = 0;
    UnpackTransferResult(r48, 48, r);
    EXPECT_EQ(r.bytesTransferred, 7u);
    EXPECT_EQ(r.status, 0u);
}

TEST(TransferRequestTest, VendorRequestCarriesTheSetupPacket) {
    BYTE stage[6] = {1, 2, 3, 4, 5, 6};
    UsbTransferRequest r;
    r.buffer = stage;
    r.length = 6;
    const BYTE setup[8] = {0x40, 14, 0, 0, 0x71, 0x04, 6, 0};
    std::memcpy(r.setup, setup, 8);
    BYTE r48[48], r56[56];
    PackTransferRequest(r, r48);
    PackTransferRequest64(r, r56);
    EXPECT_EQ(std::memcmp(r48 + 32, setup, 8), 0);
    EXPECT_EQ(std::memcmp(r56 + 36, setup, 8), 0);
    EXPECT_EQ(U32(r48, 4), 0u);
    EXPECT_EQ(U32(r48, 8), 0u);
}

TEST(TransferResultTest, Table) {
    struct Case {
        BOOL ok;
        DWORD status, transferred, length;
        int expected;
    } cases[] = {
        {TRUE, 1, 256, 256, 256}, {FALSE, 1, 256, 256, -1}, // the request failed
        {TRUE, 0, 256, 256, -1},                            // not done
        {TRUE, 1, 0, 256, -1},                              // empty
        {TRUE, 1, 100, 256, -1},                            // shorter than asked
    };
    for (const auto& c : cases) {
        UsbTransferRequest r;
        r.status = c.status;
        r.bytesTransferred = c.transferred;
        r.length = c.length;
        EXPECT_EQ(GetTransferResult(c.ok, r), c.expected) << c.transferred << " of " << c.length;
    }
}

class TransportOpenTest : public SimulatedLinkTest {};

TEST_F(TransportOpenTest, OpenSetsTheGenerationOfTheLoggerFound) {
    struct Case {
        int model;
        BYTE generation;
    } cases[] = {{301, 0}, {302, 0}, {320, 0}, {311, 1}, {399, 1}};
    for (const auto& c : cases) {
        Attach(c.model);
        CloseLoggerDevice();
        ASSERT_TRUE(OpenLoggerDevice()) << c.model;
        EXPECT_EQ(GetUsbLinkState().protocolGeneration, c.generation) << c.model;
        EXPECT_EQ(GetUsbLinkState().expectedProductId, 0x0101);
        EXPECT_NE(std::strstr(GetUsbLinkState().devicePath, "vid_11cc&pid_0101"), nullptr);
        EXPECT_EQ(CheckUsbDriver(), GetUsbLinkState().deviceHandle);
        EXPECT_TRUE(OpenLoggerDevice()); // already open: nothing happens
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TransportOpenTest, NoLoggerMeansNoDeviceAndNoMessage) {
    EXPECT_FALSE(OpenLoggerDevice());
    EXPECT_EQ(CheckUsbDriver(), nullptr);
    // The second product id the filter accepts.
    imagegen::SessionDescription s = imagegen::DefaultSession(320);
    auto other = std::make_shared<simlogger::SimulatedLogger>(imagegen::BuildLoggerMemory(s), 0x11CC, 0x0222);
    platform::SimulatedUsbBus::Attach(other);
    EXPECT_TRUE(OpenLoggerDevice());
    CloseLoggerDevice();
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The transport only flags a busy logger; its callers tell the user.
TEST_F(TransportOpenTest, BusyLoggerIsFlaggedSilentlyAndReopenGivesUpAtOnce) {
    Attach(320)->Faults().busy = true;
    EXPECT_FALSE(OpenLoggerDevice());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(GetUsbLinkState().busy, 1);

    const auto before = clock.TickMs();
    EXPECT_FALSE(ReopenLoggerDevice());
    EXPECT_EQ(clock.TickMs(), before); // no retries, no sleeping
    EXPECT_EQ(GetUsbLinkState().busy, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TransportOpenTest, ReopenTriesFiveTimesThenGivesUp) {
    const auto before = clock.TickMs();
    EXPECT_FALSE(ReopenLoggerDevice());
    EXPECT_EQ(clock.TickMs() - before, 500u);
    Attach(301);
    EXPECT_TRUE(ReopenLoggerDevice());
}

TEST_F(TransportOpenTest, DescriptorFailureClosesTheHandle) {
    // A logger that vanishes between its open and the descriptor read.
    struct Vanishing : simlogger::SimulatedLogger {
        using SimulatedLogger::SimulatedLogger;
        mutable int calls = 0;
        bool IsPresent() const override { return ++calls <= 2; }
    };
    platform::SimulatedUsbBus::Attach(
        std::make_shared<Vanishing>(imagegen::BuildLoggerMemory(imagegen::DefaultSession(301))));
    EXPECT_FALSE(OpenLoggerDevice());
    EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
}

TEST_F(TransportOpenTest, UnpluggedLoggerIsFoundAgainWhenPluggedBack) {
    Attach(320);
    ASSERT_TRUE(OpenLoggerDevice());
    BYTE buffer[16];
    logger->Plug(false);
    EXPECT_EQ(ReadPipe81(buffer, 16), -1);
    CloseLoggerDevice();
    EXPECT_FALSE(OpenLoggerDevice());
    logger->Plug(true);
    EXPECT_TRUE(OpenLoggerDevice());
}

// The window's search and a download worker open and close the device at
// once: the link state is taken in turns (the sanitizer build with threads
// reports any access that is not), and the link works afterwards.
TEST_F(TransportOpenTest, OpenAndCloseFromTwoThreadsTakeTurns) {
    Attach(320);
    const auto work = [] {
        for (int i = 0; i < 200; ++i) {
            if (CheckUsbDriver()) {
                BYTE buffer[16];
                ReadPipe81(buffer, sizeof buffer); // no data waits: a failed read, on whichever handle
            }
            CloseLoggerDevice();
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(GetUsbLinkState().deviceHandle.load(), nullptr);
    tagZOZ_LOGGERINFO record;
    EXPECT_EQ(ReadLoggerHeader(record), 320u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(IsNative64BitTest, AgreesWithTheMachine) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    EXPECT_EQ(IsNative64Bit(), info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? 1 : 0);
    EXPECT_EQ(IsNative64Bit(), IsNative64Bit());
}

} // namespace
