#pragma once
// The backup copy "QIR_AnalysisZoz.bak" that a save of a run file makes in
// its folder before replacing the file, removed once the save succeeded and
// left after a failed one. While the save runs, a hidden, empty note beside
// it, held by the saving process, names in its own name the run file (a
// hash of its name) and the very copy made (device, inode, size, birth
// time). A kill leaves the note unheld: the next
// load of that run file, which reads it whole, removes the copy when it is
// still the one the note names. A file of that name no note names (the
// user's own, a copy a failed save left on purpose) is never removed.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/HeldFile.h"

namespace trelvo {

// The moments of a save's backup an observer sees: the copy made and noted
// (the run file not yet replaced), and the run file replaced with the copy
// about to be removed.
enum class ESaveBackupStep { kMade, kFileReplaced };
// Tests watch (or stop) a save at these moments; empty: none.
void SetSaveBackupObserver(std::function<void(ESaveBackupStep)> observer);

class CSaveBackup {
public:
    static constexpr const char* kFileName = "QIR_AnalysisZoz.bak";

    CSaveBackup() = default;
    // The note goes; the copy stays unless Discard removed it.
    ~CSaveBackup();
    CSaveBackup(const CSaveBackup&) = delete;
    CSaveBackup& operator=(const CSaveBackup&) = delete;

    // Copies the run file at runPath to the backup in its folder (replacing
    // an earlier copy) and notes the copy made. A copy that cannot be made or
    // noted does not stop the save.
    void Make(const std::string& runPath);
    // The run file was replaced: the copy goes, when it is still the one made.
    void Discard();

private:
    std::string m_backup;
    platform::FileIdentity m_made;
    bool m_madeKnown = false;
    platform::HeldFile m_note;
};

// After runPath was loaded whole: removes the backup a killed save of that
// very file left in its folder, shown by the save's note (held by no process
// any more) to be the copy that save made; the note goes with it. Notes whose
// copy is gone or was replaced go; a note of another run file of the folder
// stays for that file's load. Failures are ignored.
void RemoveKilledSaveBackup(const std::string& runPath);

// A note's name and its reading, for the tests: the copy's identity and a
// hash of the run file's name (SaveBackupNoteIsOf tells whether a note is of
// a run file of that name).
std::string SaveBackupNoteName(const std::string& runName, const platform::FileIdentity& copy);
bool ParseSaveBackupNoteName(const std::string& name, std::uint64_t& runHash, platform::FileIdentity& copy);
bool SaveBackupNoteIsOf(std::uint64_t runHash, const std::string& runName);

} // namespace trelvo
