// The record allocation and lookups of CQirGestioneTestZOZ (buffers, run and
// lap lookups, displayed laps, speed reference, derived header values, GPS
// and distance buffers) and the best-lap search.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "suite/runfile/RunDataRules.h"

namespace trelvo {

namespace {

// Lap kinds 1, 0x81 and 0x82 count as markers. Mode 0 of ComputeRunBestLaps and the markersOnly
// scans of FindBestLap consider only these laps.
bool IsMarkerLap(BYTE kind) {
    return kind == 1 || kind == 0x81 || kind == 0x82;
}

} // namespace

// ---------------------------------------------------------------------------
// Records and lookups

void CQirGestioneTestZOZ::SetRunDefaults(tagZOZ_RUN& run) const {
    // Every field goes back to its value-initialised default, then the record takes the current
    // time. A fresh run record never carries values from an earlier one.
    run = tagZOZ_RUN();
    run.dateTime = platform::Clock().NowSeconds();
}

// Every per-measure, per-lap, per-run and per-CC array is sized from the header counts, so the
// header must be read first. Negative counts become zero. If any allocation throws (for example,
// when a damaged count is huge), everything is released through FreeRunData and FALSE is returned,
// so the object is never left half-allocated.
BOOL CQirGestioneTestZOZ::AllocRunArrays(BOOL readData, BOOL readConverted) {
    try {
        const std::size_t measures =
            m_run.header.measureCount > 0 ? static_cast<std::size_t>(m_run.header.measureCount) : 0;
        const std::size_t laps = m_run.header.lapCount > 0 ? static_cast<std::size_t>(m_run.header.lapCount) : 0;
        // Run and CC records exist only when the header version is above 599. Older files get
        // empty runs, summaries and CCs.
        const bool current = m_run.header.version > 599;
        const std::size_t runs = current ? m_run.runHeader.runCount : 0;
        const std::size_t ccs = current ? m_run.runHeader.ccCount : 0;
        // The logger count is clamped to 0..measures, so rawOffsets never has more entries than
        // there are measures. Example: loggerMeasureCount 12 with measureCount 10 gives 10.
        const std::size_t loggers = std::clamp<std::size_t>(
            m_run.header.loggerMeasureCount > 0 ? m_run.header.loggerMeasureCount : 0, 0, measures);

        m_run.measures.assign(measures, tagZOZ_MEASURE());
        m_run.measureExts.assign(measures, tagZOZ_MEASURE_EXT());
        m_timing.assign(measures, tagMEASURE_TIMING());
        m_run.laps.assign(laps, tagZOZ_LAP());
        m_run.lapExts.assign(laps, tagZOZ_LAP_EXT());
        // Resizing and then calling SetRunDefaults, rather than assigning one copy, gives each run
        // record its own current time stamp.
        m_run.runs.resize(runs);
        for (tagZOZ_RUN& run : m_run.runs)
            SetRunDefaults(run);
        m_runSummaries.assign(runs, tagRUN_SUMMARY());
        m_run.ccs.assign(ccs, tagZOZ_CC());
        m_run.rawSamples.clear();
        // The raw buffer was just cleared, so the GPS view must be dropped here too.
        m_gpsRaw = {}; // they lay in the raw buffer
        // The byte length is rounded down to an even number and halved into 16-bit words, plus
        // kZozBufferSlack spare words. Example: 1001 bytes gives 1000 bytes, which is 500 words
        // plus the slack.
        if (readData && m_run.header.sampleDataLength > 0)
            m_run.rawSamples.resize((m_run.header.sampleDataLength & ~1u) / 2 + kZozBufferSlack);
        m_run.rawOffsets.assign(loggers, 0);
        m_converted.clear();
        if (readConverted && m_run.header.convertedLength > 0) {
            // The converted length is rounded down to a multiple of 4 and capped at
            // m_convertedLimit, then counted in floats. Example: 4003 bytes gives 4000 bytes,
            // which is 1000 floats plus the slack, if the limit allows.
            std::uint64_t bytes = std::min<std::uint64_t>(m_run.header.convertedLength & ~3u, m_convertedLimit);
            m_converted.resize(bytes / 4 + kZozBufferSlack);
        }
        // These offsets stay zero until SetMeasureDataPointers lays the measures out.
        m_convertedOffsets.assign(measures, 0);
        return TRUE;
    } catch (const std::exception&) {
        FreeRunData();
        return FALSE;
    }
}

// Swapping with empty buffers or assigning fresh ones gives the memory back, where clear would
// keep the capacity. Resetting m_loaded makes FindRunIndex answer -1 afterwards. AllocRunArrays
// and BuildImportedRun call this on failure.
void CQirGestioneTestZOZ::FreeRunData() {
    m_run.measures.clear();
    m_run.measureExts.clear();
    m_timing.clear();
    m_run.laps.clear();
    m_run.lapExts.clear();
    m_run.runs.clear();
    m_runSummaries.clear();
    m_run.ccs.clear();
    m_run.rawSamples = ZozWordBuffer();
    m_run.rawOffsets.clear();
    std::vector<float>().swap(m_run.storedValues);
    m_run.keptTail.reset();
    m_gpsRaw = {}; // they lay in the raw buffer
    m_converted = ZozFloatBuffer();
    m_convertedOffsets.clear();
    ZozVector<tagTRACK_POSITION>().swap(m_track);
    FreeMeasureWorkArrays();
    m_tracePresent = 0;
    m_loaded = 0;
}

// The key is a run id, or an index into the run records when byIndex is set. The range starts at
// the first lap carrying that id and grows only while the next lap has the same id. Example: lap
// run ids 1,1,2,2,2,1 with id 2 give first 2 and last 4; the final lap of run 1 is not part of run
// 1's range.
BOOL CQirGestioneTestZOZ::GetRunLapRange(SHORT key, BOOL byIndex, int* firstLap, int* lastLap) const {
    // With no run records, FALSE is returned and both outputs are left untouched. The other
    // failures below write 0 to both.
    if (m_run.runs.empty()) return FALSE;
    SHORT id = key;
    bool known = true;
    if (byIndex) {
        if (key < 0 || static_cast<std::size_t>(key) >= m_run.runs.size())
            known = false;
        else
            id = m_run.runs[static_cast<std::size_t>(key)].runId;
    }
    std::size_t first = m_run.laps.size();
    if (known)
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].runId == id) {
                first = i;
                break;
            }
    if (first == m_run.laps.size()) {
        if (firstLap) *firstLap = 0;
        if (lastLap) *lastLap = 0;
        return FALSE;
    }
    std::size_t last = first;
    while (last + 1 < m_run.laps.size() && m_run.laps[last + 1].runId == id)
        ++last;
    if (firstLap) *firstLap = static_cast<int>(first);
    if (lastLap) *lastLap = static_cast<int>(last);
    return TRUE;
}

