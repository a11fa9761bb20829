/*
 * Manages the document's run slots. Each slot holds one loaded run file, and the runs in it are
 * shown or hidden one by one; the document tracks a current run and a pair of compared runs by
 * slot and run index. LoadRun and UnloadRun fill and empty slots, and a changed run is written
 * back through WriteRunChanges, which writes the file and its rows in the tests database together
 * and clears the changed flag once the file holds the run. The tab and combo helpers turn each
 * shown run into the text "slot-runId - name", with a one-based slot, and parse it back, so the
 * window controls are matched to slots by that text alone. The weather and general-information
 * edits run their dialog until the user cancels or a commit succeeds, and put the run in memory
 * back when the write did not reach the file.
 */
#include "analysis/shell/TrelvoDocSlots.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "analysis/foundations/QirGestioneRunInfo.h"
#include "analysis/rundata/SaveBackup.h"
#include "analysis/shell/LanguageRunInfoTexts.h"
#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Temporaries.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Section of the language tables that holds this file's message texts; ErrorText and the hand-off
// list look up their own tables instead.
constexpr const char* kSection = "APPLICATION_WISE";

// A line with the system's reason for a failed write, when it gave one.
std::string WriteFailureReason(const tagRUN_ROWS_WRITE& written) {
    // The leading newline lets callers append the result straight after the file path; an osError
    // of 0 adds nothing, so the box then ends at the path.
    return written.osError != 0 ? "\n" + std::string(std::strerror(written.osError)) : std::string();
}

// Two run records that would be written alike.
bool SameRunRecord(const tagZOZ_RUN& a, const tagZOZ_RUN& b) {
    // Both records are serialized into fixed-size buffers and compared byte by byte, so only what
    // Write puts in the file counts. Anything the record holds but does not write cannot make two
    // runs differ.
    std::array<BYTE, tagZOZ_RUN::kSize> x{}, y{};
    a.Write(x.data());
    b.Write(y.data());
    return x == y;
}

} // namespace

// Every slot object exists from construction onward, so Slot(i) is always valid for a valid index;
// "loaded" means GetLoaded() is nonzero, not that the object exists.
CTrelvoDocSlots::CTrelvoDocSlots(CTrelvoAppCore& app, ITrelvoDocViews* views, IRunInfoDialogs* dialogs)
    : m_app(app), m_pViews(views), m_pDialogs(dialogs) {
    // A slot meets the configuration database (and builds its sensor cache)
    // when it first loads a run, not while the program starts.
    for (auto& slot : m_runSlots)
        slot = std::make_unique<CQirGestioneZOZrunlap>();
}

// UnloadRun with runId -1 frees the whole slot, but it saves a changed run first and leaves the
// slot loaded when that save fails. Those slots are then freed directly here, so no run data
// outlives the document.
CTrelvoDocSlots::~CTrelvoDocSlots() {
    // The run files and their rows are written while the databases are open.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!IsLoaded(slot)) continue;
        UnloadRun(static_cast<UINT>(slot), -1);
        if (IsLoaded(slot)) { // its save failed: the user was told; the document goes all the same
            Slot(slot).FreeRunData();
            Slot(slot).FreeDistanceBuffer();
        }
    }
}

// Looks the key up in kSection and gets fallback back when the language tables have no text for
// it.
std::string CTrelvoDocSlots::LookupText(const std::string& fallback, const std::string& key) {
    return m_app.m_languages.LookupText(fallback, kSection, key);
}

void CTrelvoDocSlots::Message(const std::string& key, const std::string& fallback, UINT type) {
    AfxMessageBox(LookupText(fallback, key), type);
}

// The error code is mapped to a key, an English text and a table, and the text in the current
// language is returned, falling back to that English text.
std::string CTrelvoDocSlots::ErrorText(LONG error) {
    std::string key, text, table;
    CQirGestioneTestZOZ::GetErrorText(error, key, text, table);
    return m_app.m_languages.LookupText(text, table, key);
}

void CTrelvoDocSlots::ShowLoadError(LONG error, const std::string& path) {
    AfxMessageBox(ErrorText(error) + "\n" + path, MB_OK | MB_ICONERROR);
}

void CTrelvoDocSlots::Hint(LPARAM hint) {
    if (m_pViews) m_pViews->UpdateAllViews(hint);
}

// Each call reports whether the view had to be created, and that result is ignored: existing views
// are left as they are.
void CTrelvoDocSlots::EnsureRunViews() {
    if (!m_pViews) return;
    m_pViews->EnsureRunView(kViewKindSplitAnalysis);
    m_pViews->EnsureRunView(kViewKindRunLaps);
    m_pViews->EnsureRunView(kViewKindRunLoaded);
}

// Guards the slot index first, so any int, including -1 from a failed lookup, can be passed
// safely.
bool CTrelvoDocSlots::IsLoaded(int slot) const {
    return ValidSlot(slot) && Slot(slot).GetLoaded() != 0;
}

// A run index outside the slot's summaries counts as hidden rather than failing; the slot itself
// must be valid, since it is not checked here.
bool CTrelvoDocSlots::IsShown(int slot, int runIndex) const {
    const auto& summaries = Slot(slot).GetRunSummaries();
    return runIndex >= 0 && static_cast<std::size_t>(runIndex) < summaries.size() &&
           summaries[static_cast<std::size_t>(runIndex)].shown != 0;
}

// Out-of-range run indexes are ignored silently.
void CTrelvoDocSlots::SetShown(int slot, int runIndex, bool shown) {
    auto& summaries = Slot(slot).GetRunSummaries();
    if (runIndex >= 0 && static_cast<std::size_t>(runIndex) < summaries.size())
        summaries[static_cast<std::size_t>(runIndex)].shown = shown ? 1 : 0;
}

