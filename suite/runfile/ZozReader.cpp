// The readers of each layout. A file that does not hold what its header says
// gives 1, a block with a wrong byte sum 3.
#include "suite/runfile/ZozReader.h"

#include <algorithm>
#include <exception>

#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "suite/runfile/RunDataRules.h"

namespace trelvo {

namespace {

struct ErrorEntry {
    LONG code;
    tagZOZ_ERROR_TEXT text;
};

// The run-file error table; every entry lives in the language table "MSG_TABLE".
constexpr ErrorEntry kErrors[] = {
    {0, {"MSG_ALL_OK", "All OK."}},
    {1, {"MSGAPP_ERROR_OPENING_FILE", "Error opening file."}},
    {2, {"MSGAPP_UNKNOWN_VERSION", "File has an unknown version."}},
    {3, {"MSG_CHECKSUM_ERROR", "Checksum error while reading the zoz file. Impossible to open it."}},
    {4, {"MSGAPP_UNKNOWN_SIGNATURE", "File has an unknown signature."}},
    {5, {"MSGAPP_WRONG_LENGTH", "File has a wrong length stored."}},
    {6, {"MSGAPP_READONLY", "File has 'Read Only' attribute checked. Remove such attribute to be able to open it."}},
    {7,
     {"MSGAPP_NAMETOOLONG", "File name exceeds maximum length (40 characters). Please rename such a file to open it."}},
    {8, {"MSGAPP_NOLAPSINCLUDED", "It's impossible to open test as it doesn't include any lap."}},
    {9, {"MSGAPP_NOMEASUREINCLUDED", "It's impossible to open test as it doesn't include any measure."}},
    {10, {"MSGAPP_NORUNINCLUDED", "It's impossible to open test as it doesn't include any run."}},
    {11, {"MSGAPP_ERRORWRITING", "Error writing file."}},
    {12, {"MSGAPP_MODIFYING_LAPS", "Error modifying laps."}},
    {13, {"MSG_IMPOSSIBLE", "Test data make impossible to move beacon."}},
    {14, {"MSG_ZERO_SHIFT", "Zero distance shift requested."}},
    {15, {"MSG_TOO_FEW_LAPS", "Too few laps to be able to move beacon."}},
    {16, {"MSG_WRONG_DISTCODE", "Reference speed is not selected."}},
    {17, {"MSG_GENERIC_ERROR", "Generic error in ZOZ operation."}},
    {18, {"MSG_BAD_PARAM", "Error opening file: missing param."}},
    {19, {"MSG_IMPORT_GENERIC", "Generic error."}},
    {20, {"MSGAPP_ERROR_OPENING_FILE", "Error opening file."}},
    {21, {"MSG_IMPORT_VUOTO", "File is empty."}},
    {22, {"MSG_IMPORT_POCHEMIS", "Measure number is lower than 2."}},
    {23, {"MSG_IMPORT_POCHICAM", "Samples number is lower than 2."}},
    {24, {"MSG_IMPORT_NO_TD", "Time or distance reference are missing."}},
    {25, {"MSG_IMPORT_FREQ_NC", "Uncompatible sampling frequency."}},
};

constexpr std::size_t kGenericErrorIndex = 17;

// One reading of a file: the image, the run it fills and what it reports.
struct Reading {
    CZozImage& image;
    RunData& run;
    tagZOZ_READ_INFO& info;
    bool recordsOnly;

