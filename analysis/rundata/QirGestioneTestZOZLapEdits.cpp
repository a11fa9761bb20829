// Edits of an opened run's laps and channels: the speed reference, moving the
// lap beacon, splitting and merging laps, and math-channel definitions.
#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "suite/runfile/RunDataRules.h"

namespace trelvo {

namespace {

bool IsSpeedSensor(SHORT type) {
    return type == 1 || type == 2 || type == 38 || type == 93;
}

} // namespace

// SetSpeedReference accepts an in-range measure whose sensor type passes IsSpeedSensor, or whose
// kind is 3. It stores the measure as the speed reference and rebuilds the distance buffer from
// it. If that build fails, the previous reference is put back and the buffer is rebuilt from it,
// and the call returns FALSE.
BOOL CQirGestioneTestZOZ::SetSpeedReference(int measure) {
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return FALSE;
    const tagZOZ_MEASURE& m = m_run.measures[static_cast<std::size_t>(measure)];
    if (!IsSpeedSensor(m.sensorType) && m.kind != 3) return FALSE;
    const SHORT previous = m_run.header.speedReference;
    m_run.header.speedReference = static_cast<SHORT>(measure);
    if (BuildDistanceFromSpeed()) return TRUE;
    // The distance stays that of the reference it was built from.
    m_run.header.speedReference = previous;
    // If the old reference cannot rebuild the buffer either, the buffer is freed rather than left
    // half built. The distance and time queries then return FALSE on the empty buffer.
    if (!BuildDistanceFromSpeed()) FreeDistanceBuffer();
    return FALSE;
}

// Every edit of the lap list runs this afterwards. lapCount is written first because FindBestLap
// and FillDisplayedLapSlots run last, after the count, file length and changed flag are current.
void CQirGestioneTestZOZ::LapsChanged() {
    // The cast to SHORT fits because SplitLap refuses to grow the list to 0x7FFF laps.
    m_run.header.lapCount = static_cast<SHORT>(m_run.laps.size());
    // Versions 500 to 599 carry the older logger's data behind the records:
    // their writers place it and store the length.
    if (m_run.header.version < 500 || m_run.header.version >= 600)
        m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    m_changed = 1;
    FindBestLap();
    FillDisplayedLapSlots();
}

// A null error pointer is redirected to a local, so callers may skip the error code. Unlike
// SplitLap and MergeLaps, this only marks the run changed through LapsChanged and does not save
// the file.
BOOL CQirGestioneTestZOZ::MoveBeacon(double distance, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    // A zero, infinite or NaN distance is rejected before any lap is touched.
    if (distance == 0.0 || !std::isfinite(distance)) {
        *error = kZeroShift;
        return FALSE;
    }
    // At least two laps are needed so that there is one boundary to move.
    if (m_run.laps.size() < 2) {
        *error = kTooFewLaps;
        return FALSE;
    }
    const int reference = m_run.header.speedReference;
    // The shifts come from the distance buffer built from the speed reference, so both must exist.
    if (reference < 0 || static_cast<std::size_t>(reference) >= m_run.measures.size() || m_distance.empty()) {
        *error = kNoSpeedReference;
        return FALSE;
    }
    // Every lap boundary (the start of each lap but the first) would move by
    // the time the vehicle needs for the distance from there; all move by the
    // average of those shifts.
    double sum = 0.0;
    int shifts = 0;
    for (std::size_t i = 1; i < m_run.laps.size(); ++i) {
        const DWORD boundary = m_run.laps[i].start;
        double here = 0.0;
        DWORD at = 0;
        // A boundary is skipped and not counted when its distance, or that distance plus the
        // shift, lies outside the buffer. For example, with shifts of 2000 and 2500 ms at two
        // boundaries, every start moves by 2250 ms.
        if (!GetDistanceAtTime(boundary, &here) || !GetTimeAtDistance(here + distance, &at)) continue;
        sum += static_cast<double>(at) - static_cast<double>(boundary);
        ++shifts;
    }
    if (shifts == 0) {
        *error = kBeaconImpossible;
        return FALSE;
    }
    // The average is truncated toward zero to whole milliseconds, and may be negative for a
    // negative distance.
    const std::int64_t shift = static_cast<std::int64_t>(sum / shifts);
    const std::int64_t total = m_run.header.totalTime;
    std::vector<std::int64_t> starts(m_run.laps.size(), 0);
    // starts[0] stays 0, so the first lap begins at time 0. Each later start is clamped between
    // the previous start and totalTime. With totalTime 100000, a start of 99000 shifted by 2250
    // becomes 100000.
    for (std::size_t i = 1; i < m_run.laps.size(); ++i)
        starts[i] = std::clamp<std::int64_t>(static_cast<std::int64_t>(m_run.laps[i].start) + shift,
                                             starts[i - 1], total);
    for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
        // Each lap ends where the next begins, and the last one ends at totalTime (or at its own
        // start if that is later), so no duration goes negative. lapTime is left unchanged.
        const std::int64_t end = i + 1 < m_run.laps.size() ? starts[i + 1] : std::max(total, starts[i]);
        m_run.laps[i].start = static_cast<DWORD>(starts[i]);
        m_run.laps[i].duration = static_cast<DWORD>(end - starts[i]);
    }
    LapsChanged();
    return TRUE;
}

