// Seeded corruption: damage a small fraction of the bytes of each fixture over
// many rounds; every open must give a clean error code or a consistent run.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>
#include <set>

#include "analysis/rundata/QirGestioneZUV3.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::RunFilePlan;
using testsupport::SmallRun;

namespace {

// Every code a failed open may report in these tests. A failed open whose code is outside this set
// fails the test, so any further code the opener can return must be listed here.
const std::set<LONG> kRunFileCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1001, 1002, 1003, 1004};

// Changes `count` random positions below `span`, each by one of three equally likely edits: a
// random byte, one flipped bit, or all ones or all zeros. `count` is 1 plus rng modulo span/400,
// so a 70000-byte span gives 1 to 175 edits, and any span under 800 bytes gives exactly one. The
// max keeps the divisor at least 1.
void Damage(std::vector<std::uint8_t>& bytes, std::mt19937& rng, std::size_t limit) {
    // Between one byte and a fraction of a percent of the file, within limit.
    std::size_t span = std::min(bytes.size(), limit);
    std::size_t count = 1 + rng() % std::max<std::size_t>(1, span / 400);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = rng() % span;
        switch (rng() % 3) {
        case 0:
            bytes[at] = static_cast<std::uint8_t>(rng());
            break;
        case 1:
            bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        default:
            bytes[at] = (rng() & 1) ? 0xFF : 0x00;
            break;
        }
    }
}

// Gives every version-600 block its right sum again, so damage reaches the parser.
void Reseal600(std::vector<std::uint8_t>& bytes, const RunFilePlan& plan) {
    // Each block is a 32-byte prefix followed by its payload. The payload's byte sum is written
    // little-endian at prefix offsets 4 to 7. The three fixed blocks end at 2112 + 32 + 128 =
    // 2272.
    std::vector<std::pair<std::size_t, std::size_t>> blocks = {{0, 1024}, {1056, 1024}, {2112, 128}};
    // Measure, lap, run and ccCount blocks follow in that order, each stride being 32 plus its
    // payload. With two measures, the first lap block starts at 2272 + 2 × 1056 = 4384.
    std::size_t at = 2272;
    for (std::size_t i = 0; i < plan.measures.size(); ++i, at += 1056)
        blocks.push_back({at, 1024});
    for (std::size_t i = 0; i < plan.laps.size(); ++i, at += 288)
        blocks.push_back({at, 256});
    for (std::size_t i = 0; i < plan.runs.size(); ++i, at += 4128)
        blocks.push_back({at, 4096});
    for (int i = 0; i < plan.ccCount; ++i, at += 96)
        blocks.push_back({at, 64});
    // The sums are taken after Damage. A changed payload byte therefore passes the sum check, and
    // damage at prefix offsets 4 to 7 is overwritten.
    for (auto [start, size] : blocks) {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < size; ++k)
            sum += bytes[start + 32 + k];
        for (int k = 0; k < 4; ++k)
            bytes[start + 4 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
    }
}

// Checks that a processed open left no count or offset reaching past the buffers. The vectors must
// hold as many measures and laps as the header says, and each measure's samples must lie inside
// the shared buffers. An ASSERT failure returns only from this helper; the calling test goes on.
void ExpectConsistent(const CQirGestioneTestZOZ& run) {
    ASSERT_EQ(run.GetLoaded(), 1);
    ASSERT_EQ(run.GetRunData().measures.size(), static_cast<std::size_t>(run.GetRunData().header.measureCount));
    ASSERT_EQ(run.GetRunData().laps.size(), static_cast<std::size_t>(run.GetRunData().header.lapCount));
    for (std::size_t i = 0; i < run.GetRunData().rawOffsets.size(); ++i) {
        const tagZOZ_MEASURE& m = run.GetRunData().measures[i];
        // A measure of sensor type 2000 keeps 16 raw words per sample. The 64-bit product keeps a
        // large damaged count from wrapping below the buffer size.
        const std::uint64_t words =
            static_cast<std::uint64_t>(m.sampleCount) * (m.sensorType == 2000 ? 16 : 1);
        ASSERT_LE(run.GetRunData().rawOffsets[i] + words, run.GetRunData().rawSamples.size()) << "measure " << i;
    }
    for (std::size_t i = 0; i < run.GetConvertedOffsets().size(); ++i)
        if (run.GetRunData().measures[i].sensorType != 2000) {
            ASSERT_LE(run.GetConvertedOffsets()[i] + run.GetRunData().measures[i].sampleCount, run.GetConvertedBuffer().size());
        }
}