    const tagZOZ_LAYOUT_INFO& Layout() const { return ZozLayoutInfo(info.version->layout); }
};

// Record arrays sized for the header's counts, every record at its defaults.
void SizeRecords(RunData& run) {
    const std::size_t measures = run.header.measureCount > 0 ? static_cast<std::size_t>(run.header.measureCount) : 0;
    const std::size_t laps = run.header.lapCount > 0 ? static_cast<std::size_t>(run.header.lapCount) : 0;
    const bool current = run.header.version > 599;
    const std::size_t loggers = std::clamp<std::size_t>(
        run.header.loggerMeasureCount > 0 ? run.header.loggerMeasureCount : 0, 0, measures);
    run.measures.assign(measures, tagZOZ_MEASURE());
    run.measureExts.assign(measures, tagZOZ_MEASURE_EXT());
    run.laps.assign(laps, tagZOZ_LAP());
    run.lapExts.assign(laps, tagZOZ_LAP_EXT());
    run.runs.assign(current ? run.runHeader.runCount : 0, tagZOZ_RUN());
    run.ccs.assign(current ? run.runHeader.ccCount : 0, tagZOZ_CC());
    run.rawSamples.clear();
    run.rawOffsets.assign(loggers, 0);
}

// The raw-word buffer the samples are read into: what the stored sample-data
// length holds, with the spare elements.
void SizeRawWords(RunData& run) {
    if (run.header.sampleDataLength > 0)
        run.rawSamples.resize((run.header.sampleDataLength & ~1u) / 2 + kZozBufferSlack);
}

LONG ReadHead(Reading& r, std::size_t& measuresAt) {
    tagZOZ_HEAD head;
    const LONG code = ParseZozHead(r.image, head);
    if (code != kZozOk) return code;
    r.run.header = head.header;
    r.run.runHeader = head.runHeader;
    r.run.testInfo = head.testInfo;
    r.run.testInfoExt = head.testInfoExt;
    r.run.loggerInfo = head.loggerInfo;
    measuresAt = ZozHeadLength(head.version->layout);
    ZozPutFileName(r.run, r.image.Path());
    if (r.run.header.fileLength != r.image.Length()) {
        r.run.header.fileLength = static_cast<DWORD>(r.image.Length());
        r.info.corrected = true;
    }
    return kZozOk;
}

LONG CountsFitFile(const Reading& r) {
    const RunData& run = r.run;
    const std::int64_t measures = run.header.measureCount;
    const std::int64_t laps = run.header.lapCount;
    if (measures < 0 || laps < 0 || run.header.loggerMeasureCount < 0 || run.header.loggerMeasureCount > measures)
        return kZozErrorOpening;
    const tagZOZ_LAYOUT_INFO& layout = r.Layout();
    const std::uint64_t end =
        layout.layout == ZozLayout::kBlocks
            ? Zoz600SampleOffset(measures, laps, run.runHeader.runCount, run.runHeader.ccCount)
            : layout.measuresAt + layout.measureStride * measures + layout.lapStride * laps;
    return end > r.image.Length() ? kZozErrorOpening : kZozOk;
}

// Reads the records of a pair family (a measure or lap record, then in the
// padded and block layouts its second part) stride bytes apart from at; in
// the block layout each pair is a block whose byte sum is checked.
template <class First, class Second>
LONG ParsePairs(Reading& r, std::size_t at, std::size_t stride, std::vector<First>& firsts,
                std::vector<Second>& seconds) {
    const ZozLayout layout = r.info.version->layout;
    const std::size_t count = firsts.size();
    const BYTE* records = r.image.Bytes(at, static_cast<std::uint64_t>(stride) * count);
    if (!records) return kZozErrorOpening;
    const bool blocks = layout == ZozLayout::kBlocks;
    const bool second = layout >= ZozLayout::kImage;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* p = records + i * stride;
        if (blocks) {
            if (!ZozBlockSumMatches(p, First::kSize + Second::kSize)) return kZozChecksumError;
            p += tagZOZ_BLOCKHEADER::kSize;
        }
        firsts[i].Read(p);
        if (second) seconds[i].Read(p + First::kSize);
    }
    return kZozOk;
}

// The head, then the counts of the records checked against the file.
LONG ReadHeadAndCounts(Reading& r, std::size_t& measuresAt) {
    if (const LONG code = ReadHead(r, measuresAt); code != kZozOk) return code;
    return CountsFitFile(r);
}

LONG ParseMeasures(Reading& r, std::size_t at) {
    return ParsePairs(r, at, r.Layout().measureStride, r.run.measures, r.run.measureExts);
}

// A math channel cannot hold more samples than the test lasts at its rate.
bool MathCountsPlausible(const RunData& run) {
    const std::size_t loggers = ZozLoggerMeasures(run);
    std::uint64_t durationMs = run.header.totalTime;
    for (std::size_t i = 0; i < loggers; ++i)
        durationMs = std::max<std::uint64_t>(
            durationMs, static_cast<std::uint64_t>(run.measures[i].sampleCount) *
                            static_cast<std::uint64_t>(ZozSamplePeriodMs(run.measures[i].frequencyCode)));
    for (std::size_t i = loggers; i < run.measures.size(); ++i) {
        const std::uint64_t period = std::max<SHORT>(ZozSamplePeriodMs(run.measures[i].frequencyCode), 1);
        const std::uint64_t rate = std::max<SHORT>(ZozSampleRate(run.measures[i].frequencyCode), 1);
        if (run.measures[i].sampleCount > durationMs / period + 2 * rate + 16) return false;
    }
    return true;
}

// Measure 1 of logger model 4 is always its sensor 91 (or 95): it decides how
// many raw words the samples take.
void RepairModel4(RunData& run) {
    if (run.header.loggerModel == 4 && run.measures.size() > 1 && run.measures[1].sensorType != 91 &&
        run.measures[1].sensorType != 95) {
        run.measures[1].sensorType = 91;
        run.measures[1].secondSensorCode = 2;
        run.measures[1].kind = 1;
    }
}

// The measure records, then the checks of what they address: nothing is
// allocated from a header value before it is checked against the file.
LONG ReadMeasures(Reading& r, std::size_t at) {
    RunData& run = r.run;
    SizeRecords(run);
    if (const LONG code = ParseMeasures(r, at); code != kZozOk) return code;
    if (run.header.version == 500 || run.header.version == 550) {
        // The samples of these layouts are placed by the measures' counts (or
        // decoded from the older logger's image), not by the stored sample-data
        // length: the length is what the counts address, so the values derived
        // from it and a save in any layout agree with the samples held.
        const std::uint64_t bytes = std::min<std::uint64_t>(ZozSampleBytes(run, true), 0xFFFFFFFFu);
        if (bytes != run.header.sampleDataLength) {
            run.header.sampleDataLength = static_cast<DWORD>(bytes);
            r.info.corrected = true;
        }
    }
    ZozDeriveHeaderValues(run);
    const std::uint64_t fileLength = r.image.Length();
    if (run.header.sampleDataLength > fileLength || !MathCountsPlausible(run) ||
        ZozLoggerRawWords(run) * 2 > fileLength + kZozSampleSlackBytes ||
        ZozConvertedFloats(run) * 4 > kZozMaxConvertedBytes)
        return kZozErrorOpening;
    r.info.convertedBytes = ZozConvertedFloats(run) * 4;
    if (!r.recordsOnly) SizeRawWords(run);
    RepairModel4(run);
    return kZozOk;
}

LONG ParseLaps(Reading& r, std::size_t at) {
    return ParsePairs(r, at, r.Layout().lapStride, r.run.laps, r.run.lapExts);
}

// The measure records (measuresInFile of them lie in the file), then the lap
// records behind them; at moves past both.
LONG ReadMeasuresAndLaps(Reading& r, std::size_t& at, std::size_t measuresInFile) {
    const tagZOZ_LAYOUT_INFO& layout = r.Layout();
    if (const LONG code = ReadMeasures(r, at); code != kZozOk) return code;
    at += measuresInFile * layout.measureStride;
    if (const LONG code = ParseLaps(r, at); code != kZozOk) return code;
    at += r.run.laps.size() * layout.lapStride;
    return kZozOk;
}

// Reads count single-record blocks of blockSize bytes at at into records.
template <class Record> LONG ReadBlocks(Reading& r, std::uint64_t at, std::size_t blockSize, std::vector<Record>& records) {
    const BYTE* blocks = r.image.Bytes(at, static_cast<std::uint64_t>(records.size()) * blockSize);
    if (!blocks) return kZozErrorOpening;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const BYTE* p = blocks + i * blockSize;
        if (!ZozBlockSumMatches(p, Record::kSize)) return kZozChecksumError;
        records[i].Read(p + tagZOZ_BLOCKHEADER::kSize);
    }
    return kZozOk;
}

