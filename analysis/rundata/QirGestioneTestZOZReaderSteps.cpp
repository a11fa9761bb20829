// The shared steps of the version readers of CQirGestioneTestZOZ. Every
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
            if (!ZozBlockSumMatches(p, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize)) {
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
            if (!ZozBlockSumMatches(p, tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize)) {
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

} // namespace trelvo