// The range is inclusive. Example: first 2 and last 4 give 3 laps. An unknown run gives 0.
int CQirGestioneTestZOZ::GetRunLapCount(SHORT key, BOOL byIndex) const {
    int first = 0, last = 0;
    if (!GetRunLapRange(key, byIndex, &first, &last)) return 0;
    return last - first + 1;
}

// Returns 1 and writes the position of the first record with that id. Returns -1 when nothing is
// loaded, there are no runs or no id matches; in that case *index is left untouched.
int CQirGestioneTestZOZ::FindRunIndex(SHORT runId, int* index) const {
    if (!m_loaded || m_run.runs.empty()) return -1;
    for (std::size_t i = 0; i < m_run.runs.size(); ++i)
        if (m_run.runs[i].runId == runId) {
            if (index) *index = static_cast<int>(i);
            return 1;
        }
    return -1;
}

// Only an enabled lap can be selected, and only while no more than 7 laps are selected. The count
// includes this lap if it is already selected, so selecting it again when 8 are selected fails.
// Deselecting always succeeds for a valid index.
BOOL CQirGestioneTestZOZ::SetLapSelected(int lapIndex, BOOL select) {
    if (lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= m_run.laps.size()) return FALSE;
    tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(lapIndex)];
    if (select) {
        if (!lap.enabled) return FALSE;
        long selected =
            std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.selected; });
        if (selected > 7) return FALSE;
        lap.selected = 1;
    } else {
        lap.selected = 0;
    }
    m_changed = 1;
    return TRUE;
}

