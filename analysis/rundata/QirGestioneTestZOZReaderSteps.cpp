// The analysis steps the version readers of CQirGestioneTestZOZ run on what
// the codec read: the converted buffer, and normalising measures, laps and runs.
#include <algorithm>
#include <exception>
#include <set>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/Text.h"
#include "suite/runfile/RunDataRules.h"

namespace trelvo {

namespace {

// Zeroes a buffer from element from on: the part no sample reached.
template <class Buffer> void ZeroFrom(Buffer& buffer, std::size_t from) {
    if (from < buffer.size()) std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(), 0);
}

} // namespace

// Sizes the buffer from the header's convertedLength, rounded down to whole floats and capped by
// m_convertedLimit, plus kZozBufferSlack; e.g. 1003 bytes gives 1000 bytes, so 250 floats plus
// slack. Without readConverted, or with a zero length, the buffer stays empty.
void CQirGestioneTestZOZ::AllocConvertedValues(BOOL readConverted) {
    m_converted.clear();
    if (readConverted && m_run.header.convertedLength > 0) {
        const std::uint64_t bytes = std::min<std::uint64_t>(m_run.header.convertedLength & ~3u, m_convertedLimit);
        m_converted.resize(bytes / 4 + kZozBufferSlack);
    }
    // One zero offset per measure, whatever was read.
    m_convertedOffsets.assign(m_run.measures.size(), 0);
}

// The converted values of every measure (math channels may have been raised).
BOOL CQirGestioneTestZOZ::EnsureConvertedValues(LONG* error) {
    try {
        // The size check comes before any resize, so a run over kZozMaxConvertedBytes fails with
        // kErrorOpening instead of allocating.
        const std::uint64_t floats = ZozConvertedFloats(m_run);
        if (floats * 4 > kZozMaxConvertedBytes) {
            *error = kErrorOpening;
            return FALSE;
        }
        // The buffer only grows: one already larger keeps its size, and ZeroFrom below clears what
        // lies past floats.
        if (floats > m_converted.size()) m_converted.resize(floats);
        // Even a run with no values gets kZozBufferSlack zeroed floats.
        if (m_converted.empty()) m_converted.assign(kZozBufferSlack, 0.0f);
        // The converted values of the logger measures are written by their
        // conversion; what lies behind the measures and the math channels'
        // values start at zero.
        ZeroFrom(m_converted, static_cast<std::size_t>(floats));
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
    // The pointers are set after the last resize, since a resize can move the vector's storage.
    SetMeasureDataPointers(TRUE, TRUE);
    const std::size_t loggers = ZozLoggerMeasures(m_run);
    // Measures from the logger count on are math channels; ProcessMeasure later computes their
    // values over these zeros.
    for (std::size_t i = loggers; i < m_run.measures.size(); ++i)
        ZeroConvertedValues(static_cast<int>(i));
    return TRUE;
}

// Names blank measures "ch_i", sets the kind of some sensor types, refills every measure's timing,
// and raises math channels' sample counts to cover measure 0's duration. Returns how many counts
// were raised.
int CQirGestioneTestZOZ::NormaliseMeasures() {
    int raised = 0;
    const std::size_t measures = m_run.measures.size();
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), measures);
    if (m_timing.size() < measures) m_timing.resize(measures);
    for (std::size_t i = 0; i < measures; ++i) {
        tagZOZ_MEASURE& m = m_run.measures[i];
        if (m.name[0] == 0)
            SetZozText(m.name, platform::Format("ch_%d", static_cast<int>(i)), m_run.codePage);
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
            // E.g. measure 0 at 100 samples/s with 1000 samples: a math channel at 50 samples/s
            // needs at least 50 * 1000 / 100 = 500.
            const std::uint64_t least = rate * m_run.measures[0].sampleCount / rate0;
            if (m_run.measures[i].sampleCount < least) {
                m_run.measures[i].sampleCount = static_cast<DWORD>(std::min<std::uint64_t>(least, 0xFFFFFFFFu));
                ++raised;
            }
        }
    }
    // On logger model 4, measure 1 is forced to type 91 unless it already is 91 or 95.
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
    // rateSum is the sum of every logger measure's sample rate; with zero, durations are neither
    // checked nor clipped.
    std::uint64_t rateSum = 0;
    for (std::size_t i = 0; i < loggers; ++i)
        rateSum += static_cast<std::uint64_t>(std::max<SHORT>(ZozSampleRate(m_run.measures[i].frequencyCode), 0));

    if (rateSum > 0) {
        if (version == 500 && m_run.header.loggerModel > 3)
            for (tagZOZ_LAP& lap : m_run.laps) {
                // E.g. 3000 samples at rateSum 300 give 10000 ms; a recorded 10250 differs by 250,
                // more than 100, so it is replaced.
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
                // Laps past totalTime are clipped: with total 60000 and laps of 40000 and 30000,
                // the second becomes 20000, and any later lap 0, because running is held at the
                // total.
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
        // A lap without a lapTime takes its duration; a lap of zero duration is unselected.
        if (lap.lapTime == 0) lap.lapTime = lap.duration;
        if (lap.duration == 0) lap.selected = 0;
    }
    // Starts are sums of the durations as clipped above; ConvertMeasure divides them by the sample
    // period to find each run's first sample.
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
    // Run ids are made nondecreasing: a group whose id falls below the previous lap's takes the
    // previous id plus one, e.g. 1,2,1,1,3 becomes 1,2,3,3,3.
    for (std::size_t i = 1; i < m_run.laps.size(); ++i) {
        const SHORT previous = m_run.laps[i - 1].runId;
        const SHORT original = m_run.laps[i].runId;
        if (original < previous) {
            const SHORT next = static_cast<SHORT>(previous + 1);
            for (std::size_t j = i; j < m_run.laps.size() && m_run.laps[j].runId == original; ++j)
                m_run.laps[j].runId = next;
        }
    }
    // Within a run, lap numbers strictly increase: 1,1,1 becomes 1,2,3.
    for (std::size_t i = 1; i < m_run.laps.size(); ++i)
        if (m_run.laps[i].runId == m_run.laps[i - 1].runId && m_run.laps[i].number <= m_run.laps[i - 1].number)
            m_run.laps[i].number = static_cast<SHORT>(m_run.laps[i - 1].number + 1);
    FindBestLap();
}

// Collects distinct run ids in first-seen order, from the run records and then each lap where the
// id changes. Returns 1 only when the records were rebuilt; the shift below does not count.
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
    // The records are rebuilt only when ids outnumber them or there are none. Existing records and
    // summaries keep their places; new ones get defaults and the next id no record owns. E.g.
    // records {1} with laps 1,1,2,3 give records 1,2,3.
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
        // The expected file length is refreshed because the run count has changed.
        if (m_run.header.version >= 600) m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
        result = 1;
    }
    // Before version 600 the smallest id over runs and laps is moved to 1, e.g. 0,1,2 becomes
    // 1,2,3.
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

} // namespace trelvo