// One small run for each of nine versions, plus a version-600 run. That run adds a GPS measure of
// sensor type 2000 holding 480 raw words of value 7, then a 300-sample math measure flagged as
// stored.
std::vector<RunFilePlan> Fixtures() {
    std::vector<RunFilePlan> fixtures;
    for (int version : {100, 200, 320, 400, 450, 451, 500, 550, 600})
        fixtures.push_back(SmallRun(version));
    // A version-600 run with a math channel and a GPS measure.
    RunFilePlan rich = SmallRun(600);
    testsupport::RunFileMeasure gps;
    gps.name = "GPS";
    gps.sensorType = 2000;
    gps.frequencyCode = 2;
    gps.samples.assign(30 * 16, 7);
    rich.measures.push_back(gps);
    testsupport::RunFileMeasure math;
    math.name = "Math";
    math.sensorType = 0;
    math.sampleCount = 300;
    math.mathStoredFlag = 1;
    rich.measures.push_back(math);
    // The math measure is pushed last, so a logger count of 3 leaves it outside the two SmallRun
    // measures and the GPS one.
    rich.loggerMeasures = 3;
    fixtures.push_back(rich);
    return fixtures;
}

} // namespace

// Each fixture gets 120 rounds on a fresh copy of the good file. A failed open must give a listed
// code and a successful one 0. A processed open must also be consistent and survive a save and a
// reopen.
TEST(RunFileCorruption, DamagedFilesOfEveryVersionGiveCleanResults) {
    const int kRounds = 120;
    std::vector<RunFilePlan> fixtures = Fixtures();
    for (std::size_t f = 0; f < fixtures.size(); ++f) {
        const RunFilePlan& plan = fixtures[f];
        SCOPED_TRACE(plan.version);
        const std::vector<std::uint8_t> good = testsupport::BuildRunFile(plan);
        // The seed depends only on the fixture index, so a failing round repeats exactly on the
        // next test run.
        std::mt19937 rng(static_cast<unsigned>(1000 + f));
        RunFolder folder;
        int opened = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::uint8_t> bytes = good;
            // Every other round the records only; otherwise the whole file up to
            // the first part of an older logger's image.
            Damage(bytes, rng, (round & 2) ? 8192 : std::min<std::size_t>(bytes.size(), 70000));
            // On even rounds the damaged block sums are left as they are.
            if (plan.version == 600 && (round & 1)) Reseal600(bytes, plan);
            const std::string path = folder.Write("c.zoz", bytes);
            CQirGestioneTestZOZ run;
            LONG error = -1;
            // Rounds 9, 19, 29 and so on open without processing. Those opens are checked only for
            // code 0 and are not counted in `opened`.
            const BOOL process = round % 10 != 9;
            const BOOL ok = run.OpenRunFile(path, process, round % 7 == 3, FALSE, &error, folder.units);
            if (!ok) {
                EXPECT_TRUE(kRunFileCodes.count(error)) << "round " << round << " code " << error;
                continue;
            }
            EXPECT_EQ(error, 0);
            if (!process) continue;
            ++opened;
            ExpectConsistent(run);
            // What opened must also save and open again.
            LONG saveError = -1;
            // Every third round asks for the upgrade-to-600 save and the others for the file's own
            // version. The reopen then reads the same path.
            if (run.SaveRunFile(&saveError, round % 3 == 0 ? CQirGestioneTestZOZ::kSaveUpgrade600
                                                           : CQirGestioneTestZOZ::kSaveOwnVersion)) {
                CQirGestioneTestZOZ again;
                EXPECT_TRUE(again.OpenRunFile(path, TRUE, FALSE, FALSE, &error, folder.units))
                    << "round " << round << " code " << error;
            } else {
                EXPECT_EQ(saveError, 11);
            }
        }
        // Counted per fixture. If every round's damage were fatal, the consistency and save checks
        // above would never have run.
        EXPECT_GT(opened, 0) << "some damage must leave an openable file";
    }
}