// Compares by file identity through IsSameFile rather than by path text, so two spellings of one
// file find the same slot.
int CTrelvoDocSlots::FindSlotOfFile(const std::string& path) const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (IsLoaded(slot) && platform::IsSameFile(path, Slot(slot).GetOpenedPath())) return slot;
    return -1;
}

// Returns kSlots, not -1, when every slot is loaded; callers test against kSlots.
int CTrelvoDocSlots::FindFreeSlot() const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (!IsLoaded(slot)) return slot;
    return kSlots;
}

int CTrelvoDocSlots::GetLoadedCount() const {
    int count = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        if (IsLoaded(slot)) ++count;
    return count;
}

// Counts run records across loaded slots, whether they are shown or not.
int CTrelvoDocSlots::GetTotalLapCount() const {
    int count = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        if (IsLoaded(slot)) count += static_cast<int>(Slot(slot).GetRunData().runs.size());
    return count;
}

BOOL CTrelvoDocSlots::LoadRun(const std::string& path, int runId) {
    if (m_pViews) m_pViews->BeginWaitCursor();
    // Ends the wait cursor on every return path, including the early refusals below.
    struct Cursor {
        ITrelvoDocViews* views;
        ~Cursor() {
            if (views) views->EndWaitCursor();
        }
    } cursor{m_pViews};

    // A file already loaded keeps its one slot, whatever list or view asks.
    const int loadedSlot = FindSlotOfFile(path);
    // The file is already in a slot. With runId -1 every hidden run is shown again and the first
    // of them becomes current; otherwise only that run, if it is found and hidden. Example: runs 0
    // and 2 hidden and run 1 shown gives shown runs 0 and 2 and current = 0.
    if (loadedSlot >= 0) {
        CQirGestioneZOZrunlap& run = Slot(loadedSlot);
        bool showedAny = false;
        int current = -1;
        if (runId == -1) {
            for (std::size_t j = 0; j < run.GetRunData().runs.size(); ++j)
                if (!IsShown(loadedSlot, static_cast<int>(j))) {
                    SetShown(loadedSlot, static_cast<int>(j), true);
                    if (!showedAny) current = static_cast<int>(j);
                    showedAny = true;
                }
        } else {
            int j = -1;
            if (run.FindRunIndex(static_cast<SHORT>(runId), &j) == 1 && !IsShown(loadedSlot, j)) {
                SetShown(loadedSlot, j, true);
                current = j;
                showedAny = true;
            }
        }
        // Nothing new was shown, because every run was already visible or the id is absent or
        // visible: the user is told and the current run stays as it was.
        if (!showedAny) {
            AfxMessageBox(platform::FillPlaceholders(
                              LookupText("File %s was already opened.", "MSG_FILE_OPENED"), {path}),
                          MB_OK);
            return FALSE;
        }
        m_nCurrentSlot = loadedSlot;
        m_nCurrentRunIndex = current;
        // current is set whenever showedAny is true, so the index is valid here.
        m_nCurrentRunId = run.GetRunData().runs[static_cast<std::size_t>(current)].runId;
        Hint(kHintRunsLoaded);
        return TRUE;
    }

    const int free = FindFreeSlot();
    if (free == kSlots) {
        Message("MSG_MAX_RUN",
                "You reached the maximum number of loadable runs. Unload a run to load another one",
                MB_ICONWARNING);
        return FALSE;
    }

    CQirGestioneZOZrunlap& run = Slot(free);
    // The config database is attached only when it is open; otherwise the run loads without it.
    if (m_app.m_configDatabase.IsOpen()) run.AttachConfigDatabase(&m_app.m_configDatabase);
    LONG error = 0;
    BOOL loaded = FALSE;
    // Both standard and file exceptions are turned into a failed load, so a bad file never escapes
    // this method.
    try {
        loaded = run.LoadRun(path, TRUE, FALSE, FALSE, &error, m_app.GetUnitSettings());
    } catch (const std::exception&) {
        loaded = FALSE;
    } catch (const CFileException&) {
        loaded = FALSE;
    }
    // A true return with nothing loaded still counts as failure. With no error code, the generic
    // one is shown, and a partly loaded run is freed so the slot is empty again.
    if (!loaded || run.GetLoaded() == 0) {
        if (error == 0) error = CQirGestioneTestZOZ::kGenericError;
        ShowLoadError(error, path);
        if (run.GetLoaded()) {
            run.FreeRunData();
            run.FreeDistanceBuffer();
        }
        return FALSE;
    }

    // The folder of the run just opened is stored as the default track folder.
    WriteDefaultTrackFolder(run.GetFolderPath());
    // The hidden temporaries and second names a killed write left beside it
    // go, and the backup copy a killed save of this file left, now that the
    // file read whole.
    platform::RemoveStaleTemporariesIn(run.GetFolderPath());
    RemoveKilledSaveBackup(run.GetOpenedPath());
    // Only counts a load that succeeded; UnloadRun recounts from the slots.
    ++m_nLoadedCount;
    // Math channels are removed right after loading; RecomputeMathChannels computes them again
    // from the run's data after a general-information edit.
    run.RemoveMathChannels();
    // Opening is not an edit: only the user's changes make a run be written back.
    run.SetChanged(0);
    // A write the program did not finish (killed between the file and the
    // rows) is completed here: the file decides. A database another program
    // holds is left as it is; the next load tries again.
    SyncRowsWithFile(m_app.m_testDatabase, run);

    // current stays 0 when runId is -1 or absent, so the file's first run becomes current.
    int current = 0;
    int j = -1;
    if (runId != -1 && run.FindRunIndex(static_cast<SHORT>(runId), &j) == 1) {
        SetShown(free, j, true);
        current = j;
    } else {
        // All runs (also for an id the file does not hold).
        for (std::size_t r = 0; r < run.GetRunData().runs.size(); ++r)
            SetShown(free, static_cast<int>(r), true);
    }
    m_nCurrentSlot = free;
    m_nCurrentRunIndex = current;
    // A file with no run records leaves no current run id, though the slot still counts as
    // current.
    m_nCurrentRunId =
        run.GetRunData().runs.empty() ? -1 : run.GetRunData().runs[static_cast<std::size_t>(current)].runId;
    // The run views are created if needed before the hint, so they exist to receive it.
    EnsureRunViews();
    Hint(kHintRunsLoaded);
    return TRUE;
}