// Rebuilds the slots from scratch. Laps that are both selected and enabled fill the slots in lap
// order until the slots run out; unused slots keep lapIndex -1. If no lap qualifies, the first
// enabled lap is marked selected in the lap records and shown alone. With no enabled lap at all, 0
// is returned.
int CQirGestioneTestZOZ::FillDisplayedLapSlots() {
    for (tagDISPLAYED_LAP& slot : m_displayedLaps) {
        slot.used = 0;
        slot.lapIndex = -1;
    }
    std::size_t filled = 0;
    for (std::size_t i = 0; i < m_run.laps.size() && filled < m_displayedLaps.size(); ++i)
        if (m_run.laps[i].selected && m_run.laps[i].enabled) {
            m_displayedLaps[filled].used = 1;
            m_displayedLaps[filled].lapIndex = static_cast<SHORT>(i);
            ++filled;
        }
    if (filled == 0)
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].enabled) {
                m_run.laps[i].selected = 1;
                m_displayedLaps[0].used = 1;
                m_displayedLaps[0].lapIndex = static_cast<SHORT>(i);
                filled = 1;
                break;
            }
    return static_cast<int>(filled);
}

BOOL CQirGestioneTestZOZ::PickSpeedReference(BOOL keep) {
    // The helper takes and returns bool, so the BOOL is converted both ways.
    return ZozPickSpeedReference(m_run, keep != FALSE) ? TRUE : FALSE;
}

std::int64_t CQirGestioneTestZOZ::GetRunDateTime() const {
    // Fields the text does not supply stay 0. Example: "05-03-24 14:30:00" gives 5 March 2024,
    // 14:30:00.
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::string text = ZozText(m_run.header.dateText, m_run.codePage);
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
    // A two-digit year below 90 falls in the 2000s, others in the 1900s. Example: 24 becomes 2024,
    // 95 becomes 1995, and an unparsed 0 becomes 2000.
    year = year < 90 ? 2000 + year : 1900 + year;
    year = std::clamp(year, 1900, 2100);
    // Clamping keeps each field in a bounded range before the local-time conversion.
    month = std::clamp(month, 0, 12);
    day = std::clamp(day, 0, 31);
    hour = std::clamp(hour, 0, 24);
    minute = std::clamp(minute, 0, 60);
    second = std::clamp(second, 0, 60);
    return platform::FromLocalFields(year, month, day, hour, minute, second);
}

int CQirGestioneTestZOZ::RemoveMathChannels() {
    // A negative logger count counts as 0. The class's own per-measure arrays are cut to the
    // logger count here; the run record is left to ZozRemoveMathChannels. The result is always 0.
    const std::size_t measures = static_cast<std::size_t>(std::max<SHORT>(m_run.header.loggerMeasureCount, 0));
    if (m_run.measures.size() > measures) {
        m_timing.resize(measures);
        m_convertedOffsets.resize(measures);
    }
    ZozRemoveMathChannels(m_run);
    m_changed = 1;
    return 0;
}

BOOL CQirGestioneTestZOZ::SetRunRecord(std::size_t index, const tagZOZ_RUN& record) {
    // A record replaces only the one at the same index with the same runId, so it cannot move to
    // another slot or change its id. m_changed is not set.
    if (index >= m_run.runs.size() || m_run.runs[index].runId != record.runId) return FALSE;
    m_run.runs[index] = record;
    return TRUE;
}

