/*
 * Tests BuildScanSlotTable, which spreads default channels over a fixed number of scan slots by
 * each channel's sample rate, and the config set's BuildScanSlots, which builds that table for a
 * logger type. Channels come from the Channel helper and go in as pointers, with
 * dltest::TestSampleRate as the rate look-up. Build preloads the output with junk, so each call
 * must replace or empty it. The tests cover worked layouts, which channels take part, the cases
 * with no table, a 300-round random rate check and the per-set table.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "ConfigFixture.h"
#include "download/foundations/ScanSlots.h"

namespace {

using namespace scarvon;
using dltest::TestSampleRate;

// A short alias for the free-slot marker, so expected tables read as rows of slots.
constexpr BYTE F = kFreeScanSlot;

// The defaults make a channel take part; a test clears one field to leave it out.
CStructRecDefaultConfCanaleloggerTab Channel(LONG number, LONG code, LONG enabled = 1) {
    CStructRecDefaultConfCanaleloggerTab ch;
    ch.NUM_CANALE = number;
    ch.TIPO_FREQ = code;
    ch.ENABLED = enabled;
    ch.ACQUISITO = 1;
    ch.CAN_VALIDO = 1;
    return ch;
}

std::vector<BYTE> Build(const std::vector<CStructRecDefaultConfCanaleloggerTab>& channels, LONG slots,
                        bool expectTable = true) {
    std::vector<const CStructRecDefaultConfCanaleloggerTab*> list;
    for (const auto& ch : channels)
        list.push_back(&ch);
    // Preloaded so that a failed build must empty the table and a successful one must replace it
    // rather than append.
    std::vector<BYTE> table{1, 2, 3};
    EXPECT_EQ(BuildScanSlotTable(list, slots, &TestSampleRate, table), expectTable);
    if (!expectTable) {
        EXPECT_TRUE(table.empty());
    }
    return table;
}

TEST(ScanSlots, TheWorkedExamples) {
    // 50 slots; channels 1 and 2 at 10 Hz (step 5), channel 0 at 5 Hz (step 10).
    std::vector<BYTE> expected(50, F);
    // Channels 1 and 2 share a rate, so the lower number goes first: slots 0, 5, 10... and 1, 6,
    // 11...; slower channel 0 then takes 2, 12, 22... among the free slots.
    for (int i = 0; i < 50; i += 5) {
        expected[static_cast<std::size_t>(i)] = 1;
        expected[static_cast<std::size_t>(i + 1)] = 2;
    }
    for (int i = 2; i < 50; i += 10)
        expected[static_cast<std::size_t>(i)] = 0;
    EXPECT_EQ(Build({Channel(0, 9), Channel(1, 2), Channel(2, 2)}, 50), expected);

    // 10 slots; channel 1 at 5 Hz, channel 0 at 4 Hz: a tie between the free
    // slots 5 and 7 goes forward.
    EXPECT_EQ(Build({Channel(0, 11), Channel(1, 9)}, 10), (std::vector<BYTE>{1, 0, 1, 0, 1, F, 1, 0, 1, 0}));

    // 100 Hz in 20 slots fills them all; the later channel gets none.
    EXPECT_EQ(Build({Channel(0, 5), Channel(1, 2)}, 20), std::vector<BYTE>(20, 0));
}

TEST(ScanSlots, WhichChannelsTakePart) {
    // Except for the one field cleared, each of these would take part at code 2.
    auto notAcquired = Channel(1, 2);
    notAcquired.ACQUISITO = 0;
    auto invalid = Channel(2, 2);
    invalid.CAN_VALIDO = 0;
    struct Case {
        const char* what;
        std::vector<CStructRecDefaultConfCanaleloggerTab> channels;
        // Free slots are not counted, so an empty map means no channel got a slot.
        std::map<BYTE, int> counts; // slots per channel
    } cases[] = {
        {"enabled must be exactly 1", {Channel(0, 2), Channel(1, 2, 2)}, {{0, 10}}},
        {"not recorded, not valid", {Channel(0, 0), notAcquired, invalid}, {{0, 1}}},
        {"no memory codes", {Channel(0, 10), Channel(1, 110), Channel(2, 0)}, {{2, 1}}},
        {"102 is 10 Hz", {Channel(0, 102), Channel(1, 0)}, {{0, 10}, {1, 1}}},
        {"unknown codes are left out", {Channel(0, 13), Channel(1, 50), Channel(2, 0)}, {{2, 1}}},
        {"a low byte of 10 has no samples", {Channel(0, 266), Channel(1, 0)}, {{1, 1}}},
        {"channel 255 cannot be placed", {Channel(255, 2), Channel(1, 0)}, {{1, 1}}},
        {"none takes part: every slot free", {Channel(0, 10), Channel(1, 2, 0)}, {}},
    };
    // Each case has 100 slots; code 0 gives a channel one slot in them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> table = Build(c.channels, 100);
        ASSERT_EQ(table.size(), 100u);
        std::map<BYTE, int> counts;
        for (BYTE slot : table)
            if (slot != F) ++counts[slot];
        EXPECT_EQ(counts, c.counts);
    }
}

TEST(ScanSlots, NoTableCases) {
    // No table for fewer than two channels, fewer than two slots, a negative count, or a count
    // above 32767.
    Build({Channel(0, 2)}, 100, false);                  // one channel
    Build({}, 100, false);                               // none
    Build({Channel(0, 2), Channel(1, 2)}, 1, false);     // one slot
    Build({Channel(0, 2), Channel(1, 2)}, -5, false);    // a negative count
    Build({Channel(0, 2), Channel(1, 2)}, 32768, false); // slot positions are 16-bit
    EXPECT_EQ(Build({Channel(0, 2), Channel(1, 2)}, 32767).size(), 32767u);
    std::vector<BYTE> table;
    auto a = Channel(0, 2), b = Channel(1, 2);
    // Without a rate look-up there is no table either.
    EXPECT_FALSE(BuildScanSlotTable({&a, &b}, 100, nullptr, table)) << "no sample-rate look-up";
}

// Whenever the channels ask for no more samples than there are slots, each
// gets exactly its rate; when they ask for more, every slot is used and the
// faster channels are served first.
TEST(ScanSlots, EveryChannelGetsItsRateWhenTheSlotsSuffice) {
    std::mt19937 rng(4242);
    const LONG codes[] = {0, 1, 2, 3, 4, 5, 6, 9, 11, 12, 102};
    for (int round = 0; round < 300; ++round) {
        // Between 2 and 13 channels, so each round makes a table.
        const int n = 2 + static_cast<int>(rng() % 12);
        std::vector<CStructRecDefaultConfCanaleloggerTab> channels;
        LONG demand = 0;
        std::map<BYTE, LONG> want;
        for (int i = 0; i < n; ++i) {
            LONG code = codes[rng() % std::size(codes)];
            channels.push_back(Channel(i, code));
            SampleRateInfo rate;
            TestSampleRate(code, rate);
            // The expected rate comes from the same look-up that the build uses.
            want[static_cast<BYTE>(i)] = rate.hz;
            demand += rate.hz;
        }
        // Between 50 and 3049 slots, so some rounds ask for more samples than there are slots.
        const LONG slots = 50 + static_cast<LONG>(rng() % 3000);
        std::vector<BYTE> table = Build(channels, slots);
        ASSERT_EQ(table.size(), static_cast<std::size_t>(slots));
        std::map<BYTE, LONG> got;
        LONG used = 0;
        for (BYTE slot : table)
            if (slot != F) {
                ++got[slot];
                ++used;
            }
        // When demand fits, each rate must match exactly; otherwise only a full table is checked.
        if (demand <= slots) {
            for (const auto& [ch, hz] : want)
                EXPECT_EQ(got[ch], hz) << "round " << round << " channel " << int(ch);
        } else {
            EXPECT_EQ(used, slots) << "round " << round;
        }
    }
}

using ScanSlotsOfALoggerType = dltest::ConfigFixture;

TEST_F(ScanSlotsOfALoggerType, TheSetKeepsOnlyTheLastTable) {
    // Logger 1 repeats the second worked example with its rows in reverse channel order; logger 2
    // has one channel, and logger 3's 40000 slots exceed 32767.
    BuildConfig("INSERT INTO LOGGERS (CODE_LOGGER, FREQ_LOGGER) VALUES (1, 10), (2, 50), (3, 40000);"
                "INSERT INTO DEFAULT_CONF_CANALI_LOGGER (CODE_LOGGER, NUM_CANALE, ENABLED, TIPO_FREQ) VALUES"
                " (1, 1, 1, 9), (1, 0, 1, 11), (2, 0, 1, 2), (3, 0, 1, 2), (3, 1, 1, 2);");
    XMapQir_LoggerData* set = GetLoggerConfigData();
    ASSERT_NE(set, nullptr);
    LONG length = -1;
    const BYTE* first = set->BuildScanSlots(1, length);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(length, 10);
    EXPECT_EQ(std::vector<BYTE>(first, first + length), (std::vector<BYTE>{1, 0, 1, 0, 1, F, 1, 0, 1, 0}));
    // A logger type with one default channel, an unknown one and an
    // oversized FREQ_LOGGER give no table; each call frees the last one.
    EXPECT_EQ(set->BuildScanSlots(2, length), nullptr);
    // A failed build also sets the length to 0.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(set->BuildScanSlots(77, length), nullptr);
    EXPECT_EQ(set->BuildScanSlots(3, length), nullptr);
    EXPECT_EQ(length, 0);
    // Only again is read here, because the later calls freed the first table.
    const BYTE* again = set->BuildScanSlots(1, length);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 1);
}

} // namespace