// Damages the older logger image that SmallRun(500) carries in `trailing`, writes it under the
// importer's image name and imports it. A failed import must report a code from 1001 to 1004.
TEST(RunFileCorruption, DamagedOlderLoggerImagesDecodeOrFailCleanly) {
    RunFilePlan plan = SmallRun(500);
    const std::vector<std::uint8_t> image = plan.trailing;
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> bytes = image;
        // Damage the header areas, the logger record and the item stream.
        Damage(bytes, rng, 8192);
        // Eight more bytes are replaced at random positions past offset 65536, beyond the
        // 8192-byte span. The image must be longer than 65536 bytes for this.
        for (int k = 0; k < 8; ++k)
            bytes[65536 + rng() % (bytes.size() - 65536)] = static_cast<std::uint8_t>(rng());
        if (round % 5 == 0) bytes[200 + rng() % 150] = static_cast<std::uint8_t>(rng()); // the cycle
        testsupport::TempDir dir;
        dir.Write(CQirGestioneZUV3::kImageName, bytes);
        CQirGestioneZUV3 importer;
        LONG error = -1;
        const BOOL ok = importer.Import(dir.Path(), nullptr, static_cast<int>(rng() % 12), &error);
        if (!ok) {
            EXPECT_TRUE(error > 1000 && error <= 1004) << error;
            continue;
        }
        // A successful import must write at least 2048 bytes, and as many bytes past a multiple of
        // 65536 as the image has. A 200000-byte image leaves 3392 in both.
        std::string dra = testsupport::TempDir::Read(dir.File(CQirGestioneZUV3::kOutputName));
        ASSERT_GE(dra.size(), 2048u);
        EXPECT_EQ(dra.size() % 65536, bytes.size() % 65536);
    }
}

// ---------------------------------------------------------------------------
// Structure-aware damage: counts, lengths, versions and offsets of the records
// tampered, the stored length or the block sums sealed again so the damage
// passes the first checks. Whatever opens must save to a file that opens again
// with the same data, or its save must be refused with 11 and leave the file
// as it was.

namespace {

// The main header's fields come first in every list below.
constexpr std::size_t kHeaderFields = 13;

// A little-endian field of the built file: its byte offset, its width and whether it is the
// version field. TamperStructure gives the version field only listed versions.
struct FieldAt {
    std::size_t at;
    int width; // 1, 2 or 4 bytes
    bool version = false;
};

// The fields that give counts, lengths, offsets, kinds and ids, at their place
// in the plan's layout.
std::vector<FieldAt> StructureFields(const RunFilePlan& plan) {
    const int v = plan.version;
    const std::size_t m = plan.measures.size(), l = plan.laps.size();
    // Start offsets and strides of each record kind per layout. Version 600 places each payload 32
    // bytes after its block start, so its header fields begin at 32 and its measures at 2272 + 32.
    std::size_t header = 0, runHeader = 0, measures = 0, measureStride = 0, laps = 0, lapStride = 0;
    std::size_t runs = 0;
    bool hasRunHeader = v >= 500;
    if (v >= 600) {
        header = 32;
        runHeader = 32 + 150;
        measures = 2272 + 32;
        measureStride = 1056;
        // With two measures and three laps, version 600 puts the laps at 2272 + 2112 + 32 = 4416
        // and the run records at 4384 + 864 + 32 = 5280.
        laps = 2272 + 1056 * m + 32;
        lapStride = 288;
        runs = 2272 + 1056 * m + 288 * l + 32;
    } else if (v >= 500) {
        runHeader = 150;
        measures = 2048;
        measureStride = 1024;
        laps = 2048 + 1024 * m;
        lapStride = 256;
    } else if (v >= 400) {
        measures = 510;
        measureStride = 668;
        laps = 510 + 668 * m;
        lapStride = 134;
    } else {
        measures = 510;
        measureStride = 98;
        laps = 510 + 98 * m;
        lapStride = 134;
    }
    // The 13 header fields, version first. TamperStructure draws its header picks from the first
    // kHeaderFields entries, so this list and that constant must agree.
    std::vector<FieldAt> fields = {
        {header + 2, 2, true}, {header + 84, 4},  {header + 88, 4},  {header + 92, 4},  {header + 96, 2},
        {header + 98, 2},      {header + 100, 2}, {header + 102, 2}, {header + 118, 2}, {header + 120, 1},
        {header + 121, 4},     {header + 136, 2}, {header + 138, 4}};
    if (hasRunHeader)
        for (auto [off, w] : {std::pair{0, 4}, {18, 2}, {22, 2}, {24, 2}})
            fields.push_back({runHeader + off, w});
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t p = measures + i * measureStride;
        // Versions up to 320 give two fields per measure. Later layouts give six, the last at
        // offset 656.
        if (v <= 320) {
            fields.push_back({p + 36, 2});
            fields.push_back({p + 46, 2});
        } else {
            for (auto [off, w] : {std::pair{62, 2}, {64, 2}, {68, 2}, {70, 2}, {72, 4}, {656, 4}})
                fields.push_back({p + off, w});
        }
    }
    for (std::size_t j = 0; j < l; ++j) {
        const std::size_t p = laps + j * lapStride;
        for (auto [off, w] :
             {std::pair{0, 4}, {4, 4}, {16, 2}, {34, 4}, {38, 1}, {83, 2}, {112, 2}, {114, 4}, {118, 4}})
            fields.push_back({p + off, w});
    }
    // Only version 600 has run records, each with a 2-byte field at the start of its payload.
    for (std::size_t r = 0; r < plan.runs.size() && v >= 600; ++r)
        fields.push_back({runs + r * 4128, 2});
    return fields;
}