void CQirGestioneTestZOZ::SetTestInfo(const tagZOZ_TESTINFO& info, const tagZOZ_TESTINFO_EXT& ext) {
    m_run.testInfo = info;
    m_run.testInfoExt = ext;
}

BOOL CQirGestioneTestZOZ::SetLapHistogramShown(std::size_t lap, bool shown) {
    // Only an existing lap extension is changed; shown is stored as 1 or 0.
    if (lap >= m_run.lapExts.size()) return FALSE;
    m_run.lapExts[lap].histogramShown = shown ? 1 : 0;
    return TRUE;
}

std::uint64_t CQirGestioneTestZOZ::GetExpectedFileLength() const {
    return ZozRunFileLength(m_run);
}

std::uint64_t CQirGestioneTestZOZ::ComputeSampleBytes(bool gpsFull) const {
    return ZozSampleBytes(m_run, gpsFull);
}

int CQirGestioneTestZOZ::CheckDerivedHeaderValues() {
    return ZozDeriveHeaderValues(m_run);
}

BOOL CQirGestioneTestZOZ::CheckHeaderBlockSums(const std::vector<BYTE>& image, BOOL* mismatch) const {
    // Only version-600 files are checked. The version comes from the loaded header or is read
    // little-endian from the image at kZozVersionOffset. The result is always TRUE: the outcome is
    // in *mismatch, and the sums are compared only when mismatch is given.
    if (mismatch) *mismatch = FALSE;
    if (m_run.header.version != 600 && platform::le::U16(image.data(), kZozVersionOffset) != 600) return TRUE;
    if (mismatch && !ZozHeadSumsMatch(image.data(), image.size())) *mismatch = TRUE;
    return TRUE;
}

void CQirGestioneTestZOZ::SetMeasureDataPointers(BOOL raw, BOOL converted) {
    // Measures are laid out back to back in their order. GPS samples take 16 raw words each and no
    // converted values. Example: counts 100, 10 (GPS) and 50 give raw offsets 0, 100, 260 and
    // converted offsets 0, 100, 100. Offsets are written only for indexes the arrays have, but
    // every measure adds to the running totals.
    std::size_t rawOffset = 0;
    std::size_t convertedOffset = 0;
    for (std::size_t i = 0; i < m_run.measures.size(); ++i) {
        if (raw && i < m_run.rawOffsets.size()) m_run.rawOffsets[i] = rawOffset;
        if (converted && i < m_convertedOffsets.size()) m_convertedOffsets[i] = convertedOffset;
        const tagZOZ_MEASURE& m = m_run.measures[i];
        if (m.sensorType == kZozGpsSensorType) {
            rawOffset += static_cast<std::size_t>(m.sampleCount) * 16;
        } else {
            rawOffset += m.sampleCount;
            convertedOffset += m.sampleCount;
        }
    }
}

int CQirGestioneTestZOZ::FindType45Or75Measure() const {
    // Only logger measures are searched, bounded by the records that exist. The result is the
    // first of type 45 or 75, or -1.
    const std::size_t loggers =
        std::min<std::size_t>(std::max<int>(m_run.header.loggerMeasureCount, 0), m_run.measures.size());
    for (std::size_t i = 0; i < loggers; ++i)
        if (m_run.measures[i].sensorType == 45 || m_run.measures[i].sensorType == 75) return static_cast<int>(i);
    return -1;
}

BOOL CQirGestioneTestZOZ::AllocDistanceBuffer(std::size_t count) {
    // On failure the buffer is left empty and FALSE is returned.
    try {
        m_distance.assign(count, 0.0f);
        return TRUE;
    } catch (const std::exception&) {
        m_distance.clear();
        return FALSE;
    }
}

void CQirGestioneTestZOZ::FreeDistanceBuffer() {
    // Swapping with an empty vector releases the capacity.
    ZozVector<float>().swap(m_distance);
}