// The bytes a version-500 or 550 file keeps from its data offset on.
LONG ReadKeptTail(Reading& r) {
    const std::uint64_t from = r.run.runHeader.dataOffset;
    const std::uint64_t length = r.image.Length() - from;
    // Read straight into the run: the samples in front of it are not read again.
    std::vector<BYTE>& tail = r.run.keptTail.emplace(static_cast<std::size_t>(length));
    if (length > 0 && !r.image.ReadInto(from, length, tail.data())) {
        r.run.keptTail.reset();
        return kZozErrorOpening;
    }
    return kZozOk;
}

// The samples of a layout that holds them in one stretch at at, as long as
// the stored sample-data length says.
LONG ReadOneSampleArea(Reading& r, std::uint64_t at) {
    const std::uint64_t bytes = r.run.header.sampleDataLength;
    if (const LONG code = ReadZozSampleArea(r.image, {{at, bytes}}, r.run.rawSamples); code != kZozOk) return code;
    return EnsureZozRawWords(r.run, bytes);
}

LONG ReadBlocksLayout(Reading& r) {
    RunData& run = r.run;
    std::size_t at = 0;
    if (const LONG code = ReadHeadAndCounts(r, at); code != kZozOk) return code;
    const std::size_t measures = static_cast<std::size_t>(run.header.measureCount);
    const std::size_t laps = static_cast<std::size_t>(run.header.lapCount);
    const std::uint64_t sampleAt = Zoz600SampleOffset(measures, laps, run.runHeader.runCount, run.runHeader.ccCount);
    if (const LONG code = ReadMeasuresAndLaps(r, at, measures); code != kZozOk) return code;
    if (const LONG code = ReadBlocks(r, at, kZozBlockRRSize, run.runs); code != kZozOk) return code;
    at += run.runs.size() * kZozBlockRRSize;
    if (const LONG code = ReadBlocks(r, at, kZozBlockCCSize, run.ccs); code != kZozOk) return code;
    if (r.recordsOnly) return kZozOk;
    return ReadOneSampleArea(r, sampleAt);
}

