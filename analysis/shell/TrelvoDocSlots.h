#pragma once
// The analysis program's document without its window: the four run slots,
// the current run, the two compared runs, loading and unloading run files,
// writing a changed run back to its file and to the tests database, the
// weather and general-information edits, and the run tabs and compare combo
// texts of the run views ("%d-%d - %s": slot from 1, run id, test name).
//
// The document of the window layer owns one and implements the view and
// dialog interfaces it is given; the views read the slots directly.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/foundations/RunInfoDocument.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/shell/RunFileRows.h"
#include "analysis/shell/TrelvoDocInterfaces.h"
#include "platform/WinTypes.h"

namespace trelvo {

class CTrelvoAppCore;

class CTrelvoDocSlots : public IRunInfoDocument {
public:
    static constexpr int kSlots = 4;

    // views and dialogs may be null (nothing is shown; dialogs count as cancelled).
    CTrelvoDocSlots(CTrelvoAppCore& app, ITrelvoDocViews* views, IRunInfoDialogs* dialogs = nullptr);
    // Unloads every loaded slot, saving changed runs first.
    ~CTrelvoDocSlots() override;
    CTrelvoDocSlots(const CTrelvoDocSlots&) = delete;
    CTrelvoDocSlots& operator=(const CTrelvoDocSlots&) = delete;

    // Loads a run file into the first free slot and shows all its runs (run
    // id -1) or the run with that id; its TAB_RUN rows and its test's row
    // that differ from the file are brought in line with it
    // (SyncRowsWithFile). A file that is loaded already keeps its
    // slot: its hidden runs are shown again, and it is refused ("already
    // opened") when they all are shown. A fifth file is refused.
    BOOL LoadRun(const std::string& path, int runId);
    // Loads the run files a user named or another program handed over (all
    // their runs); a file the document holds already is skipped. A file that
    // cannot be loaded is told once: in its own box, which names it, or, when
    // no box named it (missing, or refused for want of a free slot), in one
    // box that lists those files. A full document is told in one box however
    // many files find no slot. Gives the files the list named.
    std::vector<std::string> LoadNamedFiles(const std::vector<std::string>& paths);
    // Loads every existing file named by the hand-off list "FileToOpen.kjs"
    // (all its runs), then deletes the list. A file named twice, or already
    // loaded, keeps its one slot. The number of files loaded.
    int LoadOpenList();
    // Hides the run with that id, or unloads the whole file (negative id, or
    // no run left shown). A changed run is saved first; when that fails, the
    // file stays loaded.
    void UnloadRun(UINT slot, int runId);
    // Rewrites the slot's run file (upgraded to version 600) and its TAB_RUN
    // rows together. FALSE, with the user told, when either could not be
    // written (then neither changed).
    BOOL SaveRunChanges(UINT slot, int unused = 0);
    // What a write of a run adds to its rows, inside the same transaction
    // (the texts other tables keep of the run file); a result other than
    // kNone refuses the whole write.
    using RowsWrite = std::function<ERunRowsFailure(std::string*)>;
    // SaveRunChanges without its message, for edits the caller made to the
    // slot's run: the file, its TAB_RUN rows and what moreRows (may be
    // empty) writes, all together or none, under the wait cursor. On success
    // the run counts as unchanged; on a refusal the caller puts its edit back
    // (unless fileWritten) and tells the user (SaveFailedText).
    tagRUN_ROWS_WRITE WriteRunAndRows(int slot, const RowsWrite& moreRows);
    // "The changes to run file ... could not be saved." and why
    // (ahead as for RunRowsFailureText).
    std::string SaveFailedText(int slot, const tagRUN_ROWS_WRITE& written,
                               ERowsAhead ahead = ERowsAhead::kRunRows);
    // Before the program (or the document) closes: every changed run is
    // saved. When one cannot be written, the user is asked, naming the file
    // and the reason, whether to close without its changes (true, the run
    // counts as unchanged from then on) or to keep it loaded (false: the
    // close is cancelled). True when nothing stands in the way.
    bool SaveChangedRunsBeforeClose();
    // The first slot holding folder + name (both compared without regard to
    // case). With run id -1: TRUE and the slot. Else TRUE when that file has a
    // shown run with that id (the slot is not given).
    BOOL FindLoadedRun(const std::string& folder, const std::string& name, int* slot, int runId);

    void SetCurrentLap(int slot, int runIndex, int runId, int tabPosition);
    void SetCompareLaps(int slotA, int runIndexA, int slotB, int runIndexB);

    // The weather and general-information dialogs of a run. What the user
    // changed is written to the run file and the run's TAB_RUN rows at once,
    // together; when either cannot be written (the file, a tests database
    // held by another program or refusing the change, the run's row missing)
    // the run, the file and the rows stay as they were, the user is told why
    // and the dialog comes back with what was typed, for OK again once the
    // cause is gone. 1 changed, 2 cancelled (also after a refusal), or a run
    // that is not loaded.
    int EditWeatherConditions(int slot, int runIndex, int focus);
    int EditGeneralInfo(int slot, int runIndex, int focus);