// Returns the paths not opened that the user has not already been told about one by one; the same
// paths are listed in a single closing box. Files already loaded are skipped silently, with no
// "already opened" box.
std::vector<std::string> CTrelvoDocSlots::LoadNamedFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> untold;
    bool toldFull = false;
    for (const std::string& path : paths) {
        const platform::PathParts parts = platform::SplitPath(path);
        int slot = -1;
        // Any loaded copy counts, whatever its shown runs.
        if (FindLoadedRun(parts.dir, parts.fname + parts.ext, &slot, -1)) continue; // named twice
        if (!platform::PathIsFile(path)) {
            untold.push_back(path);
            continue;
        }
        // The box of a full document does not name the file; every other refusal does.
        const bool refusedUnnamed = FindFreeSlot() == kSlots && FindSlotOfFile(path) < 0;
        if (refusedUnnamed && toldFull) {
            untold.push_back(path); // the full document is told once, these files in the list
            continue;
        }
        // Other failures were reported by LoadRun with the path, so only the full-document refusal
        // puts the file in the list; later files refused for the same reason skip LoadRun, so its
        // box appears once.
        if (!LoadRun(path, -1) && refusedUnnamed) {
            untold.push_back(path);
            toldFull = true;
        }
    }
    if (!untold.empty()) {
        std::string text = m_app.m_languages.LookupText(
            "These run files could not be opened:", "VIEW_TEST_RUN", "MSG_HANDOFF_FAILED");
        for (const std::string& path : untold)
            text += "\n" + path;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
    return untold;
}

// The open list is deleted after every entry has been tried, whether it loaded or not; entries
// that are empty, unreadable or no longer files are skipped without a message. Returns the number
// of runs loaded.
int CTrelvoDocSlots::LoadOpenList() {
    CQirFileListKjs& lists = m_app.m_kjsFiles;
    int loaded = 0;
    for (int i : lists.GetOpenListEntryNumbers()) {
        std::string path;
        if (!lists.GetOpenListEntry(i, path) || path.empty()) continue;
        path = platform::NormalizeSeparators(path);
        if (!platform::PathIsFile(path)) continue;
        if (LoadRun(path, -1)) ++loaded;
    }
    lists.DeleteOpenList();
    return loaded;
}

void CTrelvoDocSlots::DropComparePairs(int slot, int runIndex) {
    // A negative runIndex drops any compare side in the slot, whatever its run.
    if (m_nCompareSlotA == slot && (runIndex < 0 || m_nCompareRunA == runIndex)) {
        m_nCompareSlotA = -1;
        m_nCompareRunA = -1;
    }
    if (m_nCompareSlotB == slot && (runIndex < 0 || m_nCompareRunB == runIndex)) {
        m_nCompareSlotB = -1;
        m_nCompareRunB = -1;
    }
}

// A runId of 0 or more hides just that run, and frees the slot only when no other run of it is
// left shown; a negative runId frees the whole slot.
void CTrelvoDocSlots::UnloadRun(UINT slotIn, int runId) {
    if (slotIn >= static_cast<UINT>(kSlots) || !IsLoaded(static_cast<int>(slotIn))) return;
    const int slot = static_cast<int>(slotIn);
    CQirGestioneZOZrunlap& run = Slot(slot);
    if (m_pViews) m_pViews->BeginWaitCursor();
    struct Cursor {
        ITrelvoDocViews* views;
        ~Cursor() {
            if (views) views->EndWaitCursor();
        }
    } cursor{m_pViews};

    // A changed run that cannot be written stays loaded, so nothing is lost.
    if (run.GetChanged() && !SaveRunChanges(slotIn)) return;

    if (runId >= 0) {
        int j = -1;
        if (run.FindRunIndex(static_cast<SHORT>(runId), &j) == 1) {
            SetShown(slot, j, false);
            DropComparePairs(slot, j);
        }
    }
    int shown = 0;
    // Each shown run left in this slot becomes current in turn, so the last one wins. Example:
    // runs 1 and 2 shown and runId 2 unloaded leaves run 1 shown and current, and the slot loaded.
    for (std::size_t j = 0; j < run.GetRunData().runs.size(); ++j)
        if (IsShown(slot, static_cast<int>(j))) {
            m_nCurrentSlot = slot;
            m_nCurrentRunIndex = static_cast<LONG>(j);
            m_nCurrentRunId = run.GetRunData().runs[j].runId;
            ++shown;
        }
    // Recounted while this slot is still loaded; the decrement below accounts for freeing it.
    m_nLoadedCount = GetLoadedCount();
    if (shown == 0 || runId < 0) {
        run.FreeRunData();
        run.FreeDistanceBuffer();
        run.FreeSplitTables();
        DropComparePairs(slot, -1);
        --m_nLoadedCount;
        if (m_nLoadedCount == 0) {
            m_nCurrentSlot = -1;
            m_nCurrentRunIndex = -1;
            m_nCurrentRunId = -1;
            if (m_pViews) m_pViews->CloseRunViews();
        } else {
            // The current run becomes the first shown run of the last loaded slot that has one.
            for (int s = 0; s < kSlots; ++s) {
                if (!IsLoaded(s)) continue;
                const auto& runs = Slot(s).GetRunData().runs;
                for (std::size_t j = 0; j < runs.size(); ++j)
                    if (IsShown(s, static_cast<int>(j))) {
                        m_nCurrentSlot = s;
                        m_nCurrentRunIndex = static_cast<LONG>(j);
                        m_nCurrentRunId = runs[j].runId;
                        break;
                    }
            }
        }
    }
    Hint(kHintRunsUnloaded);
}