// Math channels stored without their values (the first one's flag unset) are
// dropped: their records stay in the file until it is saved again.
int DropUnstoredMathChannels(Reading& r) {
    RunData& run = r.run;
    if (run.header.mathChannelCount == 0) return 0;
    const std::size_t measures = static_cast<std::size_t>(std::max<SHORT>(run.header.measureCount, 0));
    const std::size_t first = static_cast<std::size_t>(std::max<SHORT>(run.header.loggerMeasureCount, 0));
    const BYTE* records = r.image.Bytes(kZoz451MeasuresOffset, tagZOZ_MEASURE::kSize * measures);
    if (first >= measures || !records) return 0;
    tagZOZ_MEASURE math;
    math.Read(records + first * tagZOZ_MEASURE::kSize);
    if (math.mathStoredFlag == 1) return 0;
    ZozRemoveMathChannels(run);
    return static_cast<int>(measures - first);
}

LONG ReadFlatLayout(Reading& r) {
    RunData& run = r.run;
    std::size_t at = 0;
    if (const LONG code = ReadHeadAndCounts(r, at); code != kZozOk) return code;
    const std::size_t storedMeasures = static_cast<std::size_t>(run.header.measureCount);
    ZozDeriveHeaderValues(run);
    r.info.droppedMathChannels = DropUnstoredMathChannels(r);
    if (const LONG code = ReadMeasuresAndLaps(r, at, storedMeasures); code != kZozOk) return code;
    // The flat layout knows one run.
    for (tagZOZ_LAP& lap : run.laps)
        lap.runId = 1;
    if (r.recordsOnly) return kZozOk;
    return ReadOneSampleArea(r, at);
}

