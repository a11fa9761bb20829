// The version readers of CQirGestioneTestZOZ and their shared steps. Every
// count, length and offset from the file is checked against the file's real
// size before it is used; a file that does not hold what its header says gives
// error 1, a block with a wrong byte sum error 3.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <set>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Largest converted buffer any logger's run can need; a header that asks for
// more is damaged.
constexpr std::uint64_t kMaxConvertedBytes = 1ull << 30;

// The layout of the version the object holds.
const tagZOZ_LAYOUT_INFO& LayoutOf(int version) {
    const tagZOZ_VERSION* entry = FindZozVersion(version);
    return ZozLayoutInfo(entry ? entry->layout : ZozLayout::kFlat);
}

// Checks a version-600 block at p whose body has size bytes.
bool BlockSumMatches(const BYTE* p, std::size_t size) {
    tagZOZ_BLOCKHEADER block;
    block.Read(p);
    return ZozByteSum(p + tagZOZ_BLOCKHEADER::kSize, size) == block.checksum;
}

// Zeroes a buffer from element from on: the part no sample reached.
template <class Buffer> void ZeroFrom(Buffer& buffer, std::size_t from) {
    if (from < buffer.size()) std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(), 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared steps

void CQirGestioneTestZOZ::PutActualFileName(const std::string& path) {
    platform::PathParts parts = platform::SplitPath(path);
    std::string name = platform::Utf8ToCp1252(parts.fname + parts.ext);
    m_run.header.fileName.fill(0);
    std::memcpy(m_run.header.fileName.data(), name.data(),
                std::min<std::size_t>(name.size(), m_run.header.fileName.size()));
}

BOOL CQirGestioneTestZOZ::OpenCommon(CZozImage& image, std::size_t& measuresAt, LONG* error) {
    tagZOZ_HEAD head;
    const LONG code = ParseZozHead(image, head);
    if (code != kAllOk) {
        *error = code;
        return FALSE;
    }
    m_run.header = head.header;
    m_run.runHeader = head.runHeader;
    m_run.testInfo = head.testInfo;
    if (head.version->layout >= ZozLayout::kImage) m_run.testInfoExt = head.testInfoExt;
    if (head.version->layout == ZozLayout::kBlocks) m_run.loggerInfo = head.loggerInfo;
    measuresAt = ZozHeadLength(head.version->layout);
    m_openedPath = image.Path();
    PutActualFileName(image.Path());
    if (m_run.header.fileLength != image.Length()) {
        m_run.header.fileLength = static_cast<DWORD>(image.Length());
        m_changed = 1;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::CountsFitFile(std::uint64_t fileLength, LONG* error) const {
    const std::int64_t measures = m_run.header.measureCount;
    const std::int64_t laps = m_run.header.lapCount;
    if (measures < 0 || laps < 0 || m_run.header.loggerMeasureCount < 0 ||
        m_run.header.loggerMeasureCount > measures) {
        *error = kErrorOpening;
        return FALSE;
    }
    std::uint64_t end = 0;
    const tagZOZ_LAYOUT_INFO& layout = LayoutOf(m_run.header.version);
    if (layout.layout == ZozLayout::kBlocks)
        end = Zoz600SampleOffset(measures, laps, m_run.runHeader.runCount, m_run.runHeader.ccCount);
    else
        end = layout.measuresAt + layout.measureStride * measures + layout.lapStride * laps;
    if (end > fileLength) {
        *error = kErrorOpening;
        return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ParseMeasures(CZozImage& image, std::size_t at, std::size_t count, LONG* error) {
    const tagZOZ_LAYOUT_INFO& layout = LayoutOf(m_run.header.version);
    const std::size_t stride = layout.measureStride;
    const BYTE* records = image.Bytes(at, static_cast<std::uint64_t>(stride) * count);
    if (!records || m_run.measures.size() < count) {
        *error = kErrorOpening;
        return FALSE;
    }
    const bool blocks = layout.layout == ZozLayout::kBlocks;
    const bool second = layout.layout >= ZozLayout::kImage;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* p = records + i * stride;
        if (blocks) {
            if (!BlockSumMatches(p, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            p += tagZOZ_BLOCKHEADER::kSize;
        }
        m_run.measures[i].Read(p);
        if (second) m_run.measureExts[i].Read(p + tagZOZ_MEASURE::kSize);
    }
    return TRUE;
}

std::uint64_t CQirGestioneTestZOZ::LoggerRawWordsNeeded() const {
    std::uint64_t words = 0;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    for (std::size_t i = 0; i < loggers; ++i)
        words += static_cast<std::uint64_t>(m_run.measures[i].sampleCount) *
                 (m_run.measures[i].sensorType == kZozGpsSensorType ? 16 : 1);
    return words;
}

std::uint64_t CQirGestioneTestZOZ::ConvertedFloatsNeeded() const {
    std::uint64_t floats = 0;
    for (const tagZOZ_MEASURE& m : m_run.measures)
        if (m.sensorType != kZozGpsSensorType) floats += m.sampleCount;
    return floats;
}

// A math channel cannot hold more samples than the test lasts at its rate.
BOOL CQirGestioneTestZOZ::MathCountsPlausible() const {
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    std::uint64_t durationMs = m_run.header.totalTime;
    for (std::size_t i = 0; i < loggers; ++i)
        durationMs = std::max<std::uint64_t>(
            durationMs, static_cast<std::uint64_t>(m_run.measures[i].sampleCount) *
                            static_cast<std::uint64_t>(ZozSamplePeriodMs(m_run.measures[i].frequencyCode)));
    for (std::size_t i = loggers; i < m_run.measures.size(); ++i) {
        const std::uint64_t period = std::max<SHORT>(ZozSamplePeriodMs(m_run.measures[i].frequencyCode), 1);
        const std::uint64_t rate = std::max<SHORT>(ZozSampleRate(m_run.measures[i].frequencyCode), 1);
        if (m_run.measures[i].sampleCount > durationMs / period + 2 * rate + 16) return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ReadMeasuresTwoPass(CZozImage& image, std::size_t at, BOOL recordOnly,
                                              LONG* error) {
    if (!AllocRunArrays(FALSE, FALSE)) {
        *error = kErrorOpening;
        return FALSE;
    }
    const std::size_t count = m_run.measures.size();
    if (!ParseMeasures(image, at, count, error)) return FALSE;
    if (m_run.header.version == 500 || m_run.header.version == 550) {
        // The samples of these layouts are placed by the measures' counts (or
        // decoded from the older logger's image), not by the stored sample-data
        // length: the length is what the counts address, so the values derived
        // from it and a save in any layout agree with the samples held.
        const std::uint64_t bytes = std::min<std::uint64_t>(ComputeSampleBytes(true), 0xFFFFFFFFu);
        if (bytes != m_run.header.sampleDataLength) {
            m_run.header.sampleDataLength = static_cast<DWORD>(bytes);
            m_changed = 1;
        }
    }
    CheckDerivedHeaderValues();

    // Nothing is allocated from a header value before it is checked against
    // the file and the measures.
    const std::uint64_t fileLength = image.Length();
    if (m_run.header.sampleDataLength > fileLength || !MathCountsPlausible() ||
        LoggerRawWordsNeeded() * 2 > fileLength + kZozSampleSlackBytes || ConvertedFloatsNeeded() * 4 > kMaxConvertedBytes) {
        *error = kErrorOpening;
        return FALSE;
    }
    m_convertedLimit = ConvertedFloatsNeeded() * 4;

    FreeRunData();
    if (!AllocRunArrays(!recordOnly, !recordOnly)) {
        *error = kErrorOpening;
        return FALSE;
    }
    if (!ParseMeasures(image, at, count, error)) return FALSE;
    if (m_run.header.version >= 600)
        for (std::size_t i = 0; i < m_run.measures.size(); ++i)
            if (m_run.measures[i].sensorType == kZozGpsSensorType) {
                m_gpsMeasure = static_cast<LONG>(i);
                if (!recordOnly && !AllocGpsBuffers(static_cast<int>(i))) {
                    *error = kErrorOpening;
                    return FALSE;
                }
                break;
            }
    NormaliseMeasures();
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ParseLaps(CZozImage& image, std::size_t at, LONG* error) {
    const tagZOZ_LAYOUT_INFO& layout = LayoutOf(m_run.header.version);
    const std::size_t stride = layout.lapStride;
    const BYTE* records = image.Bytes(at, static_cast<std::uint64_t>(stride) * m_run.laps.size());
    if (!records) {
        *error = kErrorOpening;
        return FALSE;
    }
    const bool blocks = layout.layout == ZozLayout::kBlocks;
    const bool second = layout.layout >= ZozLayout::kImage;
    for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
        const BYTE* p = records + i * stride;
        if (blocks) {
            if (!BlockSumMatches(p, tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            p += tagZOZ_BLOCKHEADER::kSize;
        }
        m_run.laps[i].Read(p);
        if (second) m_run.lapExts[i].Read(p + tagZOZ_LAP::kSize);
    }
    return TRUE;
}

// Makes the sample buffers hold what the measure counts address: the raw words
// up to dataBound bytes (the data really present), the converted values of
// every measure (math channels may have been raised); then sets the pointers.
BOOL CQirGestioneTestZOZ::EnsureDataBuffers(std::uint64_t dataBound, LONG* error) {
    try {
        const std::uint64_t rawWords = LoggerRawWordsNeeded();
        if (rawWords > m_run.rawSamples.size()) {
            if (rawWords * 2 > dataBound + kZozSampleSlackBytes) {
                *error = kErrorOpening;
                return FALSE;
            }
            m_run.rawSamples.resize(rawWords, 0);
        }
        const std::uint64_t floats = ConvertedFloatsNeeded();
        if (floats * 4 > kMaxConvertedBytes) {
            *error = kErrorOpening;
            return FALSE;
        }
        if (floats > m_converted.size()) m_converted.resize(floats);
        if (m_run.rawSamples.empty()) m_run.rawSamples.assign(kZozBufferSlack, 0);
        if (m_converted.empty()) m_converted.assign(kZozBufferSlack, 0.0f);
        // The converted values of the logger measures are written by their
        // conversion; what lies behind the measures and the math channels'
        // values start at zero.
        ZeroFrom(m_converted, static_cast<std::size_t>(floats));
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
    SetMeasureDataPointers(TRUE, TRUE);
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    for (std::size_t i = loggers; i < m_run.measures.size(); ++i)
        ZeroConvertedValues(static_cast<int>(i));
    return TRUE;
}

int CQirGestioneTestZOZ::NormaliseMeasures() {
    int raised = 0;
    const std::size_t measures = m_run.measures.size();
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), measures);
    if (m_timing.size() < measures) m_timing.resize(measures);
    for (std::size_t i = 0; i < measures; ++i) {
        tagZOZ_MEASURE& m = m_run.measures[i];
        if (m.name[0] == 0) SetZozText(m.name, platform::Format("ch_%d", static_cast<int>(i)));
        if (m.sensorType == 0)
            m.kind = 4;
        else if (m.sensorType == 1 || m.sensorType == 38 || m.sensorType == 49 || m.sensorType == 50 ||
                 m.sensorType == 93)
            m.kind = 3;
        m_timing[i].periodMs = ZozSamplePeriodMs(m.frequencyCode);
        m_timing[i].samplesPerSecond = ZozSampleRate(m.frequencyCode);
    }
    if (measures > 0) {
        const std::uint64_t rate0 =
            static_cast<std::uint64_t>(std::max<SHORT>(m_timing[0].samplesPerSecond, 0));
        for (std::size_t i = loggers; i < measures && rate0 > 0; ++i) {
            const std::uint64_t rate =
                static_cast<std::uint64_t>(std::max<SHORT>(m_timing[i].samplesPerSecond, 0));
            const std::uint64_t least = rate * m_run.measures[0].sampleCount / rate0;
            if (m_run.measures[i].sampleCount < least) {
                m_run.measures[i].sampleCount = static_cast<DWORD>(std::min<std::uint64_t>(least, 0xFFFFFFFFu));
                ++raised;
            }
        }
    }
    if (m_run.header.loggerModel == 4 && measures > 1 && m_run.measures[1].sensorType != 91 &&
        m_run.measures[1].sensorType != 95) {
        m_run.measures[1].sensorType = 91;
        m_run.measures[1].secondSensorCode = 2;
        m_run.measures[1].kind = 1;
    }
    return raised;
}

void CQirGestioneTestZOZ::NormaliseLaps() {
    const int version = m_run.header.version;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    std::uint64_t rateSum = 0;
    for (std::size_t i = 0; i < loggers; ++i)
        rateSum += static_cast<std::uint64_t>(std::max<SHORT>(ZozSampleRate(m_run.measures[i].frequencyCode), 0));

    if (rateSum > 0) {
        if (version == 500 && m_run.header.loggerModel > 3)
            for (tagZOZ_LAP& lap : m_run.laps) {
                const std::uint64_t fromSamples =
                    static_cast<std::uint64_t>(lap.sampleCount) * 1000 / rateSum;
                const std::uint64_t d = lap.duration;
                if ((d > fromSamples ? d - fromSamples : fromSamples - d) > 100)
                    lap.duration = static_cast<DWORD>(std::min<std::uint64_t>(fromSamples, 0xFFFFFFFFu));
            }
        if (m_run.header.loggerModel >= 3) {
            std::uint64_t running = 0;
            for (tagZOZ_LAP& lap : m_run.laps) {
                running += lap.duration;
                if (running > m_run.header.totalTime) {
                    const std::uint64_t excess = running - m_run.header.totalTime;
                    lap.duration = static_cast<DWORD>(excess >= lap.duration ? 0 : lap.duration - excess);
                    lap.sampleCount = static_cast<DWORD>(
                        std::min<std::uint64_t>(lap.duration * rateSum / 1000, 0xFFFFFFFFu));
                    running = m_run.header.totalTime;
                }
            }
        }
    }
    for (tagZOZ_LAP& lap : m_run.laps) {
        if (lap.lapTime == 0) lap.lapTime = lap.duration;
        if (lap.duration == 0) lap.selected = 0;
    }
    std::uint64_t start = 0;
    for (tagZOZ_LAP& lap : m_run.laps) {
        lap.start = static_cast<DWORD>(start);
        start += lap.duration;
    }
    if (version == 500 || version == 550) {
        bool allOne = false;
        if (m_run.header.loggerNumber138 < 0x00200010u)
            allOne = true;
        else if (m_run.header.loggerModel == 3)
            allOne = true;
        else if ((m_run.header.loggerModel == 5 || m_run.header.loggerModel == 9 || m_run.header.loggerModel == 10) &&
                 m_run.header.loggerValue136 < 311)
            allOne = true;
        if (allOne)
            for (tagZOZ_LAP& lap : m_run.laps)
                lap.runId = 1;
    }
    for (std::size_t i = 1; i < m_run.laps.size(); ++i) {
        const SHORT previous = m_run.laps[i - 1].runId;
        const SHORT original = m_run.laps[i].runId;
        if (original < previous) {
            const SHORT next = static_cast<SHORT>(previous + 1);
            for (std::size_t j = i; j < m_run.laps.size() && m_run.laps[j].runId == original; ++j)
                m_run.laps[j].runId = next;
        }
    }
    for (std::size_t i = 1; i < m_run.laps.size(); ++i)
        if (m_run.laps[i].runId == m_run.laps[i - 1].runId && m_run.laps[i].number <= m_run.laps[i - 1].number)
            m_run.laps[i].number = static_cast<SHORT>(m_run.laps[i - 1].number + 1);
    FindBestLap();
}

int CQirGestioneTestZOZ::ReconcileRuns() {
    std::vector<SHORT> ids;
    auto collect = [&ids](SHORT id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    for (const tagZOZ_RUN& run : m_run.runs)
        collect(run.runId);
    if (!m_run.laps.empty()) collect(m_run.laps[0].runId);
    for (std::size_t i = 1; i < m_run.laps.size(); ++i)
        if (m_run.laps[i].runId != m_run.laps[i - 1].runId) collect(m_run.laps[i].runId);

    int result = 0;
    if (!ids.empty() && (ids.size() > m_run.runs.size() || m_run.runs.empty())) {
        std::vector<tagZOZ_RUN> runs(ids.size());
        std::vector<tagRUN_SUMMARY> summaries(ids.size());
        std::set<SHORT> owned;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (i < m_run.runs.size()) {
                runs[i] = m_run.runs[i];
                if (i < m_runSummaries.size()) summaries[i] = m_runSummaries[i];
                owned.insert(m_run.runs[i].runId);
            } else {
                SetRunDefaults(runs[i]);
            }
        }
        std::size_t next = 0;
        for (std::size_t i = m_run.runs.size(); i < runs.size(); ++i) {
            while (next < ids.size() && owned.count(ids[next]))
                ++next;
            if (next < ids.size()) {
                runs[i].runId = ids[next];
                owned.insert(ids[next]);
            }
        }
        m_run.runs.swap(runs);
        m_runSummaries.swap(summaries);
        m_run.runHeader.runCount = static_cast<WORD>(m_run.runs.size());
        if (m_run.header.version >= 600) m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
        result = 1;
    }
    if (m_run.header.version < 600 && (!m_run.runs.empty() || !m_run.laps.empty())) {
        int smallest = 0x7FFF;
        for (const tagZOZ_RUN& run : m_run.runs)
            smallest = std::min<int>(smallest, run.runId);
        for (const tagZOZ_LAP& lap : m_run.laps)
            smallest = std::min<int>(smallest, lap.runId);
        const int shift = 1 - smallest;
        if (shift != 0) {
            for (tagZOZ_RUN& run : m_run.runs)
                run.runId = static_cast<SHORT>(run.runId + shift);
            for (tagZOZ_LAP& lap : m_run.laps)
                lap.runId = static_cast<SHORT>(lap.runId + shift);
        }
    }
    return result;
}

int CQirGestioneTestZOZ::CheckStoredMathChannels(CZozImage& image) {
    if (m_run.header.mathChannelCount == 0) return 0;
    const std::size_t measures = static_cast<std::size_t>(std::max<SHORT>(m_run.header.measureCount, 0));
    const std::size_t first = static_cast<std::size_t>(std::max<SHORT>(m_run.header.loggerMeasureCount, 0));
    const BYTE* records = image.Bytes(kZoz451MeasuresOffset, tagZOZ_MEASURE::kSize * measures);
    if (first >= measures || !records) return 0;
    tagZOZ_MEASURE math;
    math.Read(records + first * tagZOZ_MEASURE::kSize);
    if (math.mathStoredFlag == 1) return 0;
    const int dropped = static_cast<int>(measures - first);
    RemoveMathChannels();
    return dropped;
}

// ---------------------------------------------------------------------------
// Readers

BOOL CQirGestioneTestZOZ::ReadPath(const std::string& path, ZozLayout layout, LONG* saveNeeded, BOOL recordOnly,
                                   LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    if (!saveNeeded) saveNeeded = &scratch;
    *error = kAllOk;
    CZozImage image;
    if (!image.Open(path)) {
        *error = kErrorOpening;
        return FALSE;
    }
    tagZOZ_HEAD head;
    const LONG code = ParseZozHead(image, head);
    if (code == kErrorOpening || code == kUnknownVersion) {
        *error = code;
        return FALSE;
    }
    // A reader reads only the files of its own layout.
    if (head.version->layout != layout) {
        *error = kUnknownVersion;
        return FALSE;
    }
    return ReadLayout(head.version->layout, image, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadLayout(ZozLayout layout, CZozImage& image, LONG* saveNeeded, BOOL recordOnly,
                                     LONG* error) {
    switch (layout) {
    case ZozLayout::kValues: return ReadValuesLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kFlat: return ReadFlatLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kImage: return ReadImageLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kPadded: return ReadPaddedLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kBlocks: return ReadBlocksLayout(image, saveNeeded, recordOnly, error);
    }
    *error = kUnknownVersion;
    return FALSE;
}

BOOL CQirGestioneTestZOZ::ReadVersion(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
    if (!entry) {
        *error = kUnknownVersion;
        return FALSE;
    }
    return ReadLayout(entry->layout, image, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::PreReadRunFile(const std::string& path, LONG* error) {
    const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
    if (!entry) return FALSE;
    LONG scratch = 0;
    return ReadPath(path, entry->layout, &scratch, TRUE, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz320(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kValues, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz451(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kFlat, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz500(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kImage, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz550(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kPadded, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz600(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kBlocks, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadBlocksLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const std::size_t measures = static_cast<std::size_t>(m_run.header.measureCount);
        const std::size_t laps = static_cast<std::size_t>(m_run.header.lapCount);
        const std::size_t runs = m_run.runHeader.runCount;
        const std::size_t ccs = m_run.runHeader.ccCount;
        const std::uint64_t sampleAt = Zoz600SampleOffset(measures, laps, runs, ccs);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;

        at += measures * kZozBlockMMSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        NormaliseLaps();
        at += laps * kZozBlockGGSize;
        const BYTE* runBlocks = image.Bytes(at, static_cast<std::uint64_t>(runs) * kZozBlockRRSize);
        if (!runBlocks) {
            *error = kErrorOpening;
            return FALSE;
        }
        for (std::size_t r = 0; r < runs; ++r) {
            const BYTE* p = runBlocks + r * kZozBlockRRSize;
            if (!BlockSumMatches(p, tagZOZ_RUN::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_run.runs[r].Read(p + tagZOZ_BLOCKHEADER::kSize);
        }
        at += runs * kZozBlockRRSize;
        if (ReconcileRuns()) m_changed = 1;
        const BYTE* ccBlocks = image.Bytes(at, static_cast<std::uint64_t>(ccs) * kZozBlockCCSize);
        if (!ccBlocks) {
            *error = kErrorOpening;
            return FALSE;
        }
        for (std::size_t c = 0; c < ccs; ++c) {
            const BYTE* p = ccBlocks + c * kZozBlockCCSize;
            if (!BlockSumMatches(p, tagZOZ_CC::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_run.ccs[c].Read(p + tagZOZ_BLOCKHEADER::kSize);
        }
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_run.header.sampleDataLength;
            if (const LONG code = ReadZozSampleArea(image, {{sampleAt, bytes}}, m_run.rawSamples); code != kAllOk) {
                *error = code;
                return FALSE;
            }
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadFlatLayout(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const std::size_t storedMeasures = static_cast<std::size_t>(m_run.header.measureCount);
        CheckDerivedHeaderValues();
        const int dropped = CheckStoredMathChannels(image);
        *saveNeeded = dropped;
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += storedMeasures * tagZOZ_MEASURE::kSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * tagZOZ_LAP::kSize;
        for (tagZOZ_LAP& lap : m_run.laps)
            lap.runId = 1;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_run.header.sampleDataLength;
            if (const LONG code = ReadZozSampleArea(image, {{at, bytes}}, m_run.rawSamples); code != kAllOk) {
                *error = code;
                return FALSE;
            }
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadPaddedLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        // Measures 0 and 1 carry the samples of this layout; anything less is damaged.
        if (m_run.header.measureCount < 2 || m_run.header.loggerMeasureCount < 2) {
            *error = kErrorOpening;
            return FALSE;
        }
        const tagZOZ_LAYOUT_INFO& layout = ZozLayoutInfo(ZozLayout::kPadded);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_run.measures.size() * layout.measureStride;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * layout.lapStride;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t first = ZozNextPadBoundary(at);
            const std::uint64_t bytes0 = 2ull * m_run.measures[0].sampleCount;
            const std::uint64_t bytes1 = 2ull * m_run.measures[1].sampleCount;
            const std::uint64_t second =
                first +
                std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
            if (const LONG code = ReadZozSampleArea(image, {{first, bytes0}, {second, bytes1}}, m_run.rawSamples);
                code != kAllOk) {
                *error = code;
                return FALSE;
            }
            m_trailingDataLength = m_run.runHeader.dataOffset <= image.Length()
                                       ? static_cast<LONG>(image.Length() - m_run.runHeader.dataOffset)
                                       : 0;
            if (!EnsureDataBuffers(image.Length(), error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadImageLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                          LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const tagZOZ_LAYOUT_INFO& layout = ZozLayoutInfo(ZozLayout::kImage);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_run.measures.size() * layout.measureStride;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * layout.lapStride;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            if (m_run.runHeader.dataOffset < at || m_run.runHeader.dataOffset > image.Length()) {
                *error = kErrorOpening;
                return FALSE;
            }
            if (!ReadOlderLoggerImage(image, error)) {
                FreeRunData();
                return FALSE;
            }
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        FreeRunData();
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadOlderLoggerImage(CZozImage& image, LONG* error) {
    const std::uint64_t from = m_run.runHeader.dataOffset;
    const std::uint64_t length = image.Length() - from;
    m_trailingDataLength = static_cast<LONG>(length);
    const BYTE* logger = image.Bytes(from, length);
    if (!logger && length > 0) {
        *error = kErrorOpening;
        return FALSE;
    }
    // The import decodes the image in memory into a version-500 run whose
    // sample area holds the decoded samples.
    CQirGestioneZUV3 importer;
    LONG importError = 0;
    std::vector<BYTE> decoded;
    if (!importer.ImportImage(logger, static_cast<std::size_t>(length), this, m_run.header.loggerModel, decoded,
                              &importError)) {
        *error = importError ? importError : CQirGestioneZUV3::kGeneric;
        return FALSE;
    }
    if (decoded.size() < tagZOZ_HEADER::kSize) {
        *error = kErrorOpening;
        return FALSE;
    }
    tagZOZ_HEADER decodedHeader;
    decodedHeader.Read(decoded.data());
    // The decoded run is read as a file held in memory, by the same sample-area reader.
    const std::uint64_t bytes = decodedHeader.sampleDataLength;
    CZozImage decodedImage;
    decodedImage.OpenMemory(decoded, image.Path());
    if (const LONG code = ReadZozSampleArea(decodedImage, {{importer.GetSampleOffset(), bytes}}, m_run.rawSamples);
        code != kAllOk) {
        *error = code;
        return FALSE;
    }
    return EnsureDataBuffers(bytes, error);
}

BOOL CQirGestioneTestZOZ::ReadValuesLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        const BYTE* head = image.Bytes(0, kZoz451MeasuresOffset);
        if (!head) {
            *error = kErrorOpening;
            return FALSE;
        }
        m_run.header.Read(head);
        m_run.testInfo.Read(head + kZoz451TestInfoOffset);
        m_openedPath = image.Path();
        PutActualFileName(image.Path());

        const std::int64_t measures = m_run.header.measureCount;
        const std::int64_t laps = m_run.header.lapCount;
        const std::uint64_t valueBytes = m_run.header.convertedLength;
        const std::uint64_t recordBytes =
            tagZOZ_OLDMEASURE::kSize * static_cast<std::uint64_t>(std::max<std::int64_t>(measures, 0)) +
            tagZOZ_LAP::kSize * static_cast<std::uint64_t>(std::max<std::int64_t>(laps, 0)) + valueBytes;
        const BYTE* records = nullptr;
        if (measures < 0 || laps < 0 || m_run.header.loggerMeasureCount < 0 ||
            m_run.header.loggerMeasureCount > measures ||
            !(records = image.Bytes(kZoz451MeasuresOffset, recordBytes))) {
            *error = kErrorOpening;
            return FALSE;
        }
        tagOLD_READER_BUFFERS work;
        if (!AllocOldReaderBuffers(work, static_cast<std::size_t>(valueBytes))) {
            *error = kErrorOpening;
            return FALSE;
        }
        std::size_t at = 0;
        for (tagZOZ_OLDMEASURE& d : work.descriptors) {
            d.Read(records + at);
            at += tagZOZ_OLDMEASURE::kSize;
        }
        for (tagZOZ_LAP& lap : work.laps) {
            lap.Read(records + at);
            at += tagZOZ_LAP::kSize;
        }
        for (std::size_t i = 0; i < valueBytes / 4; ++i)
            work.values[i] = platform::le::F32(records, at + 4 * i);

        // Each measure holds (total time / its period) values, after those of
        // the measures before it; they must lie in the values read.
        const DWORD totalTime = m_run.header.totalTime;
        std::vector<DWORD> counts(work.descriptors.size());
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < work.descriptors.size(); ++i) {
            tagZOZ_OLDMEASURE& d = work.descriptors[i];
            if (d.frequencyCodeLess1 > 5) d.frequencyCodeLess1 = 1;
            const SHORT period =
                std::max<SHORT>(ZozSamplePeriodMs(static_cast<SHORT>(d.frequencyCodeLess1 + 1)), 1);
            counts[i] = totalTime / static_cast<DWORD>(period);
            work.valueOffsets[i] = static_cast<std::size_t>(offset);
            offset += counts[i];
        }
        if (offset > work.values.size()) {
            *error = kErrorOpening;
            return FALSE;
        }
        if (!work.laps.empty() && work.laps[0].number == 0)
            for (std::size_t i = 0; i < work.laps.size(); ++i)
                work.laps[i].number = static_cast<SHORT>(i + 1);
        for (tagZOZ_LAP& lap : work.laps)
            lap.runId = 1;

        const std::size_t loggers = static_cast<std::size_t>(m_run.header.loggerMeasureCount);
        std::uint64_t sampleBytes = 0;
        for (std::size_t i = 0; i < loggers; ++i)
            sampleBytes += 2ull * counts[i];
        m_run.header.version = 451;
        m_run.header.mathChannelCount = 0;
        m_run.header.sampleDataLength = static_cast<DWORD>(sampleBytes);
        m_run.header.convertedLength = static_cast<DWORD>(2 * sampleBytes);
        m_run.header.measureCount = static_cast<SHORT>(loggers);
        m_run.header.speedReference = -1;
        m_run.header.fileLength = static_cast<DWORD>(ZozFlatRecordsLength(loggers, work.laps.size()) + sampleBytes);

        m_convertedLimit = UINT64_MAX;
        if (!AllocRunArrays(TRUE, TRUE)) {
            *error = kErrorOpening;
            return FALSE;
        }
        // The encoding below writes the raw samples measure by measure and may
        // stop early: they start at zero.
        std::fill(m_run.rawSamples.begin(), m_run.rawSamples.end(), 0);
        for (std::size_t i = 0; i < loggers; ++i) {
            const tagZOZ_OLDMEASURE& d = work.descriptors[i];
            tagZOZ_MEASURE& m = m_run.measures[i];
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
            m_timing[i].periodMs = ZozSamplePeriodMs(m.frequencyCode);
            m_timing[i].samplesPerSecond = ZozSampleRate(m.frequencyCode);
        }
        if (!EnsureDataBuffers(sampleBytes, error)) return FALSE;
        for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
            m_run.laps[i] = work.laps[i];
            m_run.laps[i].lapTime = m_run.laps[i].duration;
        }
        for (std::size_t i = 0; i < loggers; ++i)
            std::copy_n(work.values.begin() + static_cast<std::ptrdiff_t>(work.valueOffsets[i]), counts[i],
                        m_converted.begin() + static_cast<std::ptrdiff_t>(m_convertedOffsets[i]));
        FreeOldReaderBuffers(work);

        // The converted run is held as the version-451 reader will see the
        // file written from it: the same derived header values, measure and
        // lap repairs, so that the next open shows the same data.
        CheckDerivedHeaderValues();
        NormaliseMeasures();
        NormaliseLaps();

        // Converted files get their run record now, so that a later save as
        // version 600 keeps the run.
        ReconcileRuns();
        FindBestLap();

        bool encoded = false;
        if (!recordOnly) {
            encoded = EncodeOldMeasures() != FALSE;
            if (encoded)
                std::fill(m_converted.begin(), m_converted.end(), 0.0f);
            else
                m_valuesNotEncoded = true;
        }
        if (m_run.header.speedReference < 0 || m_run.header.speedReference >= m_run.header.measureCount)
            for (std::size_t i = 0; i < m_run.measures.size(); ++i)
                if (m_run.measures[i].kind == 3) m_run.header.speedReference = static_cast<SHORT>(i);

        // A run read back to check a save writes nothing. The rewrite below is
        // a checked save: a converted run the reader would refuse is not written.
        if (m_probing) return TRUE;
        if (encoded) {
            // The file is rewritten as version 451 at once; the backup made on
            // opening keeps it as it was.
            m_processed = 1;
            LONG saveError = 0;
            if (!SaveRunFile(&saveError, kSaveOwnVersion)) {
                *error = saveError ? saveError : kErrorWriting;
                return FALSE;
            }
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

} // namespace trelvo