    // Tab i of a run tab control: 1 with slot and run id; -2 (negative i),
    // -1 (a leading tab) with slot -1; -3 for a text that names no slot 1..4.
    int GetLapTab(const ILapTabControl& tabs, int index, int* slot, int* runId, int leadingTabs) const;
    int GetSelectedLapTab(const ILapTabControl& tabs, int* slot, int* runId, int leadingTabs) const;
    // The close mark of tab i was clicked: unloads the run that tab names
    // (whichever tab is current). 1 when it named a loaded run, else 0.
    int UnloadRunOfTab(const ILapTabControl& tabs, int index, int leadingTabs);
    // Brings a run tab control in line with the shown runs; 0.
    int SyncLapTabs(ILapTabControl& tabs, int leadingTabs, LPARAM hint);
    // Selects the tab that names the current run (the first tab while the
    // compare tab is current or when no tab names it), so that the selected
    // tab and what the views show name the same run, and keeps its position
    // as the current tab. Gives the tab selected.
    int SelectCurrentLapTab(ILapTabControl& tabs, int leadingTabs);
    // Item i of a compare combo box: 1 with slot, run id and run index; -2
    // (negative i) or -3 (a text that names no loaded run).
    int ParseLapComboItem(const ILapComboBox& combo, int index, int* slot, int* runId, int* runIndex) const;
    // "%d-%d - %s" of a run.
    std::string FormatLapTabText(int slot, int runId) const;

    int GetLoadedCount() const;
    int GetTotalLapCount() const;
    int FindFreeSlot() const;

    // --- IRunInfoDocument ----------------------------------------------------
    bool HasRun(int slot) override;
    std::string GetRunFileName(int slot) override;
    std::string GetRunFolder(int slot) override;
    platform::CodePage GetRunCodePage(int slot) override;
    int GetRunRecordCount(int slot) override;
    const tagZOZ_RUN* GetRunRecord(int slot, int runIndex) override;
    bool SetRunRecord(int slot, int runIndex, const tagZOZ_RUN& record) override;
    // Marks the slot's run changed, so it is written back when unloaded.
    void SetRunChanged(int slot);

    CQirGestioneZOZrunlap& Slot(int slot) { return *m_runSlots[static_cast<std::size_t>(slot)]; }
    const CQirGestioneZOZrunlap& Slot(int slot) const { return *m_runSlots[static_cast<std::size_t>(slot)]; }

    LONG m_nCompareSlotA = -1;
    LONG m_nCompareSlotB = -1;
    LONG m_nCompareRunA = -1;
    LONG m_nCompareRunB = -1;
    LONG m_nLoadedCount = 0;
    LONG m_nCurrentTab = -1;
    LONG m_nCurrentRunIndex = -1;
    LONG m_nCurrentRunId = -1;
    LONG m_nCurrentSlot = -1;
    LONG m_nPrintPreviewCount = 0;

private:
    static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }
    bool IsLoaded(int slot) const;
    // The slot holding the same file as path (the same file on disk, however
    // it is spelt), or -1.
    int FindSlotOfFile(const std::string& path) const;
    // Parses "%d-%d - %s": true with a slot 0..3 and a run id.
    static bool ParseTabText(const std::string& text, int* slot, int* runId);
    bool IsShown(int slot, int runIndex) const;
    void SetShown(int slot, int runIndex, bool shown);
    // A run file that could not be loaded: its error text and its path.
    void ShowLoadError(LONG error, const std::string& path);
    std::string ErrorText(LONG error);
    // SaveRunChanges without its message: the file and its TAB_RUN rows
    // together (RunFileRows.h), under the wait cursor. editedRunIndex >= 0:
    // the run the user edited, whose row must be there when its test has rows.
    tagRUN_ROWS_WRITE WriteRunChanges(int slot, int editedRunIndex, const RowsWrite& moreRows = {});
    // After an edit of run record runIndex (before: the record as it was,
    // changedBefore: the slot's changed mark then): writes the file and the
    // rows when the record changed. A failed write puts the record and the
    // mark back and tells the user; false then.
    bool CommitRunInformation(int slot, int runIndex, const tagZOZ_RUN& before, LONG changedBefore);
    // What the user left in the weather or general-information dialog (shown:
    // the texts as the dialog showed them first) into the run, its file and
    // its rows; false, with the user told and nothing changed, when refused.
    bool CommitWeather(int slot, int runIndex, const tagWEATHER_TEXTS& shown, const tagWEATHER_TEXTS& texts);
    bool CommitGeneralInfo(int slot, int runIndex, const tagGENERAL_INFO_TEXTS& shown,
                           const tagGENERAL_INFO_TEXTS& texts);
    void RecomputeMathChannels(int slot);
    void Message(const std::string& key, const std::string& fallback, UINT type);
    // Forgets compare pairs that point at a slot (run index -1: any run of it).
    void DropComparePairs(int slot, int runIndex);
    void Hint(LPARAM hint);
    void EnsureRunViews();
    std::string LookupText(const std::string& fallback, const std::string& key);

    CTrelvoAppCore& m_app;
    ITrelvoDocViews* m_pViews;
    IRunInfoDialogs* m_pDialogs;
    std::array<std::unique_ptr<CQirGestioneZOZrunlap>, kSlots> m_runSlots;
};

} // namespace trelvo
