#pragma once
// What the run-information setters need of the document: its loaded runs.
// The document implements this; the setters change the run records of a
// loaded run through it, and the run is then saved on unload.
#include <string>

#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

class IRunInfoDocument {
public:
    virtual ~IRunInfoDocument() = default;
    // True when slot (0 to 3) holds a loaded run.
    virtual bool HasRun(int slot) = 0;
    // The run file's name on disk, and the folder that holds it (with its
    // trailing separator).
    virtual std::string GetRunFileName(int slot) = 0;
    virtual std::string GetRunFolder(int slot) = 0;
    // The code page the slot's run was read in: its texts are written in it.
    virtual platform::CodePage GetRunCodePage(int slot) = 0;
    // Number of run records of the slot's run.
    virtual int GetRunRecordCount(int slot) = 0;
    // Run record runIndex of the slot's run, or null when there is no such record.
    virtual const tagZOZ_RUN* GetRunRecord(int slot, int runIndex) = 0;
    // Replaces run record runIndex of the slot's run with record and marks the
    // run changed, so it is written back when unloaded. False (nothing
    // changed) when there is no such record or record has another run id:
    // the laps name their run by it.
    virtual bool SetRunRecord(int slot, int runIndex, const tagZOZ_RUN& record) = 0;
};

} // namespace trelvo