BOOL CQirGestioneTestZOZ::AllocGpsBuffers(int measureIndex) {
    // Freeing first means a failed call leaves no buffer from an earlier measure. Only the decoded
    // array is allocated, one entry per sample of the measure; an invalid index gives FALSE.
    FreeGpsBuffers();
    if (measureIndex < 0 || static_cast<std::size_t>(measureIndex) >= m_run.measures.size()) return FALSE;
    try {
        std::size_t count = m_run.measures[static_cast<std::size_t>(measureIndex)].sampleCount;
        // The raw records are the samples themselves: ConvertGpsChannel points at them.
        m_gpsDecoded.assign(count, tagGPS_DECODED());
        return TRUE;
    } catch (const std::exception&) {
        FreeGpsBuffers();
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::AttachGpsRawRecords(int measureIndex, std::size_t count) {
    // The cast below is sound only because a record is exactly 16 words and needs no alignment.
    static_assert(sizeof(tagGPS_RAW) == 16 * sizeof(WORD) && alignof(tagGPS_RAW) == 1);
    // A missing raw block or a count of 0 leaves an empty view and still succeeds.
    const WORD* raw = GetRawSamples(measureIndex);
    m_gpsRaw = {};
    if (!raw || count == 0) return TRUE;
    // On a little-endian host the view points straight into rawSamples, which is why
    // AllocRunArrays and FreeRunData drop m_gpsRaw whenever that buffer changes.
    if constexpr (std::endian::native == std::endian::little) {
        m_gpsRaw = {reinterpret_cast<const tagGPS_RAW*>(raw), count};
    } else {
        try {
            m_gpsRawCopy.resize(count);
        } catch (const std::exception&) {
            return FALSE;
        }
        // On other hosts each word is written in little-endian byte order into the copy, so the
        // records have the same byte layout the direct view gives.
        for (std::size_t r = 0; r < count; ++r)
            for (std::size_t k = 0; k < 16; ++k)
                platform::le::PutU16(m_gpsRawCopy[r].bytes.data(), 2 * k, raw[16 * r + k]);
        m_gpsRaw = {m_gpsRawCopy.data(), count};
    }
    return TRUE;
}

void CQirGestioneTestZOZ::FreeGpsBuffers() {
    m_gpsRaw = {};
    ZozVector<tagGPS_RAW>().swap(m_gpsRawCopy);
    ZozVector<tagGPS_DECODED>().swap(m_gpsDecoded);
}



BOOL CQirGestioneTestZOZ::AllocMeasureWorkArrays() {
    // The arrays are sized for the measure in m_parameters.measureIndex. Both counts are bounded
    // by what the buffers hold, and each array is zero-filled. A failure frees all of them.
    FreeMeasureWorkArrays();
    const LONG measure = m_parameters.measureIndex;
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return FALSE;
    // The samples there are: a damaged count asks for no more than that.
    const std::size_t count = std::max(GetRawCount(measure), GetConvertedCount(measure));
    try {
        for (ZozVector<float>& work : m_measureWork)
            work.assign(count, 0.0f);
        return TRUE;
    } catch (const std::exception&) {
        FreeMeasureWorkArrays();
        return FALSE;
    }
}

void CQirGestioneTestZOZ::FreeMeasureWorkArrays() {
    for (ZozVector<float>& work : m_measureWork)
        ZozVector<float>().swap(work);
}

const WORD* CQirGestioneTestZOZ::GetRawSamples(int measure) const {
    // ZozRawWordsOf does the lookup. The non-const overload reuses this one through const_cast.
    return ZozRawWordsOf(m_run, measure);
}

WORD* CQirGestioneTestZOZ::GetRawSamples(int measure) {
    return const_cast<WORD*>(static_cast<const CQirGestioneTestZOZ*>(this)->GetRawSamples(measure));
}

const float* CQirGestioneTestZOZ::GetConvertedValues(int measure) const {
    // The result points at the measure's first value, or is null for a bad index or an empty
    // converted buffer. How many values are valid comes from GetConvertedCount.
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_convertedOffsets.size() || m_converted.empty())
        return nullptr;
    return m_converted.data() + m_convertedOffsets[static_cast<std::size_t>(measure)];
}

std::size_t CQirGestioneTestZOZ::GetConvertedCount(int measure) const {
    // GPS measures have no converted values, so their count is 0. So is the count of a measure
    // whose offset lies past the buffer. Otherwise sampleCount is capped by the floats left.
    // Example: 500 samples at offset 900 in a 1200-float buffer gives 300.
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.measures.size()) return 0;
    const std::size_t i = static_cast<std::size_t>(measure);
    if (m_run.measures[i].sensorType == kZozGpsSensorType || i >= m_convertedOffsets.size() ||
        m_convertedOffsets[i] >= m_converted.size())
        return 0;
    return std::min<std::size_t>(m_run.measures[i].sampleCount, m_converted.size() - m_convertedOffsets[i]);
}