LONG ReadPaddedLayout(Reading& r) {
    RunData& run = r.run;
    std::size_t at = 0;
    if (const LONG code = ReadHeadAndCounts(r, at); code != kZozOk) return code;
    // Measures 0 and 1 carry the samples of this layout; anything less is damaged.
    if (run.header.measureCount < 2 || run.header.loggerMeasureCount < 2) return kZozErrorOpening;
    if (const LONG code = ReadMeasuresAndLaps(r, at, static_cast<std::size_t>(run.header.measureCount));
        code != kZozOk)
        return code;
    if (r.recordsOnly) return kZozOk;
    // Measure 0 at the first boundary, measure 1 at the next boundary that
    // measure 0 does not reach.
    const std::uint64_t first = ZozNextPadBoundary(at);
    const std::uint64_t bytes0 = 2ull * run.measures[0].sampleCount;
    const std::uint64_t bytes1 = 2ull * run.measures[1].sampleCount;
    const std::uint64_t second =
        first + std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
    if (const LONG code = ReadZozSampleArea(r.image, {{first, bytes0}, {second, bytes1}}, run.rawSamples);
        code != kZozOk)
        return code;
    if (run.runHeader.dataOffset <= r.image.Length())
        if (const LONG code = ReadKeptTail(r); code != kZozOk) return code;
    return EnsureZozRawWords(run, r.image.Length());
}

// The records of a version-500 file and the older logger's memory image behind
// them (kept as it is; decoding it is the analysis program's import).
LONG ReadImageLayout(Reading& r) {
    RunData& run = r.run;
    std::size_t at = 0;
    if (const LONG code = ReadHeadAndCounts(r, at); code != kZozOk) return code;
    if (const LONG code = ReadMeasuresAndLaps(r, at, static_cast<std::size_t>(run.header.measureCount));
        code != kZozOk)
        return code;
    if (r.recordsOnly) return kZozOk;
    // The samples come from the image: no raw words are held before it is decoded.
    run.rawSamples.clear();
    if (run.runHeader.dataOffset < at || run.runHeader.dataOffset > r.image.Length()) return kZozErrorOpening;
    return ReadKeptTail(r);
}