// The run index argument is unused: the whole run file is written.
BOOL CTrelvoDocSlots::SaveRunChanges(UINT slotIn, int) {
    if (slotIn >= static_cast<UINT>(kSlots) || !IsLoaded(static_cast<int>(slotIn))) return FALSE;
    const tagRUN_ROWS_WRITE written = WriteRunChanges(static_cast<int>(slotIn), -1);
    if (written.Ok()) return TRUE;
    const CQirGestioneZOZrunlap& run = Slot(static_cast<int>(slotIn));
    // A file failure shows the file's error, its path and the system's reason; a rows failure gets
    // the longer text built by SaveFailedText.
    if (written.failure == ERunRowsFailure::kFile) {
        // The file's error, the file, and the system's reason.
        AfxMessageBox(ErrorText(written.fileError) + "\n" + run.GetOpenedPath() + WriteFailureReason(written),
                      MB_OK);
        return FALSE;
    }
    AfxMessageBox(SaveFailedText(static_cast<int>(slotIn), written), MB_OK | MB_ICONERROR);
    return FALSE;
}

// Writes every changed loaded run and returns false only when the user keeps a run loaded. Runs
// earlier in the loop have already been written by then.
bool CTrelvoDocSlots::SaveChangedRunsBeforeClose() {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!IsLoaded(slot) || !Slot(slot).GetChanged()) continue;
        const tagRUN_ROWS_WRITE written = WriteRunChanges(slot, -1);
        if (written.Ok()) continue;
        // Only the rows failed, and the next load syncs them from the file, so the user is warned
        // and not asked.
        if (written.fileWritten) {
            // The file holds the changes (its rows follow it at the next load): nothing is lost.
            AfxMessageBox(SaveFailedText(slot, written), MB_OK | MB_ICONWARNING);
            continue;
        }
        const std::string question =
            SaveFailedText(slot, written) + "\n\n" +
            LookupText("Close anyway and lose the changes? Choose No to keep the run loaded.",
                       "MSG_CLOSE_LOSE_CHANGES");
        if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return false;
        // Clearing the flag stops the destructor's UnloadRun from trying to save again.
        Slot(slot).SetChanged(0); // the user let the changes go
    }
    return true;
}

std::string CTrelvoDocSlots::SaveFailedText(int slot, const tagRUN_ROWS_WRITE& written, ERowsAhead ahead) {
    return RunWriteFailedText(m_app.m_languages, Slot(slot), written, ahead);
}

// before is the run record from before the edit, and changedBefore its changed flag. SetRunRecord
// and the info setters mark the run changed, so an edit that left the bytes alike puts the old
// flag back.
bool CTrelvoDocSlots::CommitRunInformation(int slot, int runIndex, const tagZOZ_RUN& before,
                                           LONG changedBefore) {
    CQirGestioneZOZrunlap& file = Slot(slot);
    const tagZOZ_RUN* now = GetRunRecord(slot, runIndex);
    // A missing record counts as nothing changed and reports success.
    if (!now || SameRunRecord(*now, before)) {
        file.SetChanged(changedBefore); // nothing to write
        return true;
    }
    // Passes the run index so the rows write knows which run was edited.
    const tagRUN_ROWS_WRITE written = WriteRunChanges(slot, runIndex);
    if (written.Ok()) return true;
    // The file (put back by the write) and the rows keep what they held: so
    // does the run in memory. Should the file not have gone back, the run
    // keeps what the file holds (the write left it unchanged) and the next
    // load brings the rows in line.
    if (!written.fileWritten) {
        file.SetRunRecord(static_cast<std::size_t>(runIndex), before);
        file.SetChanged(changedBefore);
    }
    AfxMessageBox(SaveFailedText(slot, written), MB_OK | MB_ICONERROR);
    return false;
}

// Computes math channels, which sit after the logger measures. Example: loggerMeasureCount 8,
// measureCount 12 and 10 measures loaded visits m = 8 and 9 only; negative counts are treated as
// 0.
void CTrelvoDocSlots::RecomputeMathChannels(int slot) {
    CQirGestioneZOZrunlap& file = Slot(slot);
    const int loggers = std::max<int>(file.GetRunData().header.loggerMeasureCount, 0);
    const int measures = std::min<int>(std::max<int>(file.GetRunData().header.measureCount, 0),
                                       static_cast<int>(file.GetRunData().measures.size()));
    for (int m = loggers; m < measures; ++m) {
        const SHORT cls = file.GetRunData().measures[static_cast<std::size_t>(m)].mathClass;
        if (cls == 1 || cls == 4) file.ComputeMathChannel(m);
    }
}

// An unloaded slot is reported as a file write failure with the write error code, so callers use
// their file-failure path without a second case.
tagRUN_ROWS_WRITE CTrelvoDocSlots::WriteRunAndRows(int slot, const RowsWrite& moreRows) {
    if (!IsLoaded(slot)) {
        tagRUN_ROWS_WRITE refused;
        refused.failure = ERunRowsFailure::kFile;
        refused.fileError = CQirGestioneTestZOZ::kErrorWriting;
        return refused;
    }
    return WriteRunChanges(slot, -1, moreRows);
}