std::size_t CQirGestioneTestZOZ::GetRawCount(int measure) const {
    // Only measures with a raw offset (the logger measures) can have raw samples.
    if (measure < 0 || static_cast<std::size_t>(measure) >= m_run.rawOffsets.size() ||
        static_cast<std::size_t>(measure) >= m_run.measures.size() ||
        m_run.rawOffsets[static_cast<std::size_t>(measure)] >= m_run.rawSamples.size())
        return 0;
    const std::size_t i = static_cast<std::size_t>(measure);
    // A GPS sample spans 16 words. Example: 10 GPS samples at offset 100 in a 200-word buffer give
    // (200-100)/16 = 6.
    const std::size_t wordsPerSample = m_run.measures[i].sensorType == kZozGpsSensorType ? 16 : 1;
    return std::min<std::size_t>(m_run.measures[i].sampleCount,
                                 (m_run.rawSamples.size() - m_run.rawOffsets[i]) / wordsPerSample);
}

float* CQirGestioneTestZOZ::GetConvertedValues(int measure) {
    return const_cast<float*>(static_cast<const CQirGestioneTestZOZ*>(this)->GetConvertedValues(measure));
}

// ---------------------------------------------------------------------------
// Best laps

void CQirGestioneTestZOZ::ComputeRunBestLaps(WORD run, int mode, WORD firstLap, WORD lastLap) {
    if (run >= m_runSummaries.size()) return;
    // Both results start at the 0xFFFFFFFF sentinel. The lap indexes are not reset, so a caller
    // goes by the sentinel to learn whether a lap was found.
    tagRUN_SUMMARY& summary = m_runSummaries[run];
    summary.shortestDuration = 0xFFFFFFFF;
    summary.fastestLapTime = 0xFFFFFFFF;
    // Explicit bounds are used as given. 0xFFFF in either bound asks for the run's own lap range,
    // found by the run's index.
    int first = firstLap, last = lastLap;
    if (firstLap == 0xFFFF || lastLap == 0xFFFF) {
        // A run that no lap belongs to keeps no best laps.
        if (!GetRunLapRange(static_cast<SHORT>(run), TRUE, &first, &last)) return;
    }
    if (m_run.laps.empty()) return;
    // An explicit last bound beyond the lap list stops at the final lap.
    last = std::min<int>(last, static_cast<int>(m_run.laps.size()) - 1);
    for (int i = first; i <= last; ++i) {
        const tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(i)];
        // Mode 0 considers only enabled marker laps; any other mode considers every enabled lap.
        if (!lap.enabled || (mode == 0 && !IsMarkerLap(lap.kind))) continue;
        // A zero duration never counts as shortest. Example: durations 0, 5000 and 4800 give 4800.
        // Lap times have no such exception.
        if (lap.duration != 0 && lap.duration < summary.shortestDuration) {
            summary.shortestDuration = lap.duration;
            summary.shortestLapIndex = static_cast<WORD>(i);
        }
        if (lap.lapTime < summary.fastestLapTime) {
            summary.fastestLapTime = lap.lapTime;
            summary.fastestLapIndex = static_cast<WORD>(i);
        }
    }
    // Mode 1 fills a still-missing result from the range's first lap, whether or not that lap is
    // enabled.
    if (mode == 1 && first <= last) {
        if (summary.shortestDuration == 0xFFFFFFFF) {
            summary.shortestDuration = m_run.laps[static_cast<std::size_t>(first)].duration;
            summary.shortestLapIndex = static_cast<WORD>(first);
        }
        if (summary.fastestLapTime == 0xFFFFFFFF) {
            summary.fastestLapTime = m_run.laps[static_cast<std::size_t>(first)].lapTime;
            summary.fastestLapIndex = static_cast<WORD>(first);
        }
    }
}

