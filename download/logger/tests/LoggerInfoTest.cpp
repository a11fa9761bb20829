// Identification: every shipped model read through the simulated logger on its
// generation, the record's completion from memory per family, decoding, and
// the model tables.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "SimulatedLink.h"
#include "download/link/LoggerFamilies.h"
#include "download/link/LoggerInfo.h"
#include "download/link/LoggerProtocol.h"
#include "download/logger/ModelTables.h"

using namespace scarvon;

namespace {

// Derives from SimulatedLinkTest, which supplies Attach, the shared logger pointer and the
// simulated bus the header reads go through.
class LoggerInfoTest : public SimulatedLinkTest {
protected:
    // Closing first makes every header read start from a closed link, so one iteration's open
    // device never carries into the next; the result is the model code, or 0 when any read fails.
    DWORD Read(tagZOZ_LOGGERINFO& record) {
        CloseLoggerDevice();
        return ReadLoggerHeader(record);
    }
};

TEST_F(LoggerInfoTest, EveryShippedModelIsIdentified) {
    struct Case {
        int model;
        LONG method, kind, converter, flag;
    } cases[] = {{301, 5, 3, 6, 1},  {302, 7, 1, 9, 1},  {320, 7, 1, 8, 0},
                 {311, 9, 5, 11, 0}, {312, 9, 5, 11, 0}, {313, 9, 5, 11, 0},
                 {315, 9, 5, 11, 0}, {398, 9, 5, 11, 0}, {399, 9, 5, 11, 0}};
    for (const auto& c : cases) {
        imagegen::SessionDescription s = imagegen::DefaultSession(c.model);
        // A per-model id such as 7301 for model 301 means a record left over from the previous
        // case would fail the LoggerId check.
        s.loggerId = 7000 + static_cast<std::uint32_t>(c.model);
        s.firmware = 0x1314;
        Attach(s);
        tagZOZ_LOGGERINFO record;
        // ASSERT rather than EXPECT, so the byte and table checks below never run on a record that
        // was not read.
        ASSERT_EQ(Read(record), static_cast<DWORD>(c.model)) << c.model;
        EXPECT_EQ(record.ModelCode(), static_cast<DWORD>(c.model));
        EXPECT_EQ(record.LoggerId(), s.loggerId);
        EXPECT_EQ(record.Firmware(), 0x1314u) << c.model; // host order after reading
        EXPECT_EQ(record.Value12(), 0x000102u);
        // The memory texts and settings: what the generator stored there.
        const auto expected = imagegen::HostOrderIdentification(logger->Memory());
        // Bytes 48 to 95 are the span completed from logger memory; they are compared with the
        // generator's own host-order image rather than with fixed values.
        EXPECT_EQ(std::memcmp(record.bytes + 48, expected.data() + 48, 48), 0) << c.model;
        EXPECT_EQ(record.bytes[62], expected[62]);
        EXPECT_EQ(record.bytes[63], expected[63]);
        // The four lookups take the code from the record, not c.model, so they also prove that the
        // decoded code reaches the intended table row.
        EXPECT_EQ(GetModelDownloadMethod(record.ModelCode()), c.method);
        EXPECT_EQ(GetModelDialogKind(record.ModelCode()), c.kind);
        EXPECT_EQ(GetModelConverterType(record.ModelCode()), c.converter);
        EXPECT_EQ(GetModelFlag(record.ModelCode()), c.flag);
    }
}

TEST_F(LoggerInfoTest, NewerGenerationFamiliesReadTheirOwnAddresses) {
    // Family key → family: 22 → 14 (0xF030), 769 → 15 and an unknown key
    // (0xFFA030), 5 → 11 (0xFFBF30), 1025 → 19 (nothing more to read).
    struct Case {
        std::uint16_t key;
        int commands;
    } cases[] = {{22, 8}, {769, 8}, {999, 8}, {5, 8}, {1025, 2}};
    for (const auto& c : cases) {
        // Every case uses model 311; only the family key changes, so each key selects its own
        // addresses for the rest of the record.
        imagegen::SessionDescription s = imagegen::DefaultSession(311);
        s.familyKey = c.key;
        s.memoryKind = 16; // also the third read of the identification's first bytes
        Attach(s);
        tagZOZ_LOGGERINFO record;
        ASSERT_EQ(Read(record), 311u) << c.key;
        const auto expected = imagegen::HostOrderIdentification(logger->Memory());
        // All 128 bytes must match, so every address a family reads must land at the right offset.
        EXPECT_EQ(std::memcmp(record.bytes, expected.data(), 128), 0) << c.key;
    }
    // Without memory kind 16 a family-14 logger takes two reads less.
    imagegen::SessionDescription s = imagegen::DefaultSession(311);
    s.memoryKind = 1;
    Attach(s);
    tagZOZ_LOGGERINFO record;
    // Opening and resetting by hand, instead of through Read, leaves only the header read's
    // commands in CommandCount.
    CloseLoggerDevice();
    ASSERT_TRUE(OpenLoggerDevice());
    logger->Reset();
    ASSERT_EQ(ReadLoggerHeader(record), 311u);
    EXPECT_EQ(logger->CommandCount(), 6);
}

// A family key and memory kind of 0xFF give no family, so the record keeps the identification's
// model, bytes 48 to 95 stay 0xFF and only one read is made.
TEST_F(LoggerInfoTest, OlderLoggerWithoutFamilyKeepsItsModelCode) {
    imagegen::SessionDescription s = imagegen::DefaultSession(301);
    s.memoryKind = 0xFF;
    s.familyKey = 0xFF;
    Attach(s);
    tagZOZ_LOGGERINFO record;
    ASSERT_EQ(Read(record), 301u);
    EXPECT_EQ(record.ModelCode(), 301u);
    EXPECT_TRUE(std::all_of(record.bytes + 48, record.bytes + 96, [](BYTE b) { return b == 0xFF; }));
    EXPECT_EQ(logger->ReadCount(), 1); // no second read
}

TEST_F(LoggerInfoTest, OlderFamiliesReadTheRestFromMemory) {
    // Memory kind 6 → family 10 (0xFFBF00); 1 → 12 and an unknown kind (0xFFA000).
    for (std::uint16_t kind : {6, 1, 99}) {
        imagegen::SessionDescription s = imagegen::DefaultSession(320);
        s.memoryKind = kind;
        // The memory is built by hand instead of through Attach so the identification answer can
        // be altered before the simulated logger copies it.
        auto memory = imagegen::BuildLoggerMemory(s);
        // The identification answer itself carries another model: the memory decides.
        memory.identification[4] = 0x99;
        logger = std::make_shared<simlogger::SimulatedLogger>(memory);
        platform::SimulatedUsbBus::Attach(logger);
        tagZOZ_LOGGERINFO record;
        ASSERT_EQ(Read(record), 320u) << kind;
        // One identification read plus 96 / 16 = 6 chunk reads.
        EXPECT_EQ(logger->ReadCount(), 1 + 6) << kind; // 96 bytes in chunks of 16
    }
}

TEST_F(LoggerInfoTest, RenamedModelAndFailedReads) {
    imagegen::SessionDescription s = imagegen::DefaultSession(320);
    // Memory kind 85 changes the record's model code to kRenamedModelCode, while the returned
    // value stays the code first read.
    s.memoryKind = 85;
    Attach(s);
    tagZOZ_LOGGERINFO record;
    EXPECT_EQ(Read(record), 320u); // the code read before the rename
    EXPECT_EQ(record.ModelCode(), kRenamedModelCode);

    for (int failingRead : {1, 2}) {
        // Attach returns the new logger, so its fault switch is set before Read; failing the first
        // or the second read both return 0 and leave the link closed.
        Attach(320)->Faults().failRead = failingRead;
        EXPECT_EQ(Read(record), 0u) << failingRead;
        EXPECT_EQ(GetUsbLinkState().deviceHandle, nullptr);
    }
    // On a newer-generation model the third read is the one that fails, and it still yields 0.
    Attach(311)->Faults().failRead = 3; // the second-address read of the newer generation
    EXPECT_EQ(Read(record), 0u);
    // With nothing on the bus the header read fails at once and returns 0.
    platform::SimulatedUsbBus::DetachAll();
    EXPECT_EQ(Read(record), 0u);
}

TEST(DecodeLoggerInfoTest, Table) {
    tagZOZ_LOGGERINFO r;
    r.SetModelCode(320);
    // Decoding clears byte 14 while keeping the model code.
    r.bytes[14] = 0xFF;
    EXPECT_EQ(DecodeLoggerInfo(r), 320u);
    EXPECT_EQ(r.bytes[14], 0);

    tagZOZ_LOGGERINFO ten;
    std::memset(ten.bytes, 0x5A, sizeof ten.bytes);
    // Leading bytes 2, 1, 1 decode to model 10; bytes 8 to 31 are zeroed, and byte 32 keeps its
    // 0x5A, so the clearing stops exactly there.
    ten.bytes[0] = 2;
    ten.bytes[1] = 1;
    ten.bytes[2] = 1;
    EXPECT_EQ(DecodeLoggerInfo(ten), 10u);
    EXPECT_EQ(ten.ModelCode(), 10u);
    EXPECT_TRUE(std::all_of(ten.bytes + 8, ten.bytes + 32, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(ten.bytes[32], 0x5A);

    for (int i = 0; i < 4; ++i) {
        tagZOZ_LOGGERINFO bad;
        bad.SetModelCode(320);
        // A 1 in any of the first four bytes of a model-320 record makes decoding return 0.
        bad.bytes[i] = 1;
        EXPECT_EQ(DecodeLoggerInfo(bad), 0u) << i;
    }
}

TEST(ModelTablesTest, EveryModelOnceInBothTables) {
    std::set<LONG> dispatch, params;
    for (const auto& row : ModelDispatchTable)
        EXPECT_TRUE(dispatch.insert(row.model).second) << row.model;
    for (const auto& row : ModelZozParamTable)
        EXPECT_TRUE(params.insert(row.model).second) << row.model;
    EXPECT_EQ(dispatch, params);
    // Both tables hold exactly 59 distinct models, the same set in each, and neither holds model
    // 0.
    EXPECT_EQ(dispatch.size(), 59u);
    EXPECT_EQ(dispatch.count(0), 0u);
    // A model missing from the tables gives 0 from every getter and a null parameter pointer.
    for (LONG model : {0, 500, 2017}) {
        EXPECT_EQ(GetModelDownloadMethod(model), 0);
        EXPECT_EQ(GetModelDialogKind(model), 0);
        EXPECT_EQ(GetModelConverterType(model), 0);
        EXPECT_EQ(GetModelFlag(model), 0);
        EXPECT_EQ(GetModelZozParams(model), nullptr);
    }
    struct Case {
        LONG model, method, kind, converter, flag;
    } cases[] = {{1, 1, 1, 1, 0},  {10103, 1, 1, 1, 0}, {36, 2, 1, 2, 0},   {45, 2, 1, 4, 0},
                 {48, 3, 2, 3, 0}, {51, 4, 1, 5, 0},    {101, 8, 4, 10, 0}, {111, 8, 4, 10, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetModelDownloadMethod(c.model), c.method) << c.model;
        EXPECT_EQ(GetModelDialogKind(c.model), c.kind) << c.model;
        EXPECT_EQ(GetModelConverterType(c.model), c.converter) << c.model;
        EXPECT_EQ(GetModelFlag(c.model), c.flag) << c.model;
    }
    const auto* p301 = GetModelZozParams(301);
    // ASSERT before dereferencing, so a missing row fails the test instead of crashing it.
    ASSERT_NE(p301, nullptr);
    EXPECT_EQ(p301->measures, 10);
    EXPECT_EQ(p301->laps, 2000);
    EXPECT_EQ(p301->sampleBytes, 200000);
    EXPECT_EQ(GetModelZozParams(302)->sampleBytes, 0xAAAAA8);
    EXPECT_EQ(GetModelZozParams(320)->measures, 4);
    EXPECT_EQ(GetModelZozParams(311)->laps, 0);
}

TEST(ModelTablesTest, SampleRatesAndFamilies) {
    ASSERT_NE(FindSampleRate(102), nullptr);
    EXPECT_STREQ(FindSampleRate(102)->longLabel, "No_Mem_10");
    EXPECT_EQ(FindSampleRate(12)->periodMs, 125);
    // Only the low 16 bits of 0x10002 are compared, so it finds the entry for 2.
    EXPECT_EQ(FindSampleRate(0x10002)->rateHz, 10); // compared as 16 bits
    EXPECT_EQ(FindSampleRate(13), nullptr);

    // Starting at 0 shows that the -1 results below are written by the lookup itself.
    SHORT family = 0;
    // A match returns 1 and writes the family; no match returns another value (42 or 216 here) and
    // writes -1.
    EXPECT_EQ(FindLoggerFamily(1025, 0, &family), 1);
    EXPECT_EQ(family, 19);
    EXPECT_EQ(FindLoggerFamily(0, 35, &family), 1);
    EXPECT_EQ(family, 11); // the first matching entry wins
    EXPECT_EQ(FindLoggerFamily(0, 57, &family), 1);
    EXPECT_EQ(family, 16);
    EXPECT_EQ(FindLoggerFamily(3, 0, &family), 42);
    EXPECT_EQ(family, -1);
    EXPECT_EQ(FindLoggerFamily(5, 3, &family), 216); // a memory kind selects the second table
    EXPECT_EQ(family, -1);
}

} // namespace