// editedRunIndex -1, or any index out of range, writes with no edited run id; moreRows, when
// given, runs after the run rows and only when those succeeded.
tagRUN_ROWS_WRITE CTrelvoDocSlots::WriteRunChanges(int slot, int editedRunIndex, const RowsWrite& moreRows) {
    CQirGestioneZOZrunlap& run = Slot(slot);
    int editedRunId = -1;
    if (editedRunIndex >= 0 && static_cast<std::size_t>(editedRunIndex) < run.GetRunData().runs.size())
        editedRunId = run.GetRunData().runs[static_cast<std::size_t>(editedRunIndex)].runId;
    // The wait cursor stays while a tests database that another program holds is waited for.
    if (m_pViews) m_pViews->BeginWaitCursor();
    // The file is written first and the callback writes the rows; the callback's failure is the
    // run rows' own, or else whatever moreRows returns.
    const tagRUN_ROWS_WRITE written = WriteRunFileAndRows(m_app.m_testDatabase, &run, [&](std::string* text) {
        const ERunRowsFailure runRows = UpdateRunRows(m_app.m_testDatabase, run, editedRunId, text);
        return runRows != ERunRowsFailure::kNone || !moreRows ? runRows : moreRows(text);
    });
    if (m_pViews) m_pViews->EndWaitCursor();
    // A file that could not go back holds the run as it is: nothing is left to save.
    if (written.Ok() || written.fileWritten) run.SetChanged(0);
    return written;
}

// Returns TRUE when the file is loaded and, for runId -1, writes its slot. For a run id it returns
// whether that run is shown and leaves *slot untouched. A name that does not exist as given is
// matched case-insensitively on disk before the slots are searched.
BOOL CTrelvoDocSlots::FindLoadedRun(const std::string& folder, const std::string& name, int* slot,
                                    int runId) {
    // A run is found by its file, never by a text decoded from it: the name in
    // its header reads differently under another language's code page.
    std::string path = platform::JoinPath(folder, name);
    if (!platform::PathIsFile(path)) {
        // Names the suite stored itself may differ from the disk's in case.
        const std::string onDisk = platform::FindFileNoCase(folder, name);
        if (!onDisk.empty()) path = onDisk;
    }
    for (int s = 0; s < kSlots; ++s) {
        const CQirGestioneZOZrunlap& run = Slot(s);
        if (run.GetLoaded() != 1 || !platform::IsSameFile(run.GetOpenedPath(), path)) continue;
        if (runId == -1) {
            if (slot) *slot = s;
            return TRUE;
        }
        int j = -1;
        // The first slot holding the file decides, found or not.
        return run.FindRunIndex(static_cast<SHORT>(runId), &j) == 1 && IsShown(s, j);
    }
    return FALSE;
}

// A slot of -1 clears the current run. The compare pair is then pruned of slots no longer loaded,
// but only when both sides are fully set; if either side is incomplete the method returns with no
// hint.
void CTrelvoDocSlots::SetCurrentLap(int slot, int runIndex, int runId, int tabPosition) {
    m_nCurrentSlot = slot;
    m_nCurrentRunIndex = runIndex;
    m_nCurrentRunId = runId;
    m_nCurrentTab = tabPosition;
    if (slot != -1) {
        Hint(kHintCurrentRunChanged);
        return;
    }
    if (m_nCompareSlotA == -1 || m_nCompareSlotB == -1 || m_nCompareRunA == -1 || m_nCompareRunB == -1)
        return;
    if (ValidSlot(m_nCompareSlotA) && !IsLoaded(m_nCompareSlotA)) {
        m_nCompareSlotA = -1;
        m_nCompareRunA = -1;
    }
    if (ValidSlot(m_nCompareSlotB) && !IsLoaded(m_nCompareSlotB)) {
        m_nCompareSlotB = -1;
        m_nCompareRunB = -1;
    }
    Hint(kHintCurrentRunChanged);
}

void CTrelvoDocSlots::SetCompareLaps(int slotA, int runIndexA, int slotB, int runIndexB) {
    m_nCompareSlotA = slotA;
    m_nCompareRunA = runIndexA;
    m_nCompareSlotB = slotB;
    m_nCompareRunB = runIndexB;
    Hint(kHintCurrentRunChanged);
}

// ---------------------------------------------------------------------------
// Tabs and combo items.

std::string CTrelvoDocSlots::FormatLapTabText(int slot, int runId) const {
    // Example: slot 0 and run id 7 give "1-7 - " followed by the test name. The one-based slot and
    // the dash are what ParseTabText reads back; an invalid slot gives no name.
    return platform::Format("%d-%d - ", slot + 1, runId) + (ValidSlot(slot) ? Slot(slot).GetTestName() : "");
}

// Example: "2-15 - Test" gives slot 1 and runId 15. "0-3", "x-3" and "2 15" are refused, as is a
// slot above kSlots. Text after the second number is ignored, so renaming a test keeps its tab
// matched.
bool CTrelvoDocSlots::ParseTabText(const std::string& text, int* slot, int* runId) {
    // "%d-%d": blanks before each number, a sign, digits; then the rest is free.
    const char* p = text.c_str();
    char* end = nullptr;
    // strtol reports overflow only through errno, so it is cleared first; a first number that did
    // not overflow leaves it clear for the second check.
    errno = 0;
    const long first = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || *end != '-') return false;
    p = end + 1;
    const long second = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    // Only the four slots exist, and run ids are 16-bit: anything else names no run.
    if (first < 1 || first > kSlots || second < -32768 || second > 32767) return false;
    *slot = static_cast<int>(first - 1);
    *runId = static_cast<int>(second);
    return true;
}

