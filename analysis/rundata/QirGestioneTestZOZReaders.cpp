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

bool Fits(const std::vector<BYTE>& image, std::uint64_t at, std::uint64_t size) {
    return at <= image.size() && size <= image.size() - at;
}

std::size_t MeasureStride(int version) {
    if (version >= 600) return kZozBlockMMSize;
    if (version >= 500) return tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize;
    return tagZOZ_MEASURE::kSize;
}

std::size_t LapStride(int version) {
    if (version >= 600) return kZozBlockGGSize;
    if (version >= 500) return tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize;
    return tagZOZ_LAP::kSize;
}

// Checks a version-600 block at offset at whose body has size bytes.
bool BlockSumMatches(const std::vector<BYTE>& image, std::size_t at, std::size_t size) {
    tagZOZ_BLOCKHEADER block;
    block.Read(image.data() + at);
    return ZozByteSum(image.data() + at + tagZOZ_BLOCKHEADER::kSize, size) == block.checksum;
}

// Reads the sample data into the raw words, low byte first.
void CopyWords(const BYTE* bytes, std::size_t count, WORD* words) {
    for (std::size_t i = 0; i + 1 < count; i += 2)
        words[i / 2] = platform::le::U16(bytes, i);
    if (count & 1) words[count / 2] = bytes[count - 1];
}

} // namespace

// ---------------------------------------------------------------------------
// Shared steps

void CQirGestioneTestZOZ::PutActualFileName(const std::string& path) {
    platform::PathParts parts = platform::SplitPath(path);
    std::string name = platform::Utf8ToCp1252(parts.fname + parts.ext);
    m_header.fileName.fill(0);
    std::memcpy(m_header.fileName.data(), name.data(),
                std::min<std::size_t>(name.size(), m_header.fileName.size()));
}