// Two results are kept. The best lap has the shortest non-zero duration and goes to
// header.bestLap*; the fastest lap has the smallest lapTime and goes to runHeader.fastestLap*. Run
// summaries are tried first (marker laps only), then scans of the laps for what is still missing.
// The returned index is of the best lap, or 0xFFFF.
WORD CQirGestioneTestZOZ::FindBestLap() {
    if (m_run.laps.empty()) return 0xFFFF;
    SHORT bestNumber = m_run.laps[0].number;
    SHORT bestRunId = m_run.laps[0].runId;
    DWORD bestDuration = 0xFFFFFFFF;
    SHORT fastNumber = m_run.laps[0].number;
    SHORT fastRunId = m_run.laps[0].runId;
    DWORD fastTime = 0xFFFFFFFF;
    WORD result = 0xFFFF;

    auto store = [&]() {
        m_run.header.bestLapNumber = static_cast<WORD>(bestNumber);
        m_run.header.bestLapDuration = bestDuration;
        m_run.header.bestLapRunId = bestRunId;
        m_run.runHeader.fastestLapNumber = static_cast<WORD>(fastNumber);
        m_run.runHeader.fastestLapRunId = static_cast<WORD>(fastRunId);
        m_run.runHeader.fastestLapTime = fastTime;
    };
    // The index of the best lap found so far, or 0xFFFF.
    auto bestIndex = [&]() -> WORD {
        for (std::size_t i = 0; i < m_run.laps.size(); ++i)
            if (m_run.laps[i].number == bestNumber && m_run.laps[i].runId == bestRunId) return static_cast<WORD>(i);
        return 0xFFFF;
    };

    if (!m_run.runs.empty()) {
        // ComputeRunBestLaps ignores runs past the end of the summaries, so each run needs one
        // first.
        if (m_runSummaries.size() < m_run.runs.size()) m_runSummaries.resize(m_run.runs.size());
        for (std::size_t r = 0; r < m_run.runs.size(); ++r) {
            ComputeRunBestLaps(static_cast<WORD>(r), 0, 0xFFFF, 0xFFFF);
            const tagRUN_SUMMARY& s = m_runSummaries[r];
            // The index is checked because a summary with no qualifying lap keeps an old index.
            if (s.shortestDuration < bestDuration && s.shortestLapIndex < m_run.laps.size()) {
                bestDuration = s.shortestDuration;
                bestNumber = m_run.laps[s.shortestLapIndex].number;
                bestRunId = m_run.runs[r].runId;
            }
            if (s.fastestLapTime < fastTime && s.fastestLapIndex < m_run.laps.size()) {
                fastTime = s.fastestLapTime;
                fastNumber = m_run.laps[s.fastestLapIndex].number;
                fastRunId = m_run.runs[r].runId;
            }
            // The mode-1 rerun only fills this run's summary. The overall candidates above were
            // taken from marker laps alone.
            if (s.shortestDuration == 0xFFFFFFFF || s.fastestLapTime == 0xFFFFFFFF)
                ComputeRunBestLaps(static_cast<WORD>(r), 1, 0xFFFF, 0xFFFF);
        }
        // Both results came from the runs. The best lap's index is found again by its number and
        // run id.
        if (bestDuration != 0xFFFFFFFF && fastTime != 0xFFFFFFFF) {
            result = bestIndex();
            store();
            return result;
        }
    }

    // Without run records, or with a value still missing: scan the laps,
    // continuing from what the runs gave. Only a value still missing is taken
    // from laps of any kind, and only a test without any enabled lap falls
    // back to lap 0.
    auto scanBest = [&](bool markersOnly) {
        for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
            const tagZOZ_LAP& lap = m_run.laps[i];
            if (!lap.enabled || lap.duration == 0 || (markersOnly && !IsMarkerLap(lap.kind))) continue;
            if (lap.duration < bestDuration) {
                bestDuration = lap.duration;
                bestNumber = lap.number;
                bestRunId = lap.runId;
                result = static_cast<WORD>(i);
            }
        }
    };
    // Marker laps come first. Any enabled lap is tried only if no marker lap has a non-zero
    // duration. Because the scan continues from the runs' value, only a strictly shorter lap
    // replaces it and sets result.
    scanBest(true);
    if (bestDuration == 0xFFFFFFFF) scanBest(false);

    auto scanFast = [&](bool markersOnly) {
        for (const tagZOZ_LAP& lap : m_run.laps) {
            if (!lap.enabled || (markersOnly && !IsMarkerLap(lap.kind))) continue;
            if (lap.lapTime < fastTime) {
                fastTime = lap.lapTime;
                fastNumber = lap.number;
                fastRunId = lap.runId;
            }
        }
    };
    scanFast(true);
    if (fastTime == 0xFFFFFFFF) scanFast(false);
    // With no enabled lap, lap 0 supplies the fastest values, and also the result if no best
    // duration was found.
    if (fastTime == 0xFFFFFFFF) {
        fastTime = m_run.laps[0].lapTime;
        fastNumber = m_run.laps[0].number;
        fastRunId = m_run.laps[0].runId;
        if (bestDuration == 0xFFFFFFFF) result = 0;
    }
    // A best lap the runs gave and the scan did not better keeps its index.
    if (result == 0xFFFF && bestDuration != 0xFFFFFFFF) result = bestIndex();
    // The header fields are written on this path too, including the sentinel durations when
    // nothing qualified.
    store();
    return result;
}