// Versions 100, 200 and 320: older measure descriptors and converted values.
// The run is taken into the version-451 layout (what a save writes): measures
// from the descriptors, each with (total time / its period) samples, raw words
// zero and the values kept in storedValues.
LONG ReadValuesLayout(Reading& r) {
    RunData& run = r.run;
    const BYTE* head = r.image.Bytes(0, kZoz451MeasuresOffset);
    if (!head) return kZozErrorOpening;
    run.header.Read(head);
    run.testInfo.Read(head + kZoz451TestInfoOffset);
    ZozPutFileName(run, r.image.Path());

    const std::int64_t measures = run.header.measureCount;
    const std::int64_t laps = run.header.lapCount;
    const std::uint64_t valueBytes = run.header.convertedLength;
    if (measures < 0 || laps < 0 || run.header.loggerMeasureCount < 0 || run.header.loggerMeasureCount > measures)
        return kZozErrorOpening;
    const std::uint64_t recordBytes = tagZOZ_OLDMEASURE::kSize * static_cast<std::uint64_t>(measures) +
                                      tagZOZ_LAP::kSize * static_cast<std::uint64_t>(laps) + valueBytes;
    const BYTE* records = r.image.Bytes(kZoz451MeasuresOffset, recordBytes);
    if (!records) return kZozErrorOpening;
    std::vector<tagZOZ_OLDMEASURE> descriptors(static_cast<std::size_t>(measures));
    std::vector<tagZOZ_LAP> oldLaps(static_cast<std::size_t>(laps));
    std::size_t at = 0;
    for (tagZOZ_OLDMEASURE& d : descriptors) {
        d.Read(records + at);
        at += tagZOZ_OLDMEASURE::kSize;
    }
    for (tagZOZ_LAP& lap : oldLaps) {
        lap.Read(records + at);
        at += tagZOZ_LAP::kSize;
    }
    const BYTE* values = records + at;
    const std::size_t valueCount = static_cast<std::size_t>(valueBytes / 4);

    // Each measure holds (total time / its period) values, after those of
    // the measures before it; they must lie in the values read.
    const DWORD totalTime = run.header.totalTime;
    std::vector<DWORD> counts(descriptors.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        tagZOZ_OLDMEASURE& d = descriptors[i];
        if (d.frequencyCodeLess1 > 5) d.frequencyCodeLess1 = 1;
        const SHORT period = std::max<SHORT>(ZozSamplePeriodMs(static_cast<SHORT>(d.frequencyCodeLess1 + 1)), 1);
        counts[i] = totalTime / static_cast<DWORD>(period);
        offset += counts[i];
    }
    if (offset > valueCount + kZozBufferSlack) return kZozErrorOpening;
    if (!oldLaps.empty() && oldLaps[0].number == 0)
        for (std::size_t i = 0; i < oldLaps.size(); ++i)
            oldLaps[i].number = static_cast<SHORT>(i + 1);

    const std::size_t loggers = static_cast<std::size_t>(run.header.loggerMeasureCount);
    std::uint64_t sampleBytes = 0;
    for (std::size_t i = 0; i < loggers; ++i)
        sampleBytes += 2ull * counts[i];
    run.header.version = 451;
    run.header.mathChannelCount = 0;
    run.header.sampleDataLength = static_cast<DWORD>(sampleBytes);
    run.header.convertedLength = static_cast<DWORD>(2 * sampleBytes);
    run.header.measureCount = static_cast<SHORT>(loggers);
    run.header.speedReference = -1;
    run.header.fileLength = static_cast<DWORD>(ZozFlatRecordsLength(loggers, oldLaps.size()) + sampleBytes);

    SizeRecords(run);
    // The raw words start at zero: the analysis program encodes the values
    // into them measure by measure.
    SizeRawWords(run);
    std::fill(run.rawSamples.begin(), run.rawSamples.end(), 0);
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < loggers; ++i) {
        const tagZOZ_OLDMEASURE& d = descriptors[i];
        tagZOZ_MEASURE& m = run.measures[i];
        m.name = d.name;
        m.unit = d.unit;
        m.value30 = d.value30;
        m.value34 = d.value32;
        m.value38 = 1;
        m.value42 = 0;
        m.smoothingPasses = 0;
        m.sensorType = d.sensorType;
        m.frequencyCode = static_cast<SHORT>(d.frequencyCodeLess1 + 1);
        m.sampleCount = counts[i];
        m.value76 = d.value38;
        m.value80 = d.value42;
        m.value84 = d.value50;
        m.value88 = d.value54;
        for (std::size_t k = 0; k < 5; ++k)
            m.params[k] = platform::le::F32(d.params.data(), 4 * k);
        m.gain = 1.0f;
        m.offset = 0.0f;
        stored += counts[i];
    }
    if (const LONG code = EnsureZozRawWords(run, sampleBytes); code != kZozOk) return code;
    for (std::size_t i = 0; i < run.laps.size(); ++i) {
        run.laps[i] = oldLaps[i];
        run.laps[i].lapTime = run.laps[i].duration;
        run.laps[i].runId = 1;
    }
    // The logger measures' values, each measure after those before it (past
    // the values read: zero, as the spare elements of the value area are).
    run.storedValues.assign(static_cast<std::size_t>(stored), 0.0f);
    const std::size_t held = std::min<std::size_t>(static_cast<std::size_t>(stored), valueCount);
    for (std::size_t i = 0; i < held; ++i)
        run.storedValues[i] = platform::le::F32(values, 4 * i);
    // The run as the version-451 reader will see the file written from it.
    ZozDeriveHeaderValues(run);
    return kZozOk;
}

} // namespace

LONG EnsureZozRawWords(RunData& run, std::uint64_t dataBound) {
    try {
        const std::uint64_t rawWords = ZozLoggerRawWords(run);
        if (rawWords > run.rawSamples.size()) {
            if (rawWords * 2 > dataBound + kZozSampleSlackBytes) return kZozErrorOpening;
            run.rawSamples.resize(static_cast<std::size_t>(rawWords), 0);
        }
        if (run.rawSamples.empty()) run.rawSamples.assign(kZozBufferSlack, 0);
    } catch (const std::exception&) {
        return kZozErrorOpening;
    }
    ZozSetRawOffsets(run);
    return kZozOk;
}

