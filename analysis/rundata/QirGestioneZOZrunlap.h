#pragma once
// The run-data object of a run slot: an opened run file with its lap split
// engine. For every lap it keeps eleven split and cumulative times (seconds,
// -1.0 when missing) with their differences to the run's reference lap (its
// fastest lap); per run the best split, the best cumulative time and the
// rolling-best lap at each of the eleven positions. Every change of the laps
// rebuilds all tables from scratch.
#include <string>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"

namespace trelvo {

// One cell of the lap split table: cell (lap L, position k) is at L * 11 + k.
struct tagLAP_SPLIT {
    float split = -1.0f;               // seconds, -1.0 none
    float splitDifference = 0.0f;      // split minus the reference lap's split
    float cumulative = -1.0f;          // seconds from the lap start, -1.0 none
    float cumulativeDifference = 0.0f; // cumulative minus the reference lap's cumulative
    LONG inRollingBest = 0;            // 1: part of the run's rolling-best lap
    LONG bestSplit = 0;                // 1: the run's best split at this position
    LONG bestCumulative = 0;           // 1: the run's best cumulative time at this position
};

// One entry of a per-run table: entry (run R, position k) is at R * 11 + k.
struct tagBEST_SPLIT {
    WORD lap = 0xFFFF;  // lap index of the cell that holds the value
    WORD run = 0xFFFF;  // run index
    float time = -1.0f; // seconds
    LONG cell = -1;     // index of that cell in the lap split table

    bool HoldsLap() const { return lap != 0xFFFF && run != 0xFFFF; }
};

class CQirGestioneZOZrunlap : public CQirGestioneTestZOZ {
public:
    static constexpr int kPositions = 11; // ten split marks and the lap end
    static constexpr int kEditableMarks = 5;

    CQirGestioneZOZrunlap() = default;
    ~CQirGestioneZOZrunlap() override;

    // Opens the run file (same arguments as OpenRunFile); when process is set,
    // stores each run's total time in its summary; then rebuilds the split
    // tables. Gives the open result.
    BOOL LoadRun(const std::string& path, BOOL process, BOOL preRead, BOOL rawMode, LONG* error,
                 const BYTE* settings);
    // Recomputes every table from the enabled laps. The largest count of valid
    // splits over all runs (0 to 11); -2 no run loaded, -3 no runs, -1 out of
    // memory (the tables are then freed).
    int BuildSplitTables();
    // Enables or disables a lap (refusals as the base operation gives them) and
    // rebuilds the tables in every case. Gives the base result.
    BOOL EnableLap(int lapIndex, BOOL enable) override;
    // Cleans the first five split marks of a lap (above the lap time or below
    // the previous mark: 0; everything after a 0: 0), writes them back to marks
    // and into the lap, marks the run changed and rebuilds. 1; 0 for a lap
    // index outside the laps or no marks.
    BOOL SetLapSplitMarks(int lapIndex, DWORD* marks);

    // A cell as text shown to the user: plain values "%.3f" with the
    // language's decimal separator, or "-o-" when missing; differences "-o-"
    // when exactly 0.0 (also when there is none), else "%.3f".
    std::string& FormatSplitCell(std::string& out, WORD lap, int position, BOOL cumulative,
                                 BOOL difference) const;
    std::string FormatSplitCell(WORD lap, int position, BOOL cumulative, BOOL difference) const;

    // Cumulative difference, cumulative, split difference or split of a cell.
    // -1.0 for a cell outside the tables.
    float GetLapSplitValue(WORD lap, int position, BOOL cumulative, BOOL difference) const;
    float GetBestSplit(WORD run, int position) const;
    WORD GetBestSplitLap(WORD run, int position) const;
    float GetBestCumulative(WORD run, int position) const;
    float GetRollingBestSplit(WORD run, int position) const;
    WORD GetRollingBestSplitLap(WORD run, int position) const;
    // The theoretical best lap: sum of the run's positive best splits.
    float GetIdealLapTime(WORD run) const;
    // Sum of the run's positive rolling-best splits.
    float GetRollingBestLapTime(WORD run) const;
    // The last positive best cumulative time in position order; 0.0 when none.
    float GetBestCumulativeLapTime(WORD run) const;
    // Lowest / highest lap index of the rolling-best entries; 0xFFFF when none.
    WORD GetRollingBestFirstLap(WORD run) const;
    WORD GetRollingBestLastLap(WORD run) const;
    // Lap numbers of those laps; 0xFFFF when none.
    WORD GetRollingBestFirstLapNumber(WORD run) const;
    WORD GetRollingBestLastLapNumber(WORD run) const;
    // Last lap's start + duration - first lap's start (ms); 0 for a run without laps.
    DWORD GetRunDuration(WORD run) const;
    // The run's largest count of valid splits and its rolling-best flag (1 when
    // an enabled lap of the run has a split; the rolling-best lap itself may
    // still be missing, as in a run of one lap), for the element (run mod
    // number of runs); 0 without tables.
    DWORD GetRunSplitCount(WORD run) const;
    LONG GetRunRollingFlag(WORD run) const;
    // The largest of every run's split count, and 1 when any run's flag is
    // set; 0 without tables.
    DWORD GetLargestRunSplitCount() const;
    LONG GetAnyRunRollingFlag() const;

    void FreeSplitTables();

    // --- Tables (read by the views) ------------------------------------------
    std::vector<tagLAP_SPLIT> m_lapSplits;        // laps * 11
    std::vector<tagBEST_SPLIT> m_bestSplits;      // runs * 11
    std::vector<tagBEST_SPLIT> m_bestCumulatives; // runs * 11
    std::vector<tagBEST_SPLIT> m_rollingBest;     // runs * 11
    std::vector<DWORD> m_runSplitCounts;          // per run: largest count of valid splits
    std::vector<LONG> m_runRollingFlags;          // per run: 1 when an enabled lap has a split

private:
    // Fills the cells of one enabled lap and offers them to the run's best
    // entries; gives the lap's count of valid splits.
    int FillLapCells(WORD run, int lap);
    void BuildRollingBest(WORD run, int firstLap, int lastLap, int window);
    void BuildDifferences(WORD run, int firstLap, int lastLap);
    const tagBEST_SPLIT* Entry(const std::vector<tagBEST_SPLIT>& table, WORD run, int position) const;
    const tagLAP_SPLIT* Cell(WORD lap, int position) const;
};

} // namespace trelvo