std::uint32_t GetField(const std::vector<std::uint8_t>& b, const FieldAt& f) {
    std::uint32_t x = 0;
    for (int k = 0; k < f.width; ++k)
        x |= static_cast<std::uint32_t>(b[f.at + k]) << (8 * k);
    return x;
}

// Writes the low `width` bytes of x, least significant first, matching GetField. Higher bits are
// dropped.
void PutField(std::vector<std::uint8_t>& b, const FieldAt& f, std::uint32_t x) {
    for (int k = 0; k < f.width; ++k)
        b[f.at + k] = static_cast<std::uint8_t>(x >> (8 * k));
}

// Changes one to three fields. Each pick is, with equal chance, one of the 13 header fields or any
// field, so header fields come up more often than the rest.
void TamperStructure(std::vector<std::uint8_t>& bytes, const std::vector<FieldAt>& fields,
                     std::mt19937& rng) {
    const int tampers = 1 + static_cast<int>(rng() % 3);
    for (int t = 0; t < tampers; ++t) {
        // Half the tampering goes to the header counts and lengths (the first
        // fields), where one wrong value reaches every later step.
        const FieldAt& f = (rng() & 1) ? fields[rng() % kHeaderFields] : fields[rng() % fields.size()];
        // A field past the end of a shorter file is skipped, and that pick changes nothing.
        if (f.at + f.width > bytes.size()) continue;
        if (f.version) {
            // The version is set only to a listed value, including 0 and 999, which no fixture
            // uses.
            static const std::uint32_t versions[] = {100, 200, 320, 400, 450, 451, 500, 550, 600, 0, 999};
            PutField(bytes, f, versions[rng() % std::size(versions)]);
            continue;
        }
        const std::uint32_t old = GetField(bytes, f);
        // All ones for the field's width: 0xFF, 0xFFFF or 0xFFFFFFFF. The 4-byte case is written
        // out because shifting 1u by 32 is undefined.
        const std::uint32_t mask = f.width == 4 ? 0xFFFFFFFFu : (1u << (8 * f.width)) - 1;
        std::uint32_t x = 0;
        // Nine equally likely edits, each cut to the width. For a 2-byte field, old - 1 on 0 gives
        // 0xFFFF, and old * 2 on 0xFFFF gives 0xFFFE.
        switch (rng() % 9) {
        case 0:
            x = 0;
            break;
        case 1:
            x = 1;
            break;
        case 2:
            x = 2;
            break;
        case 3:
            x = mask;
            break; // -1
        case 4:
            x = old + 1;
            break;
        case 5:
            x = old - 1;
            break;
        case 6:
            x = old * 2;
            break;
        case 7:
            x = old / 2;
            break;
        default:
            x = static_cast<std::uint32_t>(rng());
            break;
        }
        PutField(bytes, f, x & mask);
    }
}