// SplitLap cuts lap `lap` at timeInLap, counted from the lap start, strictly inside its duration.
// For example, a lap starting at 10000 with duration 90000 and 900 samples, cut at 30000, gives
// 30000 ms with 300 samples, then a lap starting at 40000 with 60000 ms and 600 samples.
BOOL CQirGestioneTestZOZ::SplitLap(int lap, DWORD timeInLap, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    if (lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size() || timeInLap == 0 ||
        timeInLap >= m_run.laps[static_cast<std::size_t>(lap)].duration || m_run.laps.size() >= 0x7FFF) {
        *error = kModifyingLaps;
        return FALSE;
    }
    const std::size_t a = static_cast<std::size_t>(lap);
    tagZOZ_LAP first = m_run.laps[a];
    tagZOZ_LAP second = first;
    const DWORD duration = first.duration;
    first.duration = timeInLap;
    second.duration = duration - timeInLap;
    second.start = first.start + timeInLap;
    first.lapTime = first.duration;
    second.lapTime = second.duration;
    // The product is taken in 64 bits so that large counts times milliseconds cannot overflow. The
    // second part takes the remainder, so the two counts still add up to the original.
    first.sampleCount =
        static_cast<DWORD>(static_cast<std::uint64_t>(first.sampleCount) * timeInLap / duration);
    second.sampleCount = m_run.laps[a].sampleCount - first.sampleCount;
    first.kind = second.kind = 13;
    second.selected = 0;
    second.number = static_cast<SHORT>(first.number + 1);
    // The split marks go to the part they lie in, measured from its start.
    first.splitMarks.fill(0);
    second.splitMarks.fill(0);
    std::size_t inFirst = 0, inSecond = 0;
    for (DWORD mark : m_run.laps[a].splitMarks) {
        if (mark == 0) continue;
        // A mark exactly at the cut is dropped, since it becomes the boundary between the parts.
        // Each part gets at most as many marks as the original held, so the arrays have room.
        if (mark < timeInLap)
            first.splitMarks[inFirst++] = mark;
        else if (mark > timeInLap)
            second.splitMarks[inSecond++] = mark - timeInLap;
    }
    try {
        // Both reservations happen before lap a is overwritten, so a failed allocation leaves the
        // lap lists as they were.
        m_run.laps.reserve(m_run.laps.size() + 1);
        m_run.lapExts.reserve(m_run.laps.size() + 1);
        m_run.laps[a] = first;
        m_run.laps.insert(m_run.laps.begin() + static_cast<std::ptrdiff_t>(a + 1), second);
        // lapExts gets a copy of lap a's entry only when it has one for that lap.
        if (a < m_run.lapExts.size())
            m_run.lapExts.insert(m_run.lapExts.begin() + static_cast<std::ptrdiff_t>(a + 1), m_run.lapExts[a]);
    } catch (const std::exception&) {
        *error = kModifyingLaps;
        return FALSE;
    }
    // Lap numbers keep growing within the run.
    for (std::size_t i = a + 2; i < m_run.laps.size(); ++i)
        if (m_run.laps[i].runId == m_run.laps[i - 1].runId && m_run.laps[i].number <= m_run.laps[i - 1].number)
            m_run.laps[i].number = static_cast<SHORT>(m_run.laps[i - 1].number + 1);
    // After the renumbering, for example laps 3,4 of a run split at 3 become 3,4,5 rather than
    // 3,4,4.
    LapsChanged();
    // The save's result and error code become this call's result.
    return SaveRunFile(error, kSaveOwnVersion);
}