BOOL CQirGestioneTestZOZ::OpenCommon(const std::string& path, std::vector<BYTE>& image,
                                     std::size_t& measuresAt, LONG* error) {
    if (!platform::ReadWholeFile(path, image) || image.size() < 4) {
        *error = kErrorOpening;
        return FALSE;
    }
    const int version = platform::le::U16(image.data(), 2);
    if (version >= 600) {
        if (!Fits(image, 0, kZoz600MeasuresOffset)) {
            *error = kErrorOpening;
            return FALSE;
        }
        BOOL mismatch = FALSE;
        m_header.version = 600;
        CheckHeaderBlockSums(image, &mismatch);
        if (mismatch) {
            *error = kChecksumError;
            return FALSE;
        }
        const BYTE* rd = image.data() + tagZOZ_BLOCKHEADER::kSize;
        m_header.Read(rd);
        m_header.version = 600; // the layout's version, as on opening
        m_runHeader.Read(rd + tagZOZ_HEADER::kSize);
        const BYTE* pp = image.data() + kZoz600PPOffset + tagZOZ_BLOCKHEADER::kSize;
        m_testInfo.Read(pp);
        m_testInfoExt.Read(pp + tagZOZ_TESTINFO::kSize);
        m_loggerInfo.Read(image.data() + kZoz600IIOffset + tagZOZ_BLOCKHEADER::kSize);
        measuresAt = kZoz600MeasuresOffset;
    } else if (version >= 500) {
        if (!Fits(image, 0, kZoz500MeasuresOffset)) {
            *error = kErrorOpening;
            return FALSE;
        }
        m_header.Read(image.data());
        m_runHeader.Read(image.data() + kZoz500RunHeaderOffset);
        m_testInfo.Read(image.data() + kZoz500TestInfoOffset);
        m_testInfoExt.Read(image.data() + kZoz500TestInfoExtOffset);
        measuresAt = kZoz500MeasuresOffset;
    } else {
        if (!Fits(image, 0, kZoz451MeasuresOffset)) {
            *error = kErrorOpening;
            return FALSE;
        }
        m_header.Read(image.data());
        m_testInfo.Read(image.data() + kZoz451TestInfoOffset);
        measuresAt = kZoz451MeasuresOffset;
    }
    m_openedPath = path;
    PutActualFileName(path);
    if (m_header.fileLength != image.size()) {
        m_header.fileLength = static_cast<DWORD>(image.size());
        m_changed = 1;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::LoadedRunReopens(LONG* error) const {
    // The checks of the opening, on the run as the readers left it (a file of
    // version 320 or older is held as version 451): what a save writes from
    // this run must pass them when the file is opened again.
    const int version = m_header.version;
    const std::size_t measures = m_measures.size();
    if (m_laps.empty()) {
        *error = kNoLaps;
        return FALSE;
    }
    // Below version 600 a run without logger measures has no samples to hold.
    if (version < 600 && (measures == 0 || m_header.loggerMeasureCount <= 0)) {
        *error = kNoMeasures;
        return FALSE;
    }
    if (version >= 600 && m_runs.empty()) {
        *error = kNoRuns;
        return FALSE;
    }
    if (measures > 0 && (m_header.sampleDataLength == 0 || m_header.convertedLength == 0)) {
        *error = kNoLaps;
        return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::CountsFitFile(std::uint64_t fileLength, LONG* error) const {
    const std::int64_t measures = m_header.measureCount;
    const std::int64_t laps = m_header.lapCount;
    if (measures < 0 || laps < 0 || m_header.loggerMeasureCount < 0 ||
        m_header.loggerMeasureCount > measures) {
        *error = kErrorOpening;
        return FALSE;
    }
    std::uint64_t end = 0;
    const int version = m_header.version;
    if (version >= 600)
        end = Zoz600SampleOffset(measures, laps, m_runHeader.runCount, m_runHeader.ccCount);
    else if (version >= 500)
        end = kZoz500MeasuresOffset + MeasureStride(version) * measures + LapStride(version) * laps;
    else
        end = kZoz451MeasuresOffset + MeasureStride(version) * measures + LapStride(version) * laps;
    if (end > fileLength) {
        *error = kErrorOpening;
        return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ParseMeasures(const std::vector<BYTE>& image, std::size_t at, std::size_t count,
                                        LONG* error) {
    const int version = m_header.version;
    const std::size_t stride = MeasureStride(version);
    if (!Fits(image, at, static_cast<std::uint64_t>(stride) * count) || m_measures.size() < count) {
        *error = kErrorOpening;
        return FALSE;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t p = at + i * stride;
        if (version >= 600) {
            if (!BlockSumMatches(image, p, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            p += tagZOZ_BLOCKHEADER::kSize;
        }
        m_measures[i].Read(image.data() + p);
        if (version >= 500) m_measureExts[i].Read(image.data() + p + tagZOZ_MEASURE::kSize);
    }
    return TRUE;
}

std::uint64_t CQirGestioneTestZOZ::LoggerRawWordsNeeded() const {
    std::uint64_t words = 0;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_header.loggerMeasureCount, 0), m_measures.size());
    for (std::size_t i = 0; i < loggers; ++i)
        words += static_cast<std::uint64_t>(m_measures[i].sampleCount) *
                 (m_measures[i].sensorType == kZozGpsSensorType ? 16 : 1);
    return words;
}

std::uint64_t CQirGestioneTestZOZ::ConvertedFloatsNeeded() const {
    std::uint64_t floats = 0;
    for (const tagZOZ_MEASURE& m : m_measures)
        if (m.sensorType != kZozGpsSensorType) floats += m.sampleCount;
    return floats;
}

// A math channel cannot hold more samples than the test lasts at its rate.
BOOL CQirGestioneTestZOZ::MathCountsPlausible() const {
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_header.loggerMeasureCount, 0), m_measures.size());
    std::uint64_t durationMs = m_header.totalTime;
    for (std::size_t i = 0; i < loggers; ++i)
        durationMs = std::max<std::uint64_t>(
            durationMs, static_cast<std::uint64_t>(m_measures[i].sampleCount) *
                            static_cast<std::uint64_t>(ZozSamplePeriodMs(m_measures[i].frequencyCode)));
    for (std::size_t i = loggers; i < m_measures.size(); ++i) {
        const std::uint64_t period = std::max<SHORT>(ZozSamplePeriodMs(m_measures[i].frequencyCode), 1);
        const std::uint64_t rate = std::max<SHORT>(ZozSampleRate(m_measures[i].frequencyCode), 1);
        if (m_measures[i].sampleCount > durationMs / period + 2 * rate + 16) return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ReadMeasuresTwoPass(const std::vector<BYTE>& image, std::size_t at, BOOL recordOnly,
                                              LONG* error) {
    if (!AllocRunArrays(FALSE, FALSE)) {
        *error = kErrorOpening;
        return FALSE;
    }
    const std::size_t count = m_measures.size();
    if (!ParseMeasures(image, at, count, error)) return FALSE;
    if (m_header.version == 500 || m_header.version == 550) {
        // The samples of these layouts are placed by the measures' counts (or
        // decoded from the older logger's image), not by the stored sample-data
        // length: the length is what the counts address, so the values derived
        // from it and a save in any layout agree with the samples held.
        const std::uint64_t bytes = std::min<std::uint64_t>(ComputeSampleBytes(true), 0xFFFFFFFFu);
        if (bytes != m_header.sampleDataLength) {
            m_header.sampleDataLength = static_cast<DWORD>(bytes);
            m_changed = 1;
        }
    }
    CheckDerivedHeaderValues();

    // Nothing is allocated from a header value before it is checked against
    // the file and the measures.
    const std::uint64_t fileLength = image.size();
    if (m_header.sampleDataLength > fileLength || !MathCountsPlausible() ||
        LoggerRawWordsNeeded() * 2 > fileLength + 25000 || ConvertedFloatsNeeded() * 4 > kMaxConvertedBytes) {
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
    if (m_header.version >= 600)
        for (std::size_t i = 0; i < m_measures.size(); ++i)
            if (m_measures[i].sensorType == kZozGpsSensorType) {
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

BOOL CQirGestioneTestZOZ::ParseLaps(const std::vector<BYTE>& image, std::size_t at, LONG* error) {
    const int version = m_header.version;
    const std::size_t stride = LapStride(version);
    if (!Fits(image, at, static_cast<std::uint64_t>(stride) * m_laps.size())) {
        *error = kErrorOpening;
        return FALSE;
    }
    for (std::size_t i = 0; i < m_laps.size(); ++i) {
        std::size_t p = at + i * stride;
        if (version >= 600) {
            if (!BlockSumMatches(image, p, tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            p += tagZOZ_BLOCKHEADER::kSize;
        }
        m_laps[i].Read(image.data() + p);
        if (version >= 500) m_lapExts[i].Read(image.data() + p + tagZOZ_LAP::kSize);
    }
    return TRUE;
}

// Makes the sample buffers hold what the measure counts address: the raw words
// up to dataBound bytes (the data really present), the converted values of
// every measure (math channels may have been raised); then sets the pointers.
BOOL CQirGestioneTestZOZ::EnsureDataBuffers(std::uint64_t dataBound, LONG* error) {
    try {
        const std::uint64_t rawWords = LoggerRawWordsNeeded();
        if (rawWords > m_rawSamples.size()) {
            if (rawWords * 2 > dataBound + 25000) {
                *error = kErrorOpening;
                return FALSE;
            }
            m_rawSamples.resize(rawWords, 0);
        }
        const std::uint64_t floats = ConvertedFloatsNeeded();
        if (floats * 4 > kMaxConvertedBytes) {
            *error = kErrorOpening;
            return FALSE;
        }
        if (floats > m_converted.size()) m_converted.resize(floats, 0.0f);
        if (m_rawSamples.empty()) m_rawSamples.assign(12500, 0);
        if (m_converted.empty()) m_converted.assign(12500, 0.0f);
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
    SetMeasureDataPointers(TRUE, TRUE);
    return TRUE;
}

int CQirGestioneTestZOZ::NormaliseMeasures() {
    int raised = 0;
    const std::size_t measures = m_measures.size();
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_header.loggerMeasureCount, 0), measures);
    if (m_timing.size() < measures) m_timing.resize(measures);
    for (std::size_t i = 0; i < measures; ++i) {
        tagZOZ_MEASURE& m = m_measures[i];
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
            const std::uint64_t least = rate * m_measures[0].sampleCount / rate0;
            if (m_measures[i].sampleCount < least) {
                m_measures[i].sampleCount = static_cast<DWORD>(std::min<std::uint64_t>(least, 0xFFFFFFFFu));
                ++raised;
            }
        }
    }
    if (m_header.loggerModel == 4 && measures > 1 && m_measures[1].sensorType != 91 &&
        m_measures[1].sensorType != 95) {
        m_measures[1].sensorType = 91;
        m_measures[1].secondSensorCode = 2;
        m_measures[1].kind = 1;
    }
    return raised;
}

void CQirGestioneTestZOZ::NormaliseLaps() {
    const int version = m_header.version;
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_header.loggerMeasureCount, 0), m_measures.size());
    std::uint64_t rateSum = 0;
    for (std::size_t i = 0; i < loggers; ++i)
        rateSum += static_cast<std::uint64_t>(std::max<SHORT>(ZozSampleRate(m_measures[i].frequencyCode), 0));

    if (rateSum > 0) {
        if (version == 500 && m_header.loggerModel > 3)
            for (tagZOZ_LAP& lap : m_laps) {
                const std::uint64_t fromSamples =
                    static_cast<std::uint64_t>(lap.sampleCount) * 1000 / rateSum;
                const std::uint64_t d = lap.duration;
                if ((d > fromSamples ? d - fromSamples : fromSamples - d) > 100)
                    lap.duration = static_cast<DWORD>(std::min<std::uint64_t>(fromSamples, 0xFFFFFFFFu));
            }
        if (m_header.loggerModel >= 3) {
            std::uint64_t running = 0;
            for (tagZOZ_LAP& lap : m_laps) {
                running += lap.duration;
                if (running > m_header.totalTime) {
                    const std::uint64_t excess = running - m_header.totalTime;
                    lap.duration = static_cast<DWORD>(excess >= lap.duration ? 0 : lap.duration - excess);
                    lap.sampleCount = static_cast<DWORD>(
                        std::min<std::uint64_t>(lap.duration * rateSum / 1000, 0xFFFFFFFFu));
                    running = m_header.totalTime;
                }
            }
        }
    }
    for (tagZOZ_LAP& lap : m_laps) {
        if (lap.lapTime == 0) lap.lapTime = lap.duration;
        if (lap.duration == 0) lap.selected = 0;
    }
    std::uint64_t start = 0;
    for (tagZOZ_LAP& lap : m_laps) {
        lap.start = static_cast<DWORD>(start);
        start += lap.duration;
    }
    if (version == 500 || version == 550) {
        bool allOne = false;
        if (m_header.loggerNumber138 < 0x00200010u)
            allOne = true;
        else if (m_header.loggerModel == 3)
            allOne = true;
        else if ((m_header.loggerModel == 5 || m_header.loggerModel == 9 || m_header.loggerModel == 10) &&
                 m_header.loggerValue136 < 311)
            allOne = true;
        if (allOne)
            for (tagZOZ_LAP& lap : m_laps)
                lap.runId = 1;
    }
    for (std::size_t i = 1; i < m_laps.size(); ++i) {
        const SHORT previous = m_laps[i - 1].runId;
        const SHORT original = m_laps[i].runId;
        if (original < previous) {
            const SHORT next = static_cast<SHORT>(previous + 1);
            for (std::size_t j = i; j < m_laps.size() && m_laps[j].runId == original; ++j)
                m_laps[j].runId = next;
        }
    }
    for (std::size_t i = 1; i < m_laps.size(); ++i)
        if (m_laps[i].runId == m_laps[i - 1].runId && m_laps[i].number <= m_laps[i - 1].number)
            m_laps[i].number = static_cast<SHORT>(m_laps[i - 1].number + 1);
    FindBestLap();
}

int CQirGestioneTestZOZ::ReconcileRuns() {
    std::vector<SHORT> ids;
    auto collect = [&ids](SHORT id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    for (const tagZOZ_RUN& run : m_runs)
        collect(run.runId);
    if (!m_laps.empty()) collect(m_laps[0].runId);
    for (std::size_t i = 1; i < m_laps.size(); ++i)
        if (m_laps[i].runId != m_laps[i - 1].runId) collect(m_laps[i].runId);

    int result = 0;
    if (!ids.empty() && (ids.size() > m_runs.size() || m_runs.empty())) {
        std::vector<tagZOZ_RUN> runs(ids.size());
        std::vector<tagRUN_SUMMARY> summaries(ids.size());
        std::set<SHORT> owned;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (i < m_runs.size()) {
                runs[i] = m_runs[i];
                if (i < m_runSummaries.size()) summaries[i] = m_runSummaries[i];
                owned.insert(m_runs[i].runId);
            } else {
                SetRunDefaults(runs[i]);
            }
        }
        std::size_t next = 0;
        for (std::size_t i = m_runs.size(); i < runs.size(); ++i) {
            while (next < ids.size() && owned.count(ids[next]))
                ++next;
            if (next < ids.size()) {
                runs[i].runId = ids[next];
                owned.insert(ids[next]);
            }
        }
        m_runs.swap(runs);
        m_runSummaries.swap(summaries);
        m_runHeader.runCount = static_cast<WORD>(m_runs.size());
        if (m_header.version >= 600) m_header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
        result = 1;
    }
    if (m_header.version < 600 && (!m_runs.empty() || !m_laps.empty())) {
        int smallest = 0x7FFF;
        for (const tagZOZ_RUN& run : m_runs)
            smallest = std::min<int>(smallest, run.runId);
        for (const tagZOZ_LAP& lap : m_laps)
            smallest = std::min<int>(smallest, lap.runId);
        const int shift = 1 - smallest;
        if (shift != 0) {
            for (tagZOZ_RUN& run : m_runs)
                run.runId = static_cast<SHORT>(run.runId + shift);
            for (tagZOZ_LAP& lap : m_laps)
                lap.runId = static_cast<SHORT>(lap.runId + shift);
        }
    }
    return result;
}

int CQirGestioneTestZOZ::CheckStoredMathChannels(const std::vector<BYTE>& image) {
    if (m_header.mathChannelCount == 0) return 0;
    const std::size_t measures = static_cast<std::size_t>(std::max<SHORT>(m_header.measureCount, 0));
    const std::size_t first = static_cast<std::size_t>(std::max<SHORT>(m_header.loggerMeasureCount, 0));
    if (first >= measures || !Fits(image, kZoz451MeasuresOffset, tagZOZ_MEASURE::kSize * measures)) return 0;
    tagZOZ_MEASURE math;
    math.Read(image.data() + kZoz451MeasuresOffset + first * tagZOZ_MEASURE::kSize);
    if (math.mathStoredFlag == 1) return 0;
    const int dropped = static_cast<int>(measures - first);
    RemoveMathChannels();
    return dropped;
}

// ---------------------------------------------------------------------------
// Readers

BOOL CQirGestioneTestZOZ::PreReadRunFile(const std::string& path, LONG* error) {
    LONG scratch = 0;
    switch (m_header.version) {
    case 100:
    case 200:
    case 320:
        return ReadZoz320(path, &scratch, TRUE, error);
    case 400:
    case 450:
    case 451:
        return ReadZoz451(path, &scratch, TRUE, error);
    case 500:
        return ReadZoz500(path, &scratch, TRUE, error);
    case 550:
        return ReadZoz550(path, &scratch, TRUE, error);
    case 600:
        return ReadZoz600(path, &scratch, TRUE, error);
    default:
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadZoz600(const std::string& path, LONG* /*saveNeeded*/, BOOL recordOnly,
                                     LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    try {
        std::vector<BYTE> image;
        std::size_t at = 0;
        if (!OpenCommon(path, image, at, error)) return FALSE;
        if (!CountsFitFile(image.size(), error)) return FALSE;
        const std::size_t measures = static_cast<std::size_t>(m_header.measureCount);
        const std::size_t laps = static_cast<std::size_t>(m_header.lapCount);
        const std::size_t runs = m_runHeader.runCount;
        const std::size_t ccs = m_runHeader.ccCount;
        const std::uint64_t sampleAt = Zoz600SampleOffset(measures, laps, runs, ccs);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;

        at += measures * kZozBlockMMSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        NormaliseLaps();
        at += laps * kZozBlockGGSize;
        for (std::size_t r = 0; r < runs; ++r, at += kZozBlockRRSize) {
            if (!BlockSumMatches(image, at, tagZOZ_RUN::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_runs[r].Read(image.data() + at + tagZOZ_BLOCKHEADER::kSize);
        }
        if (ReconcileRuns()) m_changed = 1;
        for (std::size_t c = 0; c < ccs; ++c, at += kZozBlockCCSize) {
            if (!BlockSumMatches(image, at, tagZOZ_CC::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_ccs[c].Read(image.data() + at + tagZOZ_BLOCKHEADER::kSize);
        }
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_header.sampleDataLength;
            if (!Fits(image, sampleAt, bytes)) {
                *error = kErrorOpening;
                return FALSE;
            }
            if (m_rawSamples.size() * 2 < bytes) m_rawSamples.resize((bytes + 1) / 2, 0);
            CopyWords(image.data() + sampleAt, static_cast<std::size_t>(bytes), m_rawSamples.data());
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadZoz451(const std::string& path, LONG* saveNeeded, BOOL recordOnly,
                                     LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    if (!saveNeeded) saveNeeded = &scratch;
    *error = kAllOk;
    try {
        std::vector<BYTE> image;
        std::size_t at = 0;
        if (!OpenCommon(path, image, at, error)) return FALSE;
        if (!CountsFitFile(image.size(), error)) return FALSE;
        const std::size_t storedMeasures = static_cast<std::size_t>(m_header.measureCount);
        CheckDerivedHeaderValues();
        const int dropped = CheckStoredMathChannels(image);
        *saveNeeded = dropped;
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += storedMeasures * tagZOZ_MEASURE::kSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_laps.size() * tagZOZ_LAP::kSize;
        for (tagZOZ_LAP& lap : m_laps)
            lap.runId = 1;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_header.sampleDataLength;
            if (!Fits(image, at, bytes)) {
                *error = kErrorOpening;
                return FALSE;
            }
            if (m_rawSamples.size() * 2 < bytes) m_rawSamples.resize((bytes + 1) / 2, 0);
            CopyWords(image.data() + at, static_cast<std::size_t>(bytes), m_rawSamples.data());
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadZoz550(const std::string& path, LONG* /*saveNeeded*/, BOOL recordOnly,
                                     LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    try {
        std::vector<BYTE> image;
        std::size_t at = 0;
        if (!OpenCommon(path, image, at, error)) return FALSE;
        if (!CountsFitFile(image.size(), error)) return FALSE;
        // Measures 0 and 1 carry the samples of this layout; anything less is damaged.
        if (m_header.measureCount < 2 || m_header.loggerMeasureCount < 2) {
            *error = kErrorOpening;
            return FALSE;
        }
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_measures.size() * MeasureStride(550);
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_laps.size() * LapStride(550);
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t first = ZozNextPadBoundary(at);
            const std::uint64_t bytes0 = 2ull * m_measures[0].sampleCount;
            const std::uint64_t bytes1 = 2ull * m_measures[1].sampleCount;
            const std::uint64_t second =
                first +
                std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
            if (!Fits(image, first, bytes0) || !Fits(image, second, bytes1)) {
                *error = kErrorOpening;
                return FALSE;
            }
            const std::uint64_t words = (bytes0 + bytes1) / 2;
            if (m_rawSamples.size() < words) m_rawSamples.resize(words, 0);
            CopyWords(image.data() + first, static_cast<std::size_t>(bytes0), m_rawSamples.data());
            CopyWords(image.data() + second, static_cast<std::size_t>(bytes1),
                      m_rawSamples.data() + bytes0 / 2);
            m_trailingDataLength = m_runHeader.dataOffset <= image.size()
                                       ? static_cast<LONG>(image.size() - m_runHeader.dataOffset)
                                       : 0;
            if (!EnsureDataBuffers(image.size(), error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadZoz500(const std::string& path, LONG* /*saveNeeded*/, BOOL recordOnly,
                                     LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    try {
        std::vector<BYTE> image;
        std::size_t at = 0;
        if (!OpenCommon(path, image, at, error)) return FALSE;
        if (!CountsFitFile(image.size(), error)) return FALSE;
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_measures.size() * MeasureStride(500);
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_laps.size() * LapStride(500);
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            if (m_runHeader.dataOffset < at || m_runHeader.dataOffset > image.size()) {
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

namespace {

// A private temporary folder, removed with its files when the guard ends.
class PrivateTempFolder {
public:
    PrivateTempFolder() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "fenno-zuv3-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) m_path = buffer.data();
    }
    ~PrivateTempFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

BOOL CQirGestioneTestZOZ::ReadOlderLoggerImage(const std::vector<BYTE>& image, LONG* error) {
    const std::uint64_t from = m_runHeader.dataOffset;
    m_trailingDataLength = static_cast<LONG>(image.size() - from);
    PrivateTempFolder folder;
    if (folder.Path().empty()) {
        *error = kErrorOpening;
        return FALSE;
    }
    const std::string imagePath = platform::JoinPath(folder.Path(), CQirGestioneZUV3::kImageName);
    const std::string outputPath = platform::JoinPath(folder.Path(), CQirGestioneZUV3::kOutputName);
    CFileException fileError;
    if (!platform::AtomicRewrite(imagePath, image.data() + from, image.size() - from, &fileError)) {
        *error = kErrorOpening;
        return FALSE;
    }
    CQirGestioneZUV3 importer;
    LONG importError = 0;
    if (!importer.Import(folder.Path(), this, m_header.loggerModel, &importError)) {
        *error = importError ? importError : CQirGestioneZUV3::kGeneric;
        return FALSE;
    }
    std::vector<BYTE> decoded;
    if (!platform::ReadWholeFile(outputPath, decoded) || decoded.size() < tagZOZ_HEADER::kSize) {
        *error = kErrorOpening;
        return FALSE;
    }
    tagZOZ_HEADER decodedHeader;
    decodedHeader.Read(decoded.data());
    const std::uint64_t bytes = decodedHeader.sampleDataLength;
    const std::uint64_t sampleAt = importer.GetSampleOffset();
    if (!Fits(decoded, sampleAt, bytes)) {
        *error = kErrorOpening;
        return FALSE;
    }
    if (m_rawSamples.size() * 2 < bytes) m_rawSamples.resize((bytes + 1) / 2 + 12500, 0);
    CopyWords(decoded.data() + sampleAt, static_cast<std::size_t>(bytes), m_rawSamples.data());
    return EnsureDataBuffers(bytes, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz320(const std::string& path, LONG* /*saveNeeded*/, BOOL recordOnly,
                                     LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    try {
        std::vector<BYTE> image;
        if (!platform::ReadWholeFile(path, image) || image.size() < kZoz451MeasuresOffset) {
            *error = kErrorOpening;
            return FALSE;
        }
        m_header.Read(image.data());
        m_testInfo.Read(image.data() + kZoz451TestInfoOffset);
        m_openedPath = path;
        PutActualFileName(path);

        const std::int64_t measures = m_header.measureCount;
        const std::int64_t laps = m_header.lapCount;
        const std::uint64_t valueBytes = m_header.convertedLength;
        if (measures < 0 || laps < 0 || m_header.loggerMeasureCount < 0 ||
            m_header.loggerMeasureCount > measures ||
            kZoz451MeasuresOffset + tagZOZ_OLDMEASURE::kSize * measures + tagZOZ_LAP::kSize * laps +
                    valueBytes >
                image.size()) {
            *error = kErrorOpening;
            return FALSE;
        }
        tagOLD_READER_BUFFERS work;
        if (!AllocOldReaderBuffers(work, static_cast<std::size_t>(valueBytes))) {
            *error = kErrorOpening;
            return FALSE;
        }
        std::size_t at = kZoz451MeasuresOffset;
        for (tagZOZ_OLDMEASURE& d : work.descriptors) {
            d.Read(image.data() + at);
            at += tagZOZ_OLDMEASURE::kSize;
        }
        for (tagZOZ_LAP& lap : work.laps) {
            lap.Read(image.data() + at);
            at += tagZOZ_LAP::kSize;
        }
        for (std::size_t i = 0; i < valueBytes / 4; ++i)
            work.values[i] = platform::le::F32(image.data(), at + 4 * i);

        // Each measure holds (total time / its period) values, after those of
        // the measures before it; they must lie in the values read.
        const DWORD totalTime = m_header.totalTime;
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

        const std::size_t loggers = static_cast<std::size_t>(m_header.loggerMeasureCount);
        std::uint64_t sampleBytes = 0;
        for (std::size_t i = 0; i < loggers; ++i)
            sampleBytes += 2ull * counts[i];
        m_header.version = 451;
        m_header.mathChannelCount = 0;
        m_header.sampleDataLength = static_cast<DWORD>(sampleBytes);
        m_header.convertedLength = static_cast<DWORD>(2 * sampleBytes);
        m_header.measureCount = static_cast<SHORT>(loggers);
        m_header.speedReference = -1;
        m_header.fileLength = static_cast<DWORD>(kZoz451MeasuresOffset + tagZOZ_MEASURE::kSize * loggers +
                                                 tagZOZ_LAP::kSize * work.laps.size() + sampleBytes);

        m_convertedLimit = UINT64_MAX;
        if (!AllocRunArrays(TRUE, TRUE)) {
            *error = kErrorOpening;
            return FALSE;
        }
        for (std::size_t i = 0; i < loggers; ++i) {
            const tagZOZ_OLDMEASURE& d = work.descriptors[i];
            tagZOZ_MEASURE& m = m_measures[i];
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
        for (std::size_t i = 0; i < m_laps.size(); ++i) {
            m_laps[i] = work.laps[i];
            m_laps[i].lapTime = m_laps[i].duration;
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
        if (m_header.speedReference < 0 || m_header.speedReference >= m_header.measureCount)
            for (std::size_t i = 0; i < m_measures.size(); ++i)
                if (m_measures[i].kind == 3) m_header.speedReference = static_cast<SHORT>(i);

        // A converted run that the version-451 reader would refuse is refused
        // now, before the file is rewritten.
        if (!LoadedRunReopens(error)) return FALSE;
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