// What a reopened run must show again.
struct RunSnapshot {
    std::vector<std::int64_t> numbers;
    std::vector<std::string> names;
    std::vector<WORD> raw;
    std::vector<std::uint32_t> converted; // bit patterns: a NaN read twice is the same data
    bool operator==(const RunSnapshot&) const = default;
};

// Six header values come first, then six numbers per measure and nine per lap. With two measures,
// the lap entries begin at index 6 + 12 = 18. Raw samples, bounded by GetRawCount, and converted
// samples of all measures are concatenated; a measure without a buffer adds none.
RunSnapshot Snapshot(const CQirGestioneTestZOZ& run) {
    RunSnapshot s;
    s.numbers = {run.GetRunData().header.measureCount, run.GetRunData().header.lapCount,         run.GetRunData().header.loggerMeasureCount,
                 run.GetRunData().header.totalTime,    run.GetRunData().header.sampleDataLength, run.GetRunData().header.speedReference};
    for (std::size_t i = 0; i < run.GetRunData().measures.size(); ++i) {
        const tagZOZ_MEASURE& m = run.GetRunData().measures[i];
        s.names.push_back(ZozText(m.name));
        s.numbers.insert(s.numbers.end(), {m.sensorType, m.kind, m.frequencyCode, m.sampleCount,
                                           m.smoothingPasses, static_cast<std::int64_t>(m.mathStoredFlag)});
        const int idx = static_cast<int>(i);
        if (const WORD* raw = run.GetRawSamples(idx))
            s.raw.insert(s.raw.end(), raw, raw + run.GetRawCount(idx));
        if (const float* c = run.GetConvertedValues(idx))
            for (std::size_t k = 0; k < run.GetConvertedCount(idx); ++k)
                s.converted.push_back(std::bit_cast<std::uint32_t>(c[k]));
    }
    for (const tagZOZ_LAP& lap : run.GetRunData().laps)
        s.numbers.insert(s.numbers.end(), {lap.start, lap.duration, lap.lapTime, lap.number, lap.runId,
                                           lap.enabled, lap.selected, lap.sampleCount, lap.kind});
    return s;
}

// Lists differing numbers as [index] before->after, showing a missing entry as -, and stops once
// the text passes 300 characters. Names are printed in full; raw and converted samples are shown
// only by size.
std::string Describe(const RunSnapshot& a, const RunSnapshot& b) {
    std::string out;
    if (a.numbers != b.numbers) {
        out += "numbers differ:";
        for (std::size_t i = 0; i < std::max(a.numbers.size(), b.numbers.size()); ++i)
            if (i >= a.numbers.size() || i >= b.numbers.size() || a.numbers[i] != b.numbers[i]) {
                out += " [" + std::to_string(i) + "] " +
                       (i < a.numbers.size() ? std::to_string(a.numbers[i]) : "-") + "->" +
                       (i < b.numbers.size() ? std::to_string(b.numbers[i]) : "-");
                if (out.size() > 300) break;
            }
    }
    if (a.names != b.names) {
        out += " names differ:";
        for (const std::string& n : a.names)
            out += " " + n;
        out += " ->";
        for (const std::string& n : b.names)
            out += " " + n;
    }
    if (a.raw != b.raw)
        out += " raw differs (" + std::to_string(a.raw.size()) + "->" + std::to_string(b.raw.size()) + ")";
    if (a.converted != b.converted)
        out += " converted differ (" + std::to_string(a.converted.size()) + "->" +
               std::to_string(b.converted.size()) + ")";
    return out;
}

// Rounds per fixture: FENNO_RUNFILE_ROUNDS gives a longer run.
int RoundTripRounds() {
    // A missing, zero, negative or non-numeric value keeps 120 rounds per fixture; atoi gives 0
    // for non-numeric text.
    if (const char* env = std::getenv("FENNO_RUNFILE_ROUNDS"))
        if (int n = std::atoi(env); n > 0) return n;
    return 120;
}

