/*
 * Split tables on top of CQirGestioneTestZOZ's run data: each lap gets kPositions cells of split
 * and cumulative times in seconds, and each run gets kPositions entries for its best splits, best
 * cumulatives and rolling best, all indexed as owner * kPositions + position. BuildSplitTables
 * rebuilds every table from empty after LoadRun, EnableLap and SetLapSplitMarks. It first fills
 * the lap cells and offers them to the run's best entries, then flags the best cells, the
 * rolling-best window and the differences to the run's fastest lap. The getters only read the
 * tables and return -1.0, 0xFFFF or 0 when an index falls outside them.
 */
#include "analysis/rundata/QirGestioneZOZrunlap.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/Text.h"

namespace trelvo {

namespace {

// A lap holds up to kMarks marks; with the closing sector from the last mark to the lap end, it
// gives up to kMarks + 1 splits.
constexpr int kPositions = CQirGestioneZOZrunlap::kPositions;
constexpr int kMarks = 10;

// Offers a value to a best entry: an empty entry takes any value that exists,
// a held one only a smaller positive value, so the earlier lap keeps ties.
// Missing values (-1.0) never fill an entry.
void Offer(tagBEST_SPLIT& entry, float value, WORD lap, WORD run, int position) {
    if (value < 0.0f) return;
    // An entry at 32.1 takes 31.9, but keeps its lap when a later lap offers 32.1; cell names the
    // lap's cell as lap * kPositions + position.
    if (entry.time < 0.0f || (value > 0.0f && value < entry.time)) {
        entry.lap = lap;
        entry.run = run;
        entry.time = value;
        entry.cell = static_cast<LONG>(lap) * kPositions + position;
    }
}

} // namespace

CQirGestioneZOZrunlap::~CQirGestioneZOZrunlap() {
    FreeSplitTables();
}

// Assigning empty vectors frees their storage, not only their sizes.
void CQirGestioneZOZrunlap::FreeSplitTables() {
    m_lapSplits = std::vector<tagLAP_SPLIT>();
    m_bestSplits = std::vector<tagBEST_SPLIT>();
    m_bestCumulatives = std::vector<tagBEST_SPLIT>();
    m_rollingBest = std::vector<tagBEST_SPLIT>();
    m_runSplitCounts = std::vector<DWORD>();
    m_runRollingFlags = std::vector<LONG>();
}

BOOL CQirGestioneZOZrunlap::LoadRun(const std::string& path, BOOL process, BOOL preRead, BOOL rawMode,
                                    LONG* error, const BYTE* settings) {
    const BOOL result = OpenRunFile(path, process, preRead, rawMode, error, settings);
    // After a processed open, each run that has a summary gets its total time from GetRunDuration.
    // BuildSplitTables runs whether or not the open succeeded, so the tables are rebuilt or
    // cleared either way.
    if (result && process) {
        const std::size_t runs = std::min(GetRunData().runs.size(), GetRunSummaries().size());
        for (std::size_t r = 0; r < runs; ++r)
            GetRunSummaries()[r].totalTime = GetRunDuration(static_cast<WORD>(r));
    }
    BuildSplitTables();
    return result;
}

// ---------------------------------------------------------------------------
// Building the tables

int CQirGestioneZOZrunlap::BuildSplitTables() {
    // Returns -2 when nothing is loaded, -3 without runs, -1 when the tables cannot be allocated,
    // and otherwise the largest count of splits that any enabled lap of any run has.
    if (!GetLoaded()) {
        FreeSplitTables();
        return -2;
    }
    if (GetRunData().runs.empty()) {
        // Tables of an earlier file must not outlive it.
        FreeSplitTables();
        return -3;
    }
    const std::size_t runs = GetRunData().runs.size();
    try {
        // Every table is rebuilt from empty, so no value of an earlier build survives.
        FreeSplitTables();
        m_lapSplits.assign(GetRunData().laps.size() * kPositions, tagLAP_SPLIT());
        m_bestSplits.assign(runs * kPositions, tagBEST_SPLIT());
        m_bestCumulatives.assign(runs * kPositions, tagBEST_SPLIT());
        m_rollingBest.assign(runs * kPositions, tagBEST_SPLIT());
        m_runSplitCounts.assign(runs, 0);
        m_runRollingFlags.assign(runs, 0);
        if (GetRunSummaries().size() < runs) GetRunSummaries().resize(runs);
    } catch (const std::bad_alloc&) {
        FreeSplitTables();
        return -1;
    }

    // Every run gets its reference lap (its fastest lap) here.
    FindBestLap();

    DWORD overall = 0;
    for (std::size_t r = 0; r < runs; ++r) {
        const WORD run = static_cast<WORD>(r);
        int first = 0, last = 0;
        if (!GetRunLapRange(GetRunData().runs[r].runId, FALSE, &first, &last)) continue; // a run without laps

        // How many enabled laps have each count of valid splits (0 to 11).
        std::array<int, kPositions + 1> counters{};
        DWORD runCount = 0;
        for (int lap = first; lap <= last; ++lap) {
            if (!GetRunData().laps[static_cast<std::size_t>(lap)].enabled) continue;
            // Only enabled laps fill their cells; cells of disabled laps keep the values assign
            // gave them.
            const int n = FillLapCells(run, lap);
            ++counters[static_cast<std::size_t>(n)];
            runCount = std::max<DWORD>(runCount, static_cast<DWORD>(n));
        }
        m_runSplitCounts[r] = runCount;
        overall = std::max(overall, runCount);

        for (int k = 0; k < kPositions; ++k) {
            const tagBEST_SPLIT& best = m_bestSplits[r * kPositions + static_cast<std::size_t>(k)];
            // The best entries name their cells, so each cell holding a best is flagged on its
            // lap.
            if (best.HoldsLap()) m_lapSplits[static_cast<std::size_t>(best.cell)].bestSplit = 1;
            const tagBEST_SPLIT& cumulative = m_bestCumulatives[r * kPositions + static_cast<std::size_t>(k)];
            if (cumulative.HoldsLap())
                m_lapSplits[static_cast<std::size_t>(cumulative.cell)].bestCumulative = 1;
        }

        // The rolling-best window is as long as the count most laps have; ties
        // go to the larger count.
        int window = 0, most = 0;
        // Two laps with 5 splits and two with 6 give a window of 6; four laps without splits and
        // two with 6 give 0, so no rolling best is built.
        for (int n = 0; n <= kPositions; ++n)
            if (counters[static_cast<std::size_t>(n)] >= most) {
                most = counters[static_cast<std::size_t>(n)];
                window = n;
            }
        // The run has splits when an enabled lap has one, whether or not it
        // gets a rolling best (a run of one lap gets none).
        if (runCount > 0) m_runRollingFlags[r] = 1;
        // first < last needs at least two laps in the run's range.
        if (first < last && window > 0) BuildRollingBest(run, first, last, window);

        BuildDifferences(run, first, last);
    }
    return static_cast<int>(overall);
}

// Marks are in ms from the lap start; cells get seconds, and missing values stay -1.0. Lap time
// 90000 with marks 30000 and 62000 gives splits 30.0, 32.0 and 28.0 and cumulatives 30.0, 62.0 and
// 90.0, and returns 3. A mark equal to the one before it gives a 0.0 split.
int CQirGestioneZOZrunlap::FillLapCells(WORD run, int lapIndex) {
    const tagZOZ_LAP& lap = GetRunData().laps[static_cast<std::size_t>(lapIndex)];
    std::array<float, kPositions> splits, cumulatives;
    splits.fill(-1.0f);
    cumulatives.fill(-1.0f);

    // A mark counts when it is set, within the lap and not before the mark
    // before it (a decreasing mark would give a negative sector).
    DWORD previous = 0;
    int n = 0;
    for (int k = 0; k < kMarks; ++k) {
        const DWORD mark = lap.splitMarks[static_cast<std::size_t>(k)];
        if (mark == 0 || mark > lap.lapTime || mark < previous) continue;
        splits[static_cast<std::size_t>(k)] = static_cast<float>(mark - previous) / 1000.0f;
        cumulatives[static_cast<std::size_t>(k)] = static_cast<float>(mark) / 1000.0f;
        previous = mark;
        ++n;
    }
    // The lap end closes the last sector; a lap without any mark has no split,
    // not even its lap time.
    if (n > 0) {
        ++n;
        // The closing sector goes to position n - 1, so its place follows from the count of marks,
        // not from where the marks stood.
        splits[static_cast<std::size_t>(n - 1)] = static_cast<float>(lap.lapTime - previous) / 1000.0f;
        cumulatives[static_cast<std::size_t>(n - 1)] = static_cast<float>(lap.lapTime) / 1000.0f;
    }

    // The lap's cells start at lapIndex * kPositions, and the run's entries at run * kPositions.
    const std::size_t base = static_cast<std::size_t>(lapIndex) * kPositions;
    const std::size_t entries = static_cast<std::size_t>(run) * kPositions;
    for (int k = 0; k < kPositions; ++k) {
        const std::size_t ks = static_cast<std::size_t>(k);
        tagLAP_SPLIT& cell = m_lapSplits[base + ks];
        cell.split = splits[ks];
        cell.cumulative = cumulatives[ks];
        // The entries take what the cells finally hold, so an entry always
        // names a cell with its value.
        Offer(m_bestCumulatives[entries + ks], cell.cumulative, static_cast<WORD>(lapIndex), run, k);
        Offer(m_bestSplits[entries + ks], cell.split, static_cast<WORD>(lapIndex), run, k);
    }
    return n;
}

void CQirGestioneZOZrunlap::BuildRollingBest(WORD run, int firstLap, int lastLap, int window) {
    // Windows start at every cell of the run but its last lap and reach at most
    // eleven cells; missing splits are skipped but use up the reach, so no
    // window crosses a disabled lap. The earliest of equal sums wins.
    const std::size_t begin = static_cast<std::size_t>(firstLap) * kPositions;
    const std::size_t end = static_cast<std::size_t>(lastLap) * kPositions;
    bool found = false;
    std::size_t bestStart = 0;
    float bestSum = 0.0f;
    // With a window of 3, a lap of splits 30, 32 and 28 (the rest of the lap missing), followed by
    // a lap starting with 29, sums to 90 from position 0 and 89 from position 1, since the reach
    // from position 1 takes in the next lap's first cell.
    for (std::size_t i = begin; i < end; ++i) {
        float sum = 0.0f;
        int counted = 0;
        for (std::size_t c = i; c < i + kPositions && counted < window; ++c) {
            const float split = m_lapSplits[c].split;
            if (split > 0.0f) {
                sum += split;
                ++counted;
            }
        }
        if (counted == window && sum > 0.0f && (!found || sum < bestSum)) {
            found = true;
            bestStart = i;
            bestSum = sum;
        }
    }
    if (!found) return;

    // Entries are indexed by the position within the lap, not by the order in
    // the window.
    const std::size_t entries = static_cast<std::size_t>(run) * kPositions;
    int marked = 0;
    for (std::size_t c = bestStart; c < bestStart + kPositions && marked < window; ++c) {
        const float split = m_lapSplits[c].split;
        if (split <= 0.0f) continue;
        // Cell c = 5 * kPositions + 2 lands in entry 2, with lap 5.
        tagBEST_SPLIT& entry = m_rollingBest[entries + c % kPositions];
        entry.lap = static_cast<WORD>(c / kPositions);
        entry.run = run;
        entry.time = split;
        entry.cell = static_cast<LONG>(c);
        m_lapSplits[c].inRollingBest = 1;
        ++marked;
    }
}

// Differences are taken against the run's fastest lap, read from its summary by run index; a
// reference outside the run's laps leaves every difference untouched. Negative means faster: a
// cumulative of 61.5 against 62.0 gives -0.5.
void CQirGestioneZOZrunlap::BuildDifferences(WORD run, int firstLap, int lastLap) {
    const int reference = GetRunSummaries()[run].fastestLapIndex;
    if (reference < firstLap || reference > lastLap) return;
    const std::size_t refBase = static_cast<std::size_t>(reference) * kPositions;
    for (int lap = firstLap; lap <= lastLap; ++lap) {
        if (!GetRunData().laps[static_cast<std::size_t>(lap)].enabled) continue;
        const std::size_t base = static_cast<std::size_t>(lap) * kPositions;
        for (std::size_t k = 0; k < kPositions; ++k) {
            tagLAP_SPLIT& cell = m_lapSplits[base + k];
            const tagLAP_SPLIT& ref = m_lapSplits[refBase + k];
            // Without a value on both sides there is no difference (it stays 0.0).
            if (cell.cumulative >= 0.0f && ref.cumulative >= 0.0f)
                cell.cumulativeDifference = cell.cumulative - ref.cumulative;
            if (cell.split >= 0.0f && ref.split >= 0.0f) cell.splitDifference = cell.split - ref.split;
        }
    }
}

// ---------------------------------------------------------------------------
// Lap changes

BOOL CQirGestioneZOZrunlap::EnableLap(int lapIndex, BOOL enable) {
    // Returns the base result, but rebuilds the tables either way.
    const BOOL result = CQirGestioneTestZOZ::EnableLap(lapIndex, enable);
    BuildSplitTables();
    return result;
}

// The caller's array is cleaned in place and must hold kEditableMarks values. First marks past the
// lap time become 0, then any mark below the one before it, then every mark after the first 0.
// With lap time 90000, the marks 30000, 95000, 62000, 70000 become 30000, 0, 62000, 70000 and then
// 30000, 0, 0, 0.
BOOL CQirGestioneZOZrunlap::SetLapSplitMarks(int lapIndex, DWORD* marks) {
    if (!marks || lapIndex < 0 || static_cast<std::size_t>(lapIndex) >= GetRunData().laps.size()) return FALSE;
    tagZOZ_LAP& lap = EditRunData().laps[static_cast<std::size_t>(lapIndex)];
    for (int k = 0; k < kEditableMarks; ++k)
        if (marks[k] > lap.lapTime) marks[k] = 0;
    for (int k = 1; k < kEditableMarks; ++k)
        if (marks[k] < marks[k - 1]) marks[k] = 0;
    bool cleared = false;
    for (int k = 0; k < kEditableMarks; ++k) {
        if (cleared) marks[k] = 0;
        if (marks[k] == 0) cleared = true;
    }
    for (int k = 0; k < kEditableMarks; ++k)
        lap.splitMarks[static_cast<std::size_t>(k)] = marks[k];
    // The new marks must reach the file when the run is unloaded.
    SetChanged(1);
    BuildSplitTables();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Getters

const tagLAP_SPLIT* CQirGestioneZOZrunlap::Cell(WORD lap, int position) const {
    // A position outside 0 to kPositions - 1, or a lap past the table, gives nullptr, which
    // GetLapSplitValue turns into -1.0.
    if (position < 0 || position >= kPositions) return nullptr;
    const std::size_t index = static_cast<std::size_t>(lap) * kPositions + static_cast<std::size_t>(position);
    return index < m_lapSplits.size() ? &m_lapSplits[index] : nullptr;
}

const tagBEST_SPLIT* CQirGestioneZOZrunlap::Entry(const std::vector<tagBEST_SPLIT>& table, WORD run,
                                                  int position) const {
    if (position < 0 || position >= kPositions) return nullptr;
    const std::size_t index = static_cast<std::size_t>(run) * kPositions + static_cast<std::size_t>(position);
    return index < table.size() ? &table[index] : nullptr;
}

float CQirGestioneZOZrunlap::GetLapSplitValue(WORD lap, int position, BOOL cumulative,
                                              BOOL difference) const {
    const tagLAP_SPLIT* cell = Cell(lap, position);
    if (!cell) return -1.0f;
    if (cumulative) return difference ? cell->cumulativeDifference : cell->cumulative;
    return difference ? cell->splitDifference : cell->split;
}

std::string& CQirGestioneZOZrunlap::FormatSplitCell(std::string& out, WORD lap, int position, BOOL cumulative,
                                                    BOOL difference) const {
    const float value = GetLapSplitValue(lap, position, cumulative, difference);
    // Missing values are -1.0 and missing differences 0.0, so both show as "-o-"; a real
    // difference of exactly 0.000, as on the reference lap itself, does too.
    const bool shown = difference ? value != 0.0f : value >= 0.0f;
    out = shown ? platform::FormatTypedNumber("%.3f", static_cast<double>(value)) : std::string("-o-");
    return out;
}

std::string CQirGestioneZOZrunlap::FormatSplitCell(WORD lap, int position, BOOL cumulative,
                                                   BOOL difference) const {
    std::string out;
    return FormatSplitCell(out, lap, position, cumulative, difference);
}

float CQirGestioneZOZrunlap::GetBestSplit(WORD run, int position) const {
    const tagBEST_SPLIT* e = Entry(m_bestSplits, run, position);
    return e ? e->time : -1.0f;
}

WORD CQirGestioneZOZrunlap::GetBestSplitLap(WORD run, int position) const {
    const tagBEST_SPLIT* e = Entry(m_bestSplits, run, position);
    // 0xFFFF stands for no lap.
    return e ? e->lap : WORD{0xFFFF};
}

float CQirGestioneZOZrunlap::GetBestCumulative(WORD run, int position) const {
    const tagBEST_SPLIT* e = Entry(m_bestCumulatives, run, position);
    return e ? e->time : -1.0f;
}

float CQirGestioneZOZrunlap::GetRollingBestSplit(WORD run, int position) const {
    const tagBEST_SPLIT* e = Entry(m_rollingBest, run, position);
    return e ? e->time : -1.0f;
}

WORD CQirGestioneZOZrunlap::GetRollingBestSplitLap(WORD run, int position) const {
    const tagBEST_SPLIT* e = Entry(m_rollingBest, run, position);
    return e ? e->lap : WORD{0xFFFF};
}

// Adds the positive best split of each position: 29.8, 31.5 and 27.9 give 89.2, and a run without
// any gives 0.
float CQirGestioneZOZrunlap::GetIdealLapTime(WORD run) const {
    float sum = 0.0f;
    for (int k = 0; k < kPositions; ++k) {
        const float t = GetBestSplit(run, k);
        if (t > 0.0f) sum += t;
    }
    return sum;
}

float CQirGestioneZOZrunlap::GetRollingBestLapTime(WORD run) const {
    float sum = 0.0f;
    for (int k = 0; k < kPositions; ++k) {
        const float t = GetRollingBestSplit(run, k);
        if (t > 0.0f) sum += t;
    }
    return sum;
}

// Takes the last positive best cumulative in position order, not the largest.
float CQirGestioneZOZrunlap::GetBestCumulativeLapTime(WORD run) const {
    float last = 0.0f;
    for (int k = 0; k < kPositions; ++k) {
        const float t = GetBestCumulative(run, k);
        if (t > 0.0f) last = t;
    }
    return last;
}

WORD CQirGestioneZOZrunlap::GetRollingBestFirstLap(WORD run) const {
    // Stays 0xFFFF when no rolling-best entry holds a lap.
    WORD lowest = 0xFFFF;
    for (int k = 0; k < kPositions; ++k) {
        const tagBEST_SPLIT* e = Entry(m_rollingBest, run, k);
        if (e && e->HoldsLap()) lowest = std::min(lowest, e->lap);
    }
    return lowest;
}

WORD CQirGestioneZOZrunlap::GetRollingBestLastLap(WORD run) const {
    WORD highest = 0xFFFF;
    for (int k = 0; k < kPositions; ++k) {
        const tagBEST_SPLIT* e = Entry(m_rollingBest, run, k);
        // The 0xFFFF test lets the first lap found replace the start value, since no lap is
        // greater than it.
        if (e && e->HoldsLap() && (highest == 0xFFFF || e->lap > highest)) highest = e->lap;
    }
    return highest;
}

WORD CQirGestioneZOZrunlap::GetRollingBestFirstLapNumber(WORD run) const {
    const WORD lap = GetRollingBestFirstLap(run);
    // A lap index past the run's laps, such as 0xFFFF, gives 0xFFFF instead of a lap number.
    return lap < GetRunData().laps.size() ? static_cast<WORD>(GetRunData().laps[lap].number) : WORD{0xFFFF};
}

WORD CQirGestioneZOZrunlap::GetRollingBestLastLapNumber(WORD run) const {
    const WORD lap = GetRollingBestLastLap(run);
    return lap < GetRunData().laps.size() ? static_cast<WORD>(GetRunData().laps[lap].number) : WORD{0xFFFF};
}

// Runs from the first lap's start to the last lap's end, in ms: a first start of 10000 and a last
// lap starting at 250000 and lasting 80000 give 320000. Without a lap range the result is 0.
DWORD CQirGestioneZOZrunlap::GetRunDuration(WORD run) const {
    int first = 0, last = 0;
    if (!GetRunLapRange(static_cast<SHORT>(run), TRUE, &first, &last)) return 0;
    const tagZOZ_LAP& a = GetRunData().laps[static_cast<std::size_t>(first)];
    const tagZOZ_LAP& b = GetRunData().laps[static_cast<std::size_t>(last)];
    return b.start + b.duration - a.start;
}

DWORD CQirGestioneZOZrunlap::GetRunSplitCount(WORD run) const {
    if (m_runSplitCounts.empty()) return 0;
    // The run index wraps around the table size, so with 3 runs, run 4 reads entry 1.
    return m_runSplitCounts[run % m_runSplitCounts.size()];
}

LONG CQirGestioneZOZrunlap::GetRunRollingFlag(WORD run) const {
    if (m_runRollingFlags.empty()) return 0;
    return m_runRollingFlags[run % m_runRollingFlags.size()];
}

DWORD CQirGestioneZOZrunlap::GetLargestRunSplitCount() const {
    DWORD largest = 0;
    for (DWORD count : m_runSplitCounts)
        largest = std::max(largest, count);
    return largest;
}

LONG CQirGestioneZOZrunlap::GetAnyRunRollingFlag() const {
    // Nonzero when any run's flag is set.
    LONG any = 0;
    for (LONG flag : m_runRollingFlags)
        any |= flag;
    return any;
}

} // namespace trelvo