BOOL CQirGestioneTestZOZ::MergeLaps(int lap, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    // A lap merges only with the next lap of its own run.
    if (lap < 0 || static_cast<std::size_t>(lap) + 1 >= m_run.laps.size() ||
        m_run.laps[static_cast<std::size_t>(lap)].runId != m_run.laps[static_cast<std::size_t>(lap) + 1].runId) {
        *error = kModifyingLaps;
        return FALSE;
    }
    const std::size_t a = static_cast<std::size_t>(lap);
    tagZOZ_LAP& merged = m_run.laps[a];
    const tagZOZ_LAP& next = m_run.laps[a + 1];
    // Durations and lap times are summed in 64 bits. A sum past the DWORD range is refused before
    // anything changes.
    const std::uint64_t duration = static_cast<std::uint64_t>(merged.duration) + next.duration;
    const std::uint64_t lapTime = static_cast<std::uint64_t>(merged.lapTime) + next.lapTime;
    if (duration > 0xFFFFFFFFu || lapTime > 0xFFFFFFFFu) {
        *error = kModifyingLaps;
        return FALSE;
    }
    // The next lap's split marks follow the merged lap's own, where room is left.
    std::size_t used = static_cast<std::size_t>(
        std::count_if(merged.splitMarks.begin(), merged.splitMarks.end(), [](DWORD m) { return m != 0; }));
    for (DWORD mark : next.splitMarks)
        if (mark != 0 && used < merged.splitMarks.size()) {
            const std::uint64_t at = static_cast<std::uint64_t>(merged.duration) + mark;
            if (at <= 0xFFFFFFFFu) merged.splitMarks[used++] = static_cast<DWORD>(at);
        }
    merged.duration = static_cast<DWORD>(duration);
    merged.lapTime = static_cast<DWORD>(lapTime);
    // The combined sample count saturates at the DWORD maximum instead of wrapping.
    merged.sampleCount = static_cast<DWORD>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(merged.sampleCount) + next.sampleCount, 0xFFFFFFFFu));
    merged.enabled = 1;
    merged.kind = 13;
    merged.selected = (merged.selected || next.selected) ? 1 : 0;
    m_run.laps.erase(m_run.laps.begin() + static_cast<std::ptrdiff_t>(a + 1));
    // The next lap's extension entry is removed only when lapExts holds one for it.
    if (a + 1 < m_run.lapExts.size()) m_run.lapExts.erase(m_run.lapExts.begin() + static_cast<std::ptrdiff_t>(a + 1));
    LapsChanged();
    return SaveRunFile(error, kSaveOwnVersion);
}