// Returns -2 for a negative index, -1 for one of the leadingTabs tabs before the run tabs, 1 for a
// parsed run tab, and -3 for an index past the end or text that does not parse. *slot is always
// written, with -1 unless the result is 1; *runId is written for 1 and -3 only.
int CTrelvoDocSlots::GetLapTab(const ILapTabControl& tabs, int index, int* slot, int* runId,
                               int leadingTabs) const {
    int s = -1, id = -1;
    int result;
    if (index < 0)
        result = -2;
    else if (index < leadingTabs)
        result = -1;
    else if (index < tabs.GetItemCount() &&
             ParseTabText(platform::TruncateUtf8(tabs.GetItemText(index), 255), &s, &id))
        result = 1;
    else {
        s = -1;
        id = -1;
        result = -3;
    }
    if (slot) *slot = s;
    if (runId && result != -2 && result != -1) *runId = id;
    return result;
}

int CTrelvoDocSlots::UnloadRunOfTab(const ILapTabControl& tabs, int index, int leadingTabs) {
    int slot = -1, runId = -1;
    // The tab must name a run in a loaded slot; the run itself is checked by UnloadRun.
    if (GetLapTab(tabs, index, &slot, &runId, leadingTabs) != 1 || !IsLoaded(slot)) return 0;
    UnloadRun(static_cast<UINT>(slot), runId);
    return 1;
}

int CTrelvoDocSlots::GetSelectedLapTab(const ILapTabControl& tabs, int* slot, int* runId,
                                       int leadingTabs) const {
    return GetLapTab(tabs, tabs.GetCurSel(), slot, runId, leadingTabs);
}

// Unlike a tab, an item also counts only when its slot is loaded and holds the run id, and the
// run's index is returned. -2 writes only *slot, and -3 leaves *runIndex untouched.
int CTrelvoDocSlots::ParseLapComboItem(const ILapComboBox& combo, int index, int* slot, int* runId,
                                       int* runIndex) const {
    if (index < 0) {
        if (slot) *slot = -1;
        return -2;
    }
    int s = -1, id = -1, j = -1;
    if (index >= combo.GetCount() || !ParseTabText(combo.GetItemText(index), &s, &id) || !IsLoaded(s) ||
        Slot(s).FindRunIndex(static_cast<SHORT>(id), &j) != 1) {
        if (slot) *slot = -1;
        if (runId) *runId = -1;
        return -3;
    }
    if (slot) *slot = s;
    if (runId) *runId = id;
    if (runIndex) *runIndex = j;
    return 1;
}

// Tabs are matched to runs by their parsed text. Tabs of runs no longer loaded or shown are
// deleted, back to front so indexes stay valid; existing tabs are relabelled, and new ones are
// inserted in slot and run order after the leading tabs. Always returns 0.
int CTrelvoDocSlots::SyncLapTabs(ILapTabControl& tabs, int leadingTabs, LPARAM hint) {
    // Tabs of runs that are gone.
    if (tabs.GetItemCount() > leadingTabs) {
        for (int i = tabs.GetItemCount() - 1; i >= 0; --i) {
            int s = -1, id = -1;
            if (!ParseTabText(tabs.GetItemText(i), &s, &id)) continue;
            int j = -1;
            // Tabs whose text does not parse are kept.
            if (!IsLoaded(s) || Slot(s).FindRunIndex(static_cast<SHORT>(id), &j) != 1 || !IsShown(s, j))
                tabs.DeleteItem(i);
        }
    }
    int remembered = -1;
    int g = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (!IsLoaded(s)) continue;
        const auto& runs = Slot(s).GetRunData().runs;
        for (std::size_t j = 0; j < runs.size(); ++j) {
            if (!IsShown(s, static_cast<int>(j))) continue;
            const std::string text = FormatLapTabText(s, runs[j].runId);
            int existing = -1;
            for (int i = 0; i < tabs.GetItemCount(); ++i) {
                int ts = -1, tid = -1;
                if (ParseTabText(tabs.GetItemText(i), &ts, &tid) && ts == s && tid == runs[j].runId) {
                    existing = i;
                    break;
                }
            }
            if (existing >= 0) {
                tabs.SetItemText(existing, text);
            } else {
                // g counts shown runs in order, so a new run goes to its place among them.
                // Example: 1 leading tab and a second shown run that has no tab inserts at min(2,
                // count).
                const int at = std::min(leadingTabs + g, tabs.GetItemCount());
                tabs.InsertItem(at, text, 1);
                // Only a load selects a new tab; after any other hint the selection returns to 0.
                if (hint == kHintRunsLoaded) remembered = g;
            }
            ++g;
        }
    }
    tabs.SetCurSel(remembered >= 0 ? remembered : 0);
    return 0;
}

// Selects the tab of the current run, or tab 0 when there is no current run or no tab matches.
// m_nCurrentTab counts from the first run tab.
int CTrelvoDocSlots::SelectCurrentLapTab(ILapTabControl& tabs, int leadingTabs) {
    int select = 0;
    if (m_nCurrentSlot != -1)
        for (int i = leadingTabs; i < tabs.GetItemCount(); ++i) {
            int slot = -1, runId = -1;
            if (GetLapTab(tabs, i, &slot, &runId, leadingTabs) == 1 && slot == m_nCurrentSlot &&
                runId == m_nCurrentRunId) {
                select = i;
                break;
            }
        }
    tabs.SetCurSel(select);
    // No hint: the views that call it refresh themselves.
    m_nCurrentTab = m_nCurrentSlot == -1 ? -1 : select - leadingTabs;
    return select;
}

// ---------------------------------------------------------------------------
// Run information.

bool CTrelvoDocSlots::HasRun(int slot) {
    return IsLoaded(slot);
}

// Uses the name of the opened path on disk, not the header's text, so a run read under another
// code page still matches its database rows.
std::string CTrelvoDocSlots::GetRunFileName(int slot) {
    if (!IsLoaded(slot)) return std::string();
    // The name on disk, as the tests database keeps it (not the header's text).
    const platform::PathParts parts = platform::SplitPath(Slot(slot).GetOpenedPath());
    return parts.fname + parts.ext;
}