BOOL CQirGestioneTestZOZ::EnableLap(int lapIndex, BOOL enable) {
    // Enabling always succeeds for a valid index. Disabling is refused while fewer than two laps
    // are enabled, so at least one enabled lap stays; the count includes this lap even if it is
    // already disabled. The displayed slots are refilled on every path.
    if (lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= m_run.laps.size()) return FALSE;
    tagZOZ_LAP& lap = m_run.laps[static_cast<std::size_t>(lapIndex)];
    if (enable) {
        lap.enabled = 1;
        m_changed = 1;
        FillDisplayedLapSlots();
        return TRUE;
    }
    long enabled = std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.enabled; });
    if (enabled < 2) {
        FillDisplayedLapSlots();
        return FALSE;
    }
    lap.enabled = 0;
    m_changed = 1;
    // Only the lap number is compared, not the run id, so a same-numbered lap of another run also
    // triggers the search.
    if (static_cast<WORD>(lap.number) == m_run.header.bestLapNumber) FindBestLap();
    long selected =
        std::count_if(m_run.laps.begin(), m_run.laps.end(), [](const tagZOZ_LAP& l) { return l.selected; });
    // Disabling does not clear selected, so a count of 1 with this lap selected means it was the
    // only selected lap. The best lap is selected in its place. SetLapSelected refuses a disabled
    // lap, and FillDisplayedLapSlots then falls back to the first enabled lap.
    if (lap.selected && selected == 1) {
        WORD best = FindBestLap();
        if (best != 0xFFFF) SetLapSelected(best, TRUE);
    }
    FillDisplayedLapSlots();
    return TRUE;
}

} // namespace trelvo
