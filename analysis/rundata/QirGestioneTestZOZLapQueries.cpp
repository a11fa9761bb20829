// Queries on an opened run by time and distance (the distance buffer holds one
// entry every 100 ms), lap statistics, track-point lookups, and deleting and
// inserting measures.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "analysis/rundata/QirGestioneTestZOZ.h"

namespace trelvo {

namespace {

// Entry k of m_distance holds the distance at k × 100 ms.
constexpr std::uint64_t kDistanceStepMs = 100;

} // namespace

// ---------------------------------------------------------------------------
// Distance and time

BOOL CQirGestioneTestZOZ::GetDistanceAtTime(DWORD timeMs, double* distance) const {
    // Values are interpolated linearly between neighbouring entries. At 1250 ms, k is 12 and
    // fraction is 0.5, so entries 30.0 and 32.0 give 31.0. Past the last entry the distance holds,
    // and times beyond the buffer return FALSE.
    const std::uint64_t k = timeMs / kDistanceStepMs;
    if (!distance || m_distance.empty() || k >= m_distance.size()) return FALSE;
    const double fraction = static_cast<double>(timeMs % kDistanceStepMs) / kDistanceStepMs;
    const double here = m_distance[k];
    const double next = k + 1 < m_distance.size() ? m_distance[k + 1] : here;
    *distance = here + fraction * (next - here);
    return TRUE;
}

BOOL CQirGestioneTestZOZ::GetTimeAtDistance(double distance, DWORD* timeMs) const {
    // The distance must lie between the first and last entries; a NaN distance fails the first
    // comparison.
    if (!timeMs || m_distance.empty() || !(distance >= m_distance.front()) || distance > m_distance.back())
        return FALSE;
    // The buffer only grows: the first entry not below the distance.
    const auto it = std::lower_bound(m_distance.begin(), m_distance.end(), static_cast<float>(distance));
    const std::size_t k = static_cast<std::size_t>(it - m_distance.begin());
    // k of 0 means the distance equals the first entry, which is time 0.
    if (k == 0) {
        *timeMs = 0;
        return TRUE;
    }
    const double before = m_distance[k - 1];
    const double after = m_distance[k];
    // The time is interpolated between entries k-1 and k, the inverse of GetDistanceAtTime: 31.0
    // between 30.0 and 32.0 at k 13 gives (12 + 0.5) × 100 = 1250 ms. A flat stretch gives
    // fraction 0, the earliest time.
    const double fraction =
        after > before ? std::clamp((distance - before) / (after - before), 0.0, 1.0) : 0.0;
    const double t = (static_cast<double>(k - 1) + fraction) * kDistanceStepMs;
    // Times beyond the DWORD range return FALSE instead of wrapping.
    if (t > 4294967295.0) return FALSE;
    *timeMs = static_cast<DWORD>(std::lround(t));
    return TRUE;
}

// GetLapDistanceAtTime gives the distance covered from the lap start to timeMs into the lap. It
// returns FALSE if start plus time overflows or either point lies outside the buffer.
BOOL CQirGestioneTestZOZ::GetLapDistanceAtTime(int lap, DWORD timeMs, double* distance) const {
    if (!distance || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return FALSE;
    const std::uint64_t start = m_run.laps[static_cast<std::size_t>(lap)].start;
    if (start + timeMs > 0xFFFFFFFFu) return FALSE;
    double atStart = 0.0, atTime = 0.0;
    if (!GetDistanceAtTime(static_cast<DWORD>(start), &atStart) ||
        !GetDistanceAtTime(static_cast<DWORD>(start + timeMs), &atTime))
        return FALSE;
    *distance = atTime - atStart;
    return TRUE;
}

// GetLapLength gives the distance over the lap's whole duration, or 0 when that cannot be
// measured.
double CQirGestioneTestZOZ::GetLapLength(int lap) const {
    if (lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return 0.0;
    double length = 0.0;
    return GetLapDistanceAtTime(lap, m_run.laps[static_cast<std::size_t>(lap)].duration, &length) ? length : 0.0;
}

BOOL CQirGestioneTestZOZ::GetLapTimeAtDistance(int lap, double distance, double lapLength,
                                               DWORD* timeMs) const {
    if (!timeMs || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return FALSE;
    const double own = GetLapLength(lap);
    // A reference length within 10% of the lap's own length rescales the distance to the same
    // fraction of this lap. Reference 1000 m, own 1050 m and distance 500 m give 525 m. Beyond 10%
    // no scaling is done.
    if (lapLength > 0.0 && own > 0.0 && std::fabs(lapLength - own) <= 0.1 * own) distance *= own / lapLength;
    const DWORD start = m_run.laps[static_cast<std::size_t>(lap)].start;
    double atStart = 0.0;
    DWORD at = 0;
    if (!GetDistanceAtTime(start, &atStart) || !GetTimeAtDistance(atStart + distance, &at) || at < start)
        return FALSE;
    *timeMs = at - start;
    return TRUE;
}

// GetTimeToCover measures from the lap's end: a positive distance looks forward, a negative one
// back. Both results are non-negative times.
BOOL CQirGestioneTestZOZ::GetTimeToCover(int lap, double distance, DWORD* timeMs) const {
    if (!timeMs || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return FALSE;
    const tagZOZ_LAP& l = m_run.laps[static_cast<std::size_t>(lap)];
    const std::uint64_t end = static_cast<std::uint64_t>(l.start) + l.duration;
    if (end > 0xFFFFFFFFu) return FALSE;
    double atEnd = 0.0;
    DWORD at = 0;
    if (!GetDistanceAtTime(static_cast<DWORD>(end), &atEnd) || !GetTimeAtDistance(atEnd + distance, &at))
        return FALSE;
    // A negative distance looks back from the lap's end: the time is how long before.
    *timeMs = at >= end ? static_cast<DWORD>(at - end) : static_cast<DWORD>(end - at);
    return TRUE;
}

float CQirGestioneTestZOZ::SpeedToMetresPerSecond(float value) const {
    // m_settings[0] of 1 treats the value as miles per hour, otherwise as km/h. Both 36 km/h and
    // 22.37 mph give about 10 m/s.
    const bool imperial = m_settings && m_settings[0] == 1;
    return imperial ? value * 1.609344f / 3.6f : value / 3.6f;
}

// ---------------------------------------------------------------------------
// Channel values

BOOL CQirGestioneTestZOZ::GetChannelValueAtTime(int measure, DWORD timeMs, float* value) const {
    if (!value || measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return FALSE;
    const float* values = GetConvertedValues(measure);
    const std::size_t count = GetConvertedCount(measure);
    const SHORT period = ZozSamplePeriodMs(m_run.measures[static_cast<std::size_t>(measure)].frequencyCode);
    if (!values || period <= 0) return FALSE;
    // There is no interpolation; the sample index truncates. With a 20 ms period, 1259 ms gives
    // sample 62.
    const std::size_t at = timeMs / static_cast<DWORD>(period);
    if (at >= count) return FALSE;
    *value = values[at];
    return TRUE;
}

BOOL CQirGestioneTestZOZ::GetChannelValueAtDistance(int measure, int lap, double distance,
                                                    float* value) const {
    DWORD inLap = 0;
    // A reference length of 0 disables the rescaling in GetLapTimeAtDistance.
    if (!GetLapTimeAtDistance(lap, distance, 0.0, &inLap)) return FALSE;
    const std::uint64_t at = static_cast<std::uint64_t>(m_run.laps[static_cast<std::size_t>(lap)].start) + inLap;
    return at <= 0xFFFFFFFFu && GetChannelValueAtTime(measure, static_cast<DWORD>(at), value);
}

BOOL CQirGestioneTestZOZ::GetGpsFieldAtTime(int field, DWORD timeMs, double* value) const {
    // Fields 0 to 7 of the decoded GPS record are read at the GPS measure's rate. There is no
    // result without a GPS measure.
    if (!value || field < 0 || field >= 8 || m_gpsMeasure < 0 ||
        static_cast<std::size_t>(m_gpsMeasure) >= m_run.measures.size())
        return FALSE;
    const SHORT period = ZozSamplePeriodMs(m_run.measures[static_cast<std::size_t>(m_gpsMeasure)].frequencyCode);
    if (period <= 0) return FALSE;
    const std::size_t at = timeMs / static_cast<DWORD>(period);
    if (at >= m_gpsDecoded.size()) return FALSE;
    *value = m_gpsDecoded[at].values[static_cast<std::size_t>(field)];
    return TRUE;
}

const WORD* CQirGestioneTestZOZ::GetRawSampleAt(int measure, int lap, DWORD offsetMs) const {
    const WORD* raw = GetRawSamples(measure);
    const std::size_t count = GetRawCount(measure);
    if (!raw || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return nullptr;
    const tagZOZ_MEASURE& m = m_run.measures[static_cast<std::size_t>(measure)];
    const SHORT period = ZozSamplePeriodMs(m.frequencyCode);
    if (period <= 0) return nullptr;
    // The lap start and the offset are each truncated to whole periods before adding. With a 20 ms
    // period, start 1010 and offset 15 give sample 50.
    const std::uint64_t at = m_run.laps[static_cast<std::size_t>(lap)].start / static_cast<DWORD>(period) +
                             offsetMs / static_cast<DWORD>(period);
    if (at >= count) return nullptr;
    // GPS samples span 16 words each, so the pointer steps 16 words per sample.
    return raw + at * (m.sensorType == kZozGpsSensorType ? 16 : 1);
}

const float* CQirGestioneTestZOZ::GetDistanceEntryAt(int lap, DWORD offsetMs) const {
    if (lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return nullptr;
    const std::uint64_t at =
        m_run.laps[static_cast<std::size_t>(lap)].start / kDistanceStepMs + offsetMs / kDistanceStepMs;
    // The pointer points into m_distance and is invalidated when that buffer is rebuilt or freed.
    return at < m_distance.size() ? m_distance.data() + at : nullptr;
}

BOOL CQirGestioneTestZOZ::GetLapChannelStats(int measure, int lap, tagLAP_CHANNEL_STATS* stats) const {
    if (!stats || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size() || measure < 0 ||
        static_cast<std::size_t>(measure) >= m_run.measures.size())
        return FALSE;
    const float* values = GetConvertedValues(measure);
    const std::size_t count = GetConvertedCount(measure);
    const SHORT period = ZozSamplePeriodMs(m_run.measures[static_cast<std::size_t>(measure)].frequencyCode);
    if (!values || period <= 0) return FALSE;
    const tagZOZ_LAP& l = m_run.laps[static_cast<std::size_t>(lap)];
    // The samples run from start/period for duration/period samples, capped at the buffer. With
    // period 10, start 5000 and duration 2000, that is samples 500 to 699.
    const std::size_t first = l.start / static_cast<DWORD>(period);
    const std::size_t last = std::min<std::size_t>(first + l.duration / static_cast<DWORD>(period), count);
    if (first >= last) return FALSE;
    tagLAP_CHANNEL_STATS s;
    std::size_t minAt = first, maxAt = first;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        // The strict comparisons keep the first occurrence of the minimum and the maximum.
        if (values[i] < values[minAt]) minAt = i;
        if (values[i] > values[maxAt]) maxAt = i;
        sum += values[i];
    }
    s.minimum = values[minAt];
    s.maximum = values[maxAt];
    s.average = static_cast<float>(sum / static_cast<double>(last - first));
    // Times are relative to the lap start: a maximum at sample 650 in the example above gives 1500
    // ms.
    s.minimumTimeMs = static_cast<DWORD>((minAt - first) * static_cast<std::size_t>(period));
    s.maximumTimeMs = static_cast<DWORD>((maxAt - first) * static_cast<std::size_t>(period));
    // Without a distance buffer the distances stay 0.
    GetLapDistanceAtTime(lap, s.minimumTimeMs, &s.minimumDistance);
    GetLapDistanceAtTime(lap, s.maximumTimeMs, &s.maximumDistance);
    *stats = s;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Laps

int CQirGestioneTestZOZ::CountRunLaps(SHORT runId) const {
    // Laps of the run are counted whether or not they are enabled.
    return static_cast<int>(std::count_if(m_run.laps.begin(), m_run.laps.end(),
                                          [runId](const tagZOZ_LAP& l) { return l.runId == runId; }));
}

BOOL CQirGestioneTestZOZ::IsDrivenLapKind(int kind) {
    // FALSE for kinds 2 to 11 and the seven codes listed below; TRUE for every other value,
    // negative ones included.
    if (kind >= 2 && kind <= 11) return FALSE;
    switch (kind) {
    case 128:
    case 131:
    case 133:
    case 134:
    case 135:
    case 137:
    case 138:
        return FALSE;
    default:
        return TRUE;
    }
}

// FindLongestLap gives the index of the longest enabled lap of the run. On ties the earliest lap
// is kept, and -1 means the run has no enabled lap.
int CQirGestioneTestZOZ::FindLongestLap(SHORT runId) const {
    int longest = -1;
    for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
        const tagZOZ_LAP& l = m_run.laps[i];
        if (l.runId != runId || !l.enabled) continue;
        if (longest < 0 || l.duration > m_run.laps[static_cast<std::size_t>(longest)].duration)
            longest = static_cast<int>(i);
    }
    return longest;
}

// ---------------------------------------------------------------------------
// Track points

BOOL CQirGestioneTestZOZ::FindNearestTrackPoints(double x, double y, int* nearest, int* second) const {
    if (m_track.size() < 2) return FALSE;
    double best = std::numeric_limits<double>::infinity(), next = best;
    std::size_t bestAt = 0, nextAt = 1;
    for (std::size_t i = 0; i < m_track.size(); ++i) {
        const double dx = m_track[i].x - x, dy = m_track[i].y - y;
        // Squared distances order the points the same way as true distances, so no square root is
        // taken.
        const double d = dx * dx + dy * dy;
        if (d < best) {
            next = best;
            nextAt = bestAt;
            best = d;
            bestAt = i;
        } else if (d < next) {
            next = d;
            nextAt = i;
        }
    }
    if (nextAt == bestAt) nextAt = bestAt == 0 ? 1 : 0; // every distance was NaN
    if (nearest) *nearest = static_cast<int>(bestAt);
    if (second) *second = static_cast<int>(nextAt);
    return TRUE;
}

// The result is the projection parameter of (x, y) on the line from a to b: 0 at a, 1 at b, and
// outside 0 to 1 beyond them. For a at (0,0), b at (10,0) and the point (5,3), it is 0.5.
// Coincident points return FALSE.
BOOL CQirGestioneTestZOZ::GetPositionOnTrackLine(int a, int b, double x, double y, double* position) const {
    if (!position || a < 0 || b < 0 || static_cast<std::size_t>(a) >= m_track.size() ||
        static_cast<std::size_t>(b) >= m_track.size())
        return FALSE;
    const tagTRACK_POSITION& pa = m_track[static_cast<std::size_t>(a)];
    const tagTRACK_POSITION& pb = m_track[static_cast<std::size_t>(b)];
    const double dx = pb.x - pa.x, dy = pb.y - pa.y;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0)) return FALSE;
    *position = ((x - pa.x) * dx + (y - pa.y) * dy) / length2;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Measures

BOOL CQirGestioneTestZOZ::LoggerMeasuresEditable() const {
    // Versions 500 to 599 keep their samples in the older logger's image or at
    // fixed places for measures 0 and 1: their logger measures stay as read.
    return m_run.header.version < 500 || m_run.header.version >= 600;
}

// DeleteMeasure and InsertMeasure call this once all measure lists are updated.
// SetMeasureDataPointers runs last, so the pointers follow the new counts and lengths.
void CQirGestioneTestZOZ::RecountMeasures() {
    m_run.header.measureCount = static_cast<SHORT>(m_run.measures.size());
    m_run.header.sampleDataLength =
        static_cast<DWORD>(std::min<std::uint64_t>(ComputeSampleBytes(true), 0xFFFFFFFFu));
    // The flat layout derives its sample length from the file length.
    m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    CheckDerivedHeaderValues();
    SetMeasureDataPointers(TRUE, TRUE);
}

BOOL CQirGestioneTestZOZ::DeleteMeasure(int index) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    // The last remaining logger measure cannot be deleted, and logger measures can be deleted only
    // in versions where LoggerMeasuresEditable allows it.
    if (index < 0 || static_cast<std::size_t>(index) >= m_run.measures.size() ||
        (index < loggers && loggers <= 1))
        return FALSE;
    const std::size_t i = static_cast<std::size_t>(index);
    const bool logger = index < loggers;
    if (logger && !LoggerMeasuresEditable()) return FALSE;
    try {
        // The values and samples of the measure leave their buffers; those of
        // the measures behind it move up.
        if (const float* values = GetConvertedValues(index)) {
            const std::size_t from = static_cast<std::size_t>(values - m_converted.data());
            const std::size_t count = GetConvertedCount(index);
            m_converted.erase(m_converted.begin() + static_cast<std::ptrdiff_t>(from),
                              m_converted.begin() + static_cast<std::ptrdiff_t>(from + count));
        }
        if (logger) {
            if (const WORD* raw = GetRawSamples(index)) {
                const std::size_t from = static_cast<std::size_t>(raw - m_run.rawSamples.data());
                const std::size_t words =
                    GetRawCount(index) * (m_run.measures[i].sensorType == kZozGpsSensorType ? 16 : 1);
                m_run.rawSamples.erase(m_run.rawSamples.begin() + static_cast<std::ptrdiff_t>(from),
                                   m_run.rawSamples.begin() + static_cast<std::ptrdiff_t>(from + words));
            }
            // Only the length of the offset lists follows the measure count here.
            if (!m_run.rawOffsets.empty()) m_run.rawOffsets.pop_back();
            --m_run.header.loggerMeasureCount;
        }
    } catch (const std::exception&) {
        return FALSE;
    }
    // The GPS index follows the deletion: the GPS measure itself loses its buffers, and a later
    // GPS measure moves down one place.
    if (m_gpsMeasure == index) {
        FreeGpsBuffers();
        m_gpsMeasure = -1;
    } else if (m_gpsMeasure > index) {
        --m_gpsMeasure;
    }
    const auto at = static_cast<std::ptrdiff_t>(i);
    m_run.measures.erase(m_run.measures.begin() + at);
    if (i < m_run.measureExts.size()) m_run.measureExts.erase(m_run.measureExts.begin() + at);
    if (i < m_timing.size()) m_timing.erase(m_timing.begin() + at);
    if (!m_convertedOffsets.empty()) m_convertedOffsets.pop_back();
    RecountMeasures();
    // The GPS records are attached again after RecountMeasures, because its raw samples may have
    // moved in the buffer.
    if (m_gpsMeasure >= 0) AttachGpsRawRecords(m_gpsMeasure, GetRawCount(m_gpsMeasure));

    // Deleting the speed reference picks a new one and rebuilds the distance, freeing the buffer
    // if that fails. A later reference moves down one place.
    if (m_run.header.speedReference == index) {
        PickSpeedReference(FALSE);
        if (!BuildDistanceFromSpeed()) FreeDistanceBuffer();
    } else if (m_run.header.speedReference > index) {
        --m_run.header.speedReference;
    }
    m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    m_changed = 1;
    return TRUE;
}

// The index may equal the measure count, which appends. The count must stay below the SHORT
// maximum. GPS measures are accepted only as logger measures, and new values and samples start at
// zero.
BOOL CQirGestioneTestZOZ::InsertMeasure(int index, const tagZOZ_MEASURE& record, BOOL loggerMeasure) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < 0 || static_cast<std::size_t>(index) > m_run.measures.size() ||
        m_run.measures.size() >= static_cast<std::size_t>(std::numeric_limits<SHORT>::max()))
        return FALSE;
    // A logger measure lies among the logger measures, a math channel behind them.
    if (loggerMeasure ? index > loggers : index < loggers) return FALSE;
    const std::size_t i = static_cast<std::size_t>(index);
    const bool gps = record.sensorType == kZozGpsSensorType;
    if ((gps && !loggerMeasure) || (loggerMeasure && !LoggerMeasuresEditable())) return FALSE;
    try {
        if (!gps) {
            // Its values go where the measures before it end.
            std::size_t from = 0;
            // GPS measures hold no converted floats, so they are skipped. With measure 0 at 1000
            // samples and measure 1 a GPS measure, inserting at 2 puts the values at 1000.
            for (std::size_t k = 0; k < i; ++k)
                if (m_run.measures[k].sensorType != kZozGpsSensorType) from += m_run.measures[k].sampleCount;
            from = std::min(from, m_converted.size());
            m_converted.insert(m_converted.begin() + static_cast<std::ptrdiff_t>(from), record.sampleCount,
                               0.0f);
        }
        if (loggerMeasure) {
            std::size_t from = 0;
            // Raw offsets count 16 words per GPS sample: in the same example, 1000 + 500 × 16
            // gives word 9000.
            for (std::size_t k = 0; k < i; ++k)
                from += static_cast<std::size_t>(m_run.measures[k].sampleCount) *
                        (m_run.measures[k].sensorType == kZozGpsSensorType ? 16 : 1);
            from = std::min(from, m_run.rawSamples.size());
            m_run.rawSamples.insert(m_run.rawSamples.begin() + static_cast<std::ptrdiff_t>(from),
                                static_cast<std::size_t>(record.sampleCount) * (gps ? 16 : 1), WORD{0});
            m_run.rawOffsets.push_back(0);
        }
        const auto at = static_cast<std::ptrdiff_t>(i);
        m_run.measures.insert(m_run.measures.begin() + at, record);
        // measureExts gets an entry only while it holds at least one fewer than the new measure
        // count, and the position is clamped to its end.
        if (m_run.measureExts.size() + 1 >= m_run.measures.size())
            m_run.measureExts.insert(m_run.measureExts.begin() +
                                     std::min<std::ptrdiff_t>(at, std::ssize(m_run.measureExts)),
                                 tagZOZ_MEASURE_EXT());
        tagMEASURE_TIMING timing;
        timing.periodMs = ZozSamplePeriodMs(record.frequencyCode);
        timing.samplesPerSecond = ZozSampleRate(record.frequencyCode);
        m_timing.insert(m_timing.begin() + std::min<std::ptrdiff_t>(at, std::ssize(m_timing)), timing);
        m_convertedOffsets.push_back(0);
    } catch (const std::exception&) {
        return FALSE;
    }
    if (loggerMeasure) ++m_run.header.loggerMeasureCount;
    // The GPS and speed-reference indices at or after the insertion point move up one place.
    if (m_gpsMeasure >= index) ++m_gpsMeasure;
    if (m_run.header.speedReference >= index) ++m_run.header.speedReference;
    RecountMeasures();
    if (m_gpsMeasure >= 0) AttachGpsRawRecords(m_gpsMeasure, GetRawCount(m_gpsMeasure));
    m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    m_changed = 1;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Per-lap statistics

BOOL CQirGestioneTestZOZ::BuildLapStatistics(int measure) {
    // Old statistics are freed first, so a failed call leaves none behind.
    FreeLapStatistics();
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return FALSE;
    try {
        m_lapStatistics.assign(m_run.laps.size(), tagLAP_CHANNEL_STATS());
        m_lapDistances.assign(m_run.laps.size(), tagLAP_DISTANCES());
    } catch (const std::exception&) {
        FreeLapStatistics();
        return FALSE;
    }
    for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
        const int lap = static_cast<int>(i);
        GetLapChannelStats(measure, lap, &m_lapStatistics[i]);
        tagLAP_DISTANCES& d = m_lapDistances[i];
        d.length = GetLapLength(lap);
        // Only the nonzero split marks get a distance; the others keep their default value.
        for (std::size_t k = 0; k < d.splitDistances.size(); ++k)
            if (m_run.laps[i].splitMarks[k] != 0)
                GetLapDistanceAtTime(lap, m_run.laps[i].splitMarks[k], &d.splitDistances[k]);
    }
    return TRUE;
}

void CQirGestioneTestZOZ::FreeLapStatistics() {
    // Swapping with empty vectors releases their memory, not just their contents.
    std::vector<tagLAP_CHANNEL_STATS>().swap(m_lapStatistics);
    std::vector<tagLAP_DISTANCES>().swap(m_lapDistances);
}

} // namespace trelvo