// Adds one run for each version from 400 up, with a stored 300-sample math measure at frequency
// code 5 pushed after the SmallRun measures.
std::vector<RunFilePlan> RoundTripFixtures() {
    std::vector<RunFilePlan> fixtures = Fixtures();
    // Every version that keeps math channels, with one behind its logger measures.
    for (int version : {400, 450, 451, 500, 550, 600}) {
        RunFilePlan plan = SmallRun(version);
        testsupport::RunFileMeasure math;
        math.name = "Math";
        math.sensorType = 0;
        math.frequencyCode = 5;
        math.sampleCount = 300;
        math.mathStoredFlag = 1;
        plan.measures.push_back(math);
        plan.loggerMeasures = 2;
        fixtures.push_back(plan);
    }
    return fixtures;
}

} // namespace

// Each round tampers structure fields, reseals the sums or the stored length, and opens with
// processing. A run that opens is saved and reopened, and the reopened snapshot must equal the
// first.
TEST(RunFileCorruption, StructureDamageKeepsOpenSaveReopen) {
    const int rounds = RoundTripRounds();
    const std::vector<RunFilePlan> fixtures = RoundTripFixtures();
    for (std::size_t f = 0; f < fixtures.size(); ++f) {
        int failures = 0;
        const RunFilePlan& plan = fixtures[f];
        SCOPED_TRACE("fixture " + std::to_string(f) + " version " + std::to_string(plan.version));
        const std::vector<std::uint8_t> good = testsupport::BuildRunFile(plan);
        const std::vector<FieldAt> fields = StructureFields(plan);
        std::mt19937 rng(static_cast<unsigned>(5000 + f));
        RunFolder folder;
        int opened = 0;
        // A fixture stops after 8 failed round trips, so one broken case does not flood the
        // output.
        for (int round = 0; round < rounds && failures < 8; ++round) {
            std::vector<std::uint8_t> bytes = good;
            TamperStructure(bytes, fields, rng);
            // Version 600 gets its block sums back. Other versions, in three rounds of four, get
            // the stored length at 84 set to the real size, so the tamper reaches later steps.
            if (plan.version == 600)
                Reseal600(bytes, plan);
            else if (rng() % 4 != 0)
                PutField(bytes, {84, 4}, static_cast<std::uint32_t>(bytes.size()));
            const std::string path = folder.Write("c.zoz", bytes);
            CQirGestioneTestZOZ run;
            LONG error = -1;
            if (!run.OpenRunFile(path, TRUE, round % 5 == 2, FALSE, &error, folder.units)) {
                EXPECT_TRUE(kRunFileCodes.count(error)) << "round " << round << " code " << error;
                continue;
            }
            ++opened;
            ExpectConsistent(run);
            const RunSnapshot before = Snapshot(run);
            // The bytes on disk are kept before saving, so a refused save can be shown to have
            // left the file unchanged.
            const std::vector<std::uint8_t> onDisk = folder.Read(path);
            const int request =
                round % 3 == 0 ? CQirGestioneTestZOZ::kSaveUpgrade600 : CQirGestioneTestZOZ::kSaveOwnVersion;
            LONG saveError = -1;
            if (!run.SaveRunFile(&saveError, request)) {
                EXPECT_EQ(saveError, 11) << "round " << round;
                EXPECT_EQ(folder.Read(path), onDisk)
                    << "round " << round << ": a refused save changed the file";
                continue;
            }
            CQirGestioneTestZOZ again;
            LONG againError = -1;
            if (!again.OpenRunFile(path, TRUE, FALSE, FALSE, &againError, folder.units)) {
                ADD_FAILURE() << "round " << round << " request " << request << ": saved file gives code "
                              << againError;
                ++failures;
                continue;
            }
            const RunSnapshot after = Snapshot(again);
            // Any difference counts one failure and prints Describe's list of what changed.
            if (!(after == before)) {
                ADD_FAILURE() << "round " << round << " request " << request << ": "
                              << Describe(before, after);
                ++failures;
            }
        }
        EXPECT_GT(opened, 0);
    }
}