platform::CodePage CTrelvoDocSlots::GetRunCodePage(int slot) {
    // An unloaded slot reports the file code page, the same default the dialog text structures
    // start with.
    return IsLoaded(slot) ? Slot(slot).GetRunData().codePage : platform::FileCodePage();
}

std::string CTrelvoDocSlots::GetRunFolder(int slot) {
    return IsLoaded(slot) ? Slot(slot).GetFolderPath() : std::string();
}

int CTrelvoDocSlots::GetRunRecordCount(int slot) {
    return IsLoaded(slot) ? static_cast<int>(Slot(slot).GetRunData().runs.size()) : 0;
}

const tagZOZ_RUN* CTrelvoDocSlots::GetRunRecord(int slot, int runIndex) {
    if (!IsLoaded(slot) || runIndex < 0 ||
        static_cast<std::size_t>(runIndex) >= Slot(slot).GetRunData().runs.size())
        return nullptr;
    return &Slot(slot).GetRunData().runs[static_cast<std::size_t>(runIndex)];
}

// Fails for an unloaded slot or an index the run file rejects, and leaves the changed flag alone
// then.
bool CTrelvoDocSlots::SetRunRecord(int slot, int runIndex, const tagZOZ_RUN& record) {
    if (!IsLoaded(slot) || runIndex < 0 ||
        !Slot(slot).SetRunRecord(static_cast<std::size_t>(runIndex), record))
        return false;
    Slot(slot).SetChanged(1); // unloading writes the run file back
    return true;
}

void CTrelvoDocSlots::SetRunChanged(int slot) {
    if (IsLoaded(slot)) Slot(slot).SetChanged(1);
}

// Returns 1 when the edit was written and 2 on cancel, on a missing run or without dialogs. shown
// keeps the texts as first formatted and texts collects the user's input, so a later commit
// compares against the original values.
int CTrelvoDocSlots::EditWeatherConditions(int slot, int runIndex, int focus) {
    const tagZOZ_RUN* record = GetRunRecord(slot, runIndex);
    if (!record || !m_pDialogs) return 2;
    const tagZOZ_RUN& run = *record;
    using Info = CQirGestioneRunInfo;
    tagWEATHER_TEXTS shown;
    shown.airTemperature = Info::FormatTemperature(run.tempAir);
    shown.humidity = Info::FormatHumidity(run.humidity);
    shown.pressure = Info::FormatBarometer(run.pressure);
    shown.windDirection = Info::FormatWindDirection(run.windDirection);
    shown.windSpeed = Info::FormatWindSpeed(run.windSpeed);
    shown.sky = run.skyType;
    shown.correctedAir = Info::FormatCorrectedAirFactor(run.correctedAir);
    shown.densityAltitude = Info::FormatDensityAltitude(run.correctedAltitude);
    shown.airDensityRatio = Info::FormatAirDensityRatio(run.ratioAirDensity);
    shown.dewPoint = Info::FormatDewPoint(run.dewPoint);
    const platform::CodePage codePage = GetRunCodePage(slot);
    shown.notes = ZozText(run.weatherNotes, codePage);
    shown.codePage = codePage;
    tagWEATHER_TEXTS texts = shown;
    // A copy of the record at open, to tell after a cancel whether a failed write left the run
    // different.
    const tagZOZ_RUN opened = run;
    // A refused write brings the dialog back with what was typed, until the
    // write succeeds or the user cancels.
    for (;; texts.shownAgain = true) {
        if (m_pDialogs->RunWeatherDialog(run, focus, texts) != IDOK) {
            // A file that could not go back left the run as the file holds it: the views are told.
            if (!SameRunRecord(opened, *GetRunRecord(slot, runIndex))) Hint(kHintWeatherChanged);
            return 2;
        }
        if (CommitWeather(slot, runIndex, shown, texts)) break;
    }
    Hint(kHintWeatherChanged);
    return 1;
}