// Only math channels can be written: indices from loggerMeasureCount (clamped to the measure
// count) up to the last measure. If the frequency code is unchanged, or has no positive rate, the
// texts and settings are kept and the run is only marked changed, without reprocessing.
BOOL CQirGestioneTestZOZ::WriteMathDefinition(int index, const tagMATH_DEFINITION& definition) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < loggers || static_cast<std::size_t>(index) >= m_run.measures.size()) return FALSE;
    tagZOZ_MEASURE& m = m_run.measures[static_cast<std::size_t>(index)];
    SetZozText(m.name, definition.name, m_run.codePage);
    SetZozText(m.unit, definition.unit, m_run.codePage);
    SetZozText(m.formula, definition.formula, m_run.codePage);
    SetZozText(m.definition2, definition.definition2, m_run.codePage);
    m.kind = definition.kind;
    m.smoothingPasses = definition.smoothingPasses;
    m.mathStoredFlag = 1;
    if (definition.frequencyCode == m.frequencyCode || ZozSampleRate(definition.frequencyCode) <= 0) {
        m_changed = 1;
        return TRUE;
    }
    // A new rate: the channel holds as many values as the run lasts at it.
    m.frequencyCode = definition.frequencyCode;
    // The new count scales measure 0's count by the rate ratio. At 100 samples/s with 60000
    // samples, a new rate of 20 gives 12000. Without a rate for measure 0, totalTime is used
    // instead: 600000 ms × 20 / 1000 = 12000.
    const std::uint64_t rate0 =
        m_timing.empty() ? 0 : static_cast<std::uint64_t>(std::max<SHORT>(m_timing[0].samplesPerSecond, 0));
    const std::uint64_t rate = static_cast<std::uint64_t>(ZozSampleRate(m.frequencyCode));
    if (rate0 > 0 && !m_run.measures.empty())
        m.sampleCount = static_cast<DWORD>(
            std::min<std::uint64_t>(rate * m_run.measures[0].sampleCount / rate0, 0xFFFFFFFFu));
    else
        m.sampleCount = static_cast<DWORD>(static_cast<std::uint64_t>(m_run.header.totalTime) * rate / 1000);
    if (static_cast<std::size_t>(index) < m_timing.size()) {
        m_timing[static_cast<std::size_t>(index)].periodMs = ZozSamplePeriodMs(m.frequencyCode);
        m_timing[static_cast<std::size_t>(index)].samplesPerSecond = ZozSampleRate(m.frequencyCode);
    }
    // The buffers are rebuilt for the new count, and the result is this call's result.
    return ReprocessAllMeasures();
}

// The converted buffer is resized to the float total plus slack and zeroed. m_convertedLimit and
// convertedLength count bytes at 4 per float, and convertedLength only ever grows. The logger
// measures are processed first, then PrepareMathDefinitions runs, then the math channels.
BOOL CQirGestioneTestZOZ::ReprocessAllMeasures() {
    const std::uint64_t floats = ZozConvertedFloats(m_run);
    try {
        m_converted.assign(static_cast<std::size_t>(floats) + kZozBufferSlack, 0.0f);
    } catch (const std::exception&) {
        // An allocation failure returns before any header value is changed.
        return FALSE;
    }
    m_convertedLimit = floats * 4;
    if (m_run.header.convertedLength < floats * 4)
        m_run.header.convertedLength = static_cast<DWORD>(std::min<std::uint64_t>(floats * 4, 0xFFFFFFFFu));
    CheckDerivedHeaderValues();
    if (m_run.header.version < 500 || m_run.header.version >= 600)
        m_run.header.fileLength = static_cast<DWORD>(GetExpectedFileLength());
    SetMeasureDataPointers(FALSE, TRUE);
    const int measures = static_cast<int>(m_run.measures.size());
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, measures);
    for (int i = 0; i < loggers; ++i)
        ProcessMeasure(i, FALSE, FALSE);
    PrepareMathDefinitions();
    for (int i = loggers; i < measures; ++i)
        ProcessMeasure(i, FALSE, FALSE);
    m_changed = 1;
    return TRUE;
}

// The first math channel whose name, decoded in the run's code page, equals the definition's name
// is rewritten. Logger measures are never matched, and FALSE means no channel matched.
BOOL CQirGestioneTestZOZ::ReplaceMathChannel(const tagMATH_DEFINITION& definition) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    for (std::size_t i = static_cast<std::size_t>(loggers); i < m_run.measures.size(); ++i)
        if (ZozText(m_run.measures[i].name, m_run.codePage) == definition.name)
            return WriteMathDefinition(static_cast<int>(i), definition);
    return FALSE;
}

std::string CQirGestioneTestZOZ::GetMeasureUnitLabel(int index) const {
    // An out-of-range index gives an empty label.
    if (index < 0 || static_cast<std::size_t>(index) >= m_run.measures.size()) return {};
    return ZozText(m_run.measures[static_cast<std::size_t>(index)].unit, m_run.codePage);
}

} // namespace trelvo
