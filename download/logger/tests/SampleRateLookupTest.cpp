// The scan slots of the foundations built with this layer's sample-rate table.
#include <gtest/gtest.h>

#include <vector>

#include "download/foundations/ScanSlots.h"
#include "download/logger/SampleRateLookup.h"

namespace {

using namespace scarvon;

constexpr BYTE F = kFreeScanSlot;

class RealSampleRates : public ::testing::Test {
protected:
    void SetUp() override { InstallSampleRateLookup(); }
    void TearDown() override { SetSampleRateLookup(nullptr); }

    static CStructRecDefaultConfCanaleloggerTab Channel(LONG number, LONG code) {
        CStructRecDefaultConfCanaleloggerTab ch;
        ch.NUM_CANALE = number;
        ch.TIPO_FREQ = code;
        ch.ENABLED = 1;
        ch.ACQUISITO = 1;
        ch.CAN_VALIDO = 1;
        return ch;
    }
    // The table the installed look-up gives; empty when none is built.
    static std::vector<BYTE> Build(const std::vector<CStructRecDefaultConfCanaleloggerTab>& channels,
                                   LONG slots) {
        std::vector<const CStructRecDefaultConfCanaleloggerTab*> list;
        for (const auto& ch : channels)
            list.push_back(&ch);
        std::vector<BYTE> table;
        BuildScanSlotTable(list, slots, GetSampleRateLookup(), table);
        return table;
    }
};

TEST_F(RealSampleRates, TheInstalledLookUpAnswersFromTheTable) {
    SampleRateLookup lookup = GetSampleRateLookup();
    ASSERT_NE(lookup, nullptr);
    const struct {
        LONG code;
        bool found;
        LONG hz, ms;
    } cases[] = {
        {0, true, 1, 1000},       {1, true, 2, 500},    {2, true, 10, 100},
        {3, true, 20, 50},        {4, true, 50, 20},    {5, true, 100, 10},
        {6, true, 200, 5},        {7, true, 500, 2},    {8, true, 1000, 1},
        {9, true, 5, 200},        {10, true, 0, 32000}, {11, true, 4, 250},
        {12, true, 8, 125},       {102, true, 10, 100}, {110, true, 0, 32000},
        {0x10002, true, 10, 100}, // only the low 16 bits are the code
        {13, false, 0, 0},        {101, false, 0, 0},   {-1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SampleRateInfo rate{-7, -7};
        EXPECT_EQ(lookup(c.code, rate), c.found);
        EXPECT_EQ(rate.hz, c.found ? c.hz : -7);
        EXPECT_EQ(rate.periodMs, c.found ? c.ms : -7);
    }
}

TEST_F(RealSampleRates, TheWorkedExamples) {
    // 50 slots: channels 1 and 2 at code 2 (10 Hz, step 5), channel 0 at code 9 (5 Hz, step 10).
    std::vector<BYTE> expected(50, F);
    for (std::size_t i = 0; i < 50; i += 5) {
        expected[i] = 1;
        expected[i + 1] = 2;
    }
    for (std::size_t i = 2; i < 50; i += 10)
        expected[i] = 0;
    EXPECT_EQ(Build({Channel(0, 9), Channel(1, 2), Channel(2, 2)}, 50), expected);

    // 10 slots: channel 1 at code 9 (5 Hz), channel 0 at code 11 (4 Hz, step 2.5);
    // the tie between the free slots 5 and 7 goes forward.
    EXPECT_EQ(Build({Channel(0, 11), Channel(1, 9)}, 10), (std::vector<BYTE>{1, 0, 1, 0, 1, F, 1, 0, 1, 0}));

    // Code 5 (100 Hz) in 20 slots fills them all; the later channel gets none.
    EXPECT_EQ(Build({Channel(0, 5), Channel(1, 2)}, 20), std::vector<BYTE>(20, 0));

    // The codes without memory (0 Hz) and codes without a row take no slots.
    EXPECT_EQ(Build({Channel(0, 110), Channel(1, 13), Channel(2, 10)}, 5), std::vector<BYTE>(5, F));
}

} // namespace