bool CTrelvoDocSlots::CommitWeather(int slot, int runIndex, const tagWEATHER_TEXTS& shown,
                                    const tagWEATHER_TEXTS& texts) {
    using Info = CQirGestioneRunInfo;
    // before and changedBefore let CommitRunInformation detect a no-op edit and undo a write the
    // file did not take.
    const tagZOZ_RUN& run = *GetRunRecord(slot, runIndex);
    const platform::CodePage codePage = shown.codePage;
    const tagZOZ_RUN before = run;
    const LONG changedBefore = Slot(slot).GetChanged();
    CLanguageRunInfoTexts languageTexts(m_app.m_languages);
    // The info object is given this document, so its setters change the run through this class.
    Info info(&m_app.m_testDatabase, &languageTexts);
    info.SetDocument(this);
    info.SetRowsLeftToDocument(true);
    // A box the user left as shown keeps its exact value: the text is only
    // the value rounded for display.
    auto changed = [](const std::string& now, const std::string& before) { return now != before; };
    float f = 0.0f;
    SHORT direction = 0;
    // A box that was changed but does not parse is skipped silently and its value is kept.
    if (changed(texts.airTemperature, shown.airTemperature) &&
        Info::ParseTemperature(texts.airTemperature, f))
        info.SetTemperature(slot, runIndex, f);
    if (changed(texts.humidity, shown.humidity) && Info::ParseHumidity(texts.humidity, f))
        info.SetHumidity(slot, runIndex, f);
    if (changed(texts.pressure, shown.pressure) && Info::ParseBarometer(texts.pressure, f))
        info.SetBarometer(slot, runIndex, f);
    if (changed(texts.windDirection, shown.windDirection) &&
        Info::ParseWindDirection(texts.windDirection, direction))
        info.SetWindDirection(slot, runIndex, direction);
    if (changed(texts.windSpeed, shown.windSpeed) && Info::ParseWindSpeed(texts.windSpeed, f))
        info.SetWindSpeed(slot, runIndex, f);
    // The sky choice is a number, so any difference counts with no parsing.
    if (texts.sky != shown.sky) info.SetSkyType(slot, runIndex, texts.sky);
    if (changed(texts.correctedAir, shown.correctedAir) &&
        Info::ParseCorrectedAirFactor(texts.correctedAir, f))
        info.SetCorrectedAirFactor(slot, runIndex, f);
    if (changed(texts.densityAltitude, shown.densityAltitude) &&
        Info::ParseDensityAltitude(texts.densityAltitude, f))
        info.SetDensityAltitude(slot, runIndex, f);
    if (changed(texts.airDensityRatio, shown.airDensityRatio) &&
        Info::ParseAirDensityRatio(texts.airDensityRatio, f))
        info.SetAirDensityRatio(slot, runIndex, f);
    if (changed(texts.dewPoint, shown.dewPoint) && Info::ParseDewPoint(texts.dewPoint, f))
        info.SetDewPoint(slot, runIndex, f);
    // Notes are stored in the run's code page; text it cannot hold is expected to be refused by
    // the dialog beforehand.
    if (texts.notes != shown.notes) {
        tagZOZ_RUN record = run;
        SetZozText(record.weatherNotes, texts.notes, codePage);
        SetRunRecord(slot, runIndex, record);
    }
    // The file and the run's rows take the edit together, or neither does.
    return CommitRunInformation(slot, runIndex, before, changedBefore);
}

// Same dialog loop and return values as EditWeatherConditions.
int CTrelvoDocSlots::EditGeneralInfo(int slot, int runIndex, int focus) {
    const tagZOZ_RUN* record = GetRunRecord(slot, runIndex);
    if (!record || !m_pDialogs) return 2;
    CLanguageRunInfoTexts languageTexts(m_app.m_languages);
    using Info = CQirGestioneRunInfo;
    Info info(&m_app.m_testDatabase, &languageTexts);
    info.SetDocument(this);
    info.SetRowsLeftToDocument(true);
    const tagZOZ_RUN& run = *record;
    tagGENERAL_INFO_TEXTS shown;
    // The date is formatted through the info object, not a static helper as the other boxes are.
    shown.eventDate = info.FormatEventDate(run.dateTime);
    const platform::CodePage codePage = GetRunCodePage(slot);
    shown.runName = ZozText(run.name, codePage);
    shown.wheelCircumferenceInches = Info::FormatWheelCircumference(run.wheelCircumference, 1);
    shown.runType = run.runType;
    shown.notes = ZozText(run.notes, codePage);
    shown.codePage = codePage;
    tagGENERAL_INFO_TEXTS texts = shown;
    const tagZOZ_RUN opened = run;
    // A refused write brings the dialog back with what was typed, until the
    // write succeeds or the user cancels.
    for (;; texts.shownAgain = true) {
        if (m_pDialogs->RunGeneralInfoDialog(run, focus, texts) != IDOK) {
            // A file that could not go back left the run as the file holds it: the views are told.
            if (!SameRunRecord(opened, *GetRunRecord(slot, runIndex))) Hint(kHintGeneralInfoChanged);
            return 2;
        }
        if (CommitGeneralInfo(slot, runIndex, shown, texts)) break;
    }
    Hint(kHintGeneralInfoChanged);
    return 1;
}

bool CTrelvoDocSlots::CommitGeneralInfo(int slot, int runIndex, const tagGENERAL_INFO_TEXTS& shown,
                                        const tagGENERAL_INFO_TEXTS& texts) {
    CLanguageRunInfoTexts languageTexts(m_app.m_languages);
    using Info = CQirGestioneRunInfo;
    Info info(&m_app.m_testDatabase, &languageTexts);
    info.SetDocument(this);
    info.SetRowsLeftToDocument(true);
    const tagZOZ_RUN& run = *GetRunRecord(slot, runIndex);
    const platform::CodePage codePage = shown.codePage;
    const tagZOZ_RUN before = run;
    const LONG changedBefore = Slot(slot).GetChanged();
    // Starts from the stored date, so a failed parse leaves it as it was.
    std::int64_t date = run.dateTime;
    if (texts.eventDate != shown.eventDate && info.ParseEventDate(texts.eventDate, date))
        info.SetEventDate(slot, runIndex, date);
    if (texts.runName != shown.runName) info.SetRunName(slot, runIndex, texts.runName);
    float millimetres = 0.0f;
    // The box holds inches and is parsed into millimetres before it is stored.
    if (texts.wheelCircumferenceInches != shown.wheelCircumferenceInches &&
        Info::ParseWheelCircumference(texts.wheelCircumferenceInches, millimetres, 1)) {
        info.SetWheelCircumference(slot, runIndex, millimetres);
    }
    if (texts.runType != shown.runType) info.SetRunType(slot, runIndex, texts.runType);
    if (texts.notes != shown.notes) {
        tagZOZ_RUN record = run;
        SetZozText(record.notes, texts.notes, codePage);
        SetRunRecord(slot, runIndex, record);
    }
    // Math channels that depend on the run's data are computed again.
    RecomputeMathChannels(slot);
    // The file and the run's rows take the edit together, or neither does.
    if (!CommitRunInformation(slot, runIndex, before, changedBefore)) {
        // CommitRunInformation may have put the old record back, so the channels are computed
        // again to match it.
        RecomputeMathChannels(slot); // from the run as it is again
        return false;
    }
    return true;
}

} // namespace trelvo