LONG ReadZozLayout(CZozImage& image, RunData& run, bool recordsOnly, tagZOZ_READ_INFO* info) {
    tagZOZ_READ_INFO scratch;
    if (!info) info = &scratch;
    *info = tagZOZ_READ_INFO();
    const BYTE* main = image.Bytes(0, tagZOZ_HEADER::kSize);
    if (!main) return kZozErrorOpening;
    info->version = FindZozVersion(platform::le::U16(main, kZozVersionOffset));
    if (!info->version) return kZozUnknownVersion;
    run.storedValues.clear();
    run.keptTail.reset();
    run.codePage = platform::FileCodePage(); // the run's texts are read, and written back, in it
    Reading r{image, run, *info, recordsOnly};
    try {
        switch (info->version->layout) {
        case ZozLayout::kValues: return ReadValuesLayout(r);
        case ZozLayout::kFlat: return ReadFlatLayout(r);
        case ZozLayout::kImage: return ReadImageLayout(r);
        case ZozLayout::kPadded: return ReadPaddedLayout(r);
        case ZozLayout::kBlocks: return ReadBlocksLayout(r);
        }
    } catch (const std::exception&) {
    }
    return kZozErrorOpening;
}

LONG CheckZozHead(const RunData& run, std::uint64_t length, const std::string* path, const std::string* shownPath) {
    const tagZOZ_HEADER& header = run.header;
    const int version = header.version;
    if (header.signature != kZozSignature) return kZozUnknownSignature;
    if (version < 600 && header.fileLength != length) return kZozWrongLength;
    if (path) {
        if (platform::IsReadOnly(*path)) return kZozReadOnly;
        // The name checked is the one the file is known by (a file checked
        // before its rename is known by its final name).
        platform::PathParts parts = platform::SplitPath(shownPath ? *shownPath : *path);
        if (platform::Utf8ToCodePage(parts.fname + parts.ext, run.codePage).size() >= 40)
            return kZozNameTooLong;
    }
    if (header.lapCount <= 0) return kZozNoLaps;
    if ((version < 600 && header.measureCount <= 0) || header.measureCount < 0) return kZozNoMeasures;
    if (version == 600 && run.runHeader.runCount == 0) return kZozNoRuns;
    if (header.measureCount > 0 && ((version > 320 && header.sampleDataLength == 0) || header.convertedLength == 0))
        return kZozNoLaps;
    return kZozOk;
}

namespace {

// Head, the head's checks, then the layout with its samples.
LONG ReadWhole(CZozImage& image, RunData& run, const std::string* checkedPath, const std::string* shownPath,
               tagZOZ_READ_INFO* info) {
    try {
        tagZOZ_HEAD head;
        if (const LONG code = ParseZozHead(image, head); code != kZozOk) return code;
        run.header = head.header;
        run.runHeader = head.runHeader;
        if (const LONG code = CheckZozHead(run, image.Length(), checkedPath, shownPath); code != kZozOk) return code;
        return ReadZozLayout(image, run, false, info);
    } catch (const CFileException&) {
    } catch (const std::exception&) {
    }
    return kZozErrorOpening;
}

} // namespace

LONG ReadZozFile(const std::string& path, RunData& run, tagZOZ_READ_INFO* info) {
    CZozImage image;
    if (!image.Open(path)) return kZozErrorOpening;
    return ReadWhole(image, run, &path, nullptr, info);
}

LONG ReadZozBytes(const std::vector<BYTE>& bytes, const std::string& path, RunData& run, tagZOZ_READ_INFO* info) {
    CZozImage image;
    image.OpenMemory(bytes, path);
    return ReadWhole(image, run, nullptr, nullptr, info);
}

LONG CheckZozFileOpens(const std::string& path, const std::string& finalPath) {
    CZozImage image;
    if (!image.Open(path)) return kZozErrorOpening;
    RunData run;
    return ReadWhole(image, run, &path, &finalPath, nullptr);
}

tagZOZ_ERROR_TEXT ZozErrorText(LONG code) {
    for (const ErrorEntry& e : kErrors)
        if (e.code == code) return e.text;
    return kErrors[kGenericErrorIndex].text;
}

} // namespace trelvo
