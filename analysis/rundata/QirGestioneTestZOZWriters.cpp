// Saving of CQirGestioneTestZOZ: the upgrade to version 600, and the codec's
// writer of the run's layout (suite/runfile/ZozWriter), which lays the whole
// file out in memory; the file is replaced through a temporary file and a
// rename, so a failed save leaves the original whole. The target is always
// the path that was opened.
#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/SaveBackup.h"
#include "platform/AtomicRewrite.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "suite/runfile/ZozWriter.h"

namespace trelvo {

// error must not be null here. On failure the OS error code from the CFileException is kept in
// m_lastWriteOsError, and error becomes kErrorWriting.
BOOL CQirGestioneTestZOZ::CommitFile(const std::string& path, const std::vector<BYTE>& bytes, LONG* error) {
    CFileException failure;
    if (!platform::AtomicRewrite(path, bytes, &failure)) {
        m_lastWriteOsError = static_cast<int>(failure.m_lOsError);
        *error = kErrorWriting;
        return FALSE;
    }
    return TRUE;
}

// The version table decides the number written: when the run's own version maps to the layout
// asked for, that version is kept, so a run at another version of the same layout is not
// renumbered; otherwise the caller's number is used. Only bytes that read back are committed.
BOOL CQirGestioneTestZOZ::WriteChecked(const std::string& path, ZozLayout layout, int version, LONG* error,
                                       DWORD* dataOffset) {
    // The run keeps its version where it has the layout asked for.
    const tagZOZ_VERSION* own = FindZozVersion(m_run.header.version);
    if (own && own->layout == layout) version = m_run.header.version;
    std::vector<BYTE> out;
    const LONG code = WriteZozBytes(m_run, version, out, dataOffset);
    if (code != kAllOk) {
        *error = kErrorWriting;
        return FALSE;
    }
    return CommitCheckedFile(path, out, error);
}

// error may be null. A run that is not processed only has its headers rewritten, and one whose
// values are not encoded is refused. The backup is made before any change and discarded only after
// a successful write; every failure, thrown or returned, ends in kErrorWriting and FALSE.
BOOL CQirGestioneTestZOZ::SaveRunFile(LONG* error, int request) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    m_lastWriteOsError = 0;
    try {
        if (m_openedPath.empty()) {
            *error = kErrorWriting;
            return FALSE;
        }
        if (!m_processed) return RewriteHeaders(error);
        if (m_valuesNotEncoded) {
            *error = kErrorWriting;
            return FALSE;
        }
        CSaveBackup backup;
        backup.Make(m_openedPath);

        // Forcing 450 first makes the upgrade record 450 as the previous version.
        if (request == kSaveUpgradeFrom450) {
            SetVersion450();
            UpgradeToVersion600();
        } else if (request == kSaveUpgrade600) {
            UpgradeToVersion600();
        }

        // The version table names the layout of the run's version.
        const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
        if (!entry) {
            *error = kErrorWriting;
            return FALSE;
        }
        BOOL result = FALSE;
        switch (entry->layout) {
        // The values and flat layouts share the 451 writer.
        case ZozLayout::kValues:
        case ZozLayout::kFlat: result = WriteZoz451(m_openedPath, error); break;
        case ZozLayout::kImage: result = WriteZoz500(m_openedPath, error); break;
        case ZozLayout::kPadded: result = WriteZoz550(m_openedPath, error); break;
        case ZozLayout::kBlocks: result = WriteZoz600(m_openedPath, error); break;
        }
        if (result) backup.Discard();
        return result;
    } catch (const std::exception&) {
        *error = kErrorWriting;
    } catch (const CFileException&) {
        *error = kErrorWriting;
    }
    return FALSE;
}

BOOL CQirGestioneTestZOZ::SetVersion450() {
    m_run.header.version = 450;
    return TRUE;
}

// A run already at 600 is left alone. Otherwise the previous version is recorded and the cc
// records are dropped. The extension tables are grown, never shrunk, to the header counts, with
// negative counts taken as 0. fileLength becomes the sample data's offset in the 600 layout plus
// the sample data length.
BOOL CQirGestioneTestZOZ::UpgradeToVersion600() {
    if (m_run.header.version == 600) return TRUE;
    m_run.runHeader.previousVersion = m_run.header.version;
    m_run.runHeader.ccCount = 0;
    m_run.ccs.clear();
    m_run.header.version = 600;
    // A run without run records gets one per run id of its laps, so the
    // upgraded file opens again.
    if (m_run.runs.empty()) ReconcileRuns();
    const std::size_t measures = static_cast<std::size_t>(std::max<SHORT>(m_run.header.measureCount, 0));
    const std::size_t laps = static_cast<std::size_t>(std::max<SHORT>(m_run.header.lapCount, 0));
    if (m_run.measureExts.size() < measures) m_run.measureExts.resize(measures);
    if (m_run.lapExts.size() < laps) m_run.lapExts.resize(laps);
    if (m_runSummaries.size() < m_run.runs.size()) m_runSummaries.resize(m_run.runs.size());
    m_run.runHeader.runCount = static_cast<WORD>(m_run.runs.size());
    m_run.header.fileLength =
        static_cast<DWORD>(Zoz600SampleOffset(measures, laps, m_run.runs.size(), 0) + m_run.header.sampleDataLength);
    return TRUE;
}

BOOL CQirGestioneTestZOZ::CommitCheckedFile(const std::string& path, const std::vector<BYTE>& bytes,
                                            LONG* error) {
    // The read-back code is not passed on: any failure to parse the bytes reports kErrorWriting,
    // and nothing is written.
    LONG readBack = kAllOk;
    if (!ReadsBack(bytes, &readBack)) {
        *error = kErrorWriting;
        return FALSE;
    }
    return CommitFile(path, bytes, error);
}

BOOL CQirGestioneTestZOZ::WriteZoz600(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    // Refreshes the best lap before the run is laid out.
    FindBestLap();
    return WriteChecked(path, ZozLayout::kBlocks, 600, error);
}

BOOL CQirGestioneTestZOZ::WriteZoz451(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    return WriteChecked(path, ZozLayout::kFlat, 451, error);
}

BOOL CQirGestioneTestZOZ::WritePadded(const std::string& path, ZozLayout layout, int version, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    DWORD dataAt = 0;
    // Nothing below runs on failure, so the run still describes the file as it was.
    if (!WriteChecked(path, layout, version, error, &dataAt)) return FALSE;
    // The run now describes the file written: the next save keeps the data
    // from its new place.
    m_run.header.measureCount = static_cast<SHORT>(m_run.measures.size());
    m_run.header.lapCount = static_cast<SHORT>(m_run.laps.size());
    m_run.runHeader.dataOffset = dataAt;
    // Data at 4096 with a kept tail of 200 bytes gives a file length of 4296; without a tail it is
    // 4096.
    m_run.header.fileLength = static_cast<DWORD>(dataAt + (m_run.keptTail ? m_run.keptTail->size() : 0));
    return TRUE;
}

BOOL CQirGestioneTestZOZ::WriteZoz500(const std::string& path, LONG* error) {
    return WritePadded(path, ZozLayout::kImage, 500, error);
}

BOOL CQirGestioneTestZOZ::WriteZoz550(const std::string& path, LONG* error) {
    return WritePadded(path, ZozLayout::kPadded, 550, error);
}

// Writes a fresh head and keeps everything after the layout's head length from the file on disk,
// byte for byte. With a head length of H, a file of N bytes and a new head of L bytes, the result
// is L + N - H bytes. A file shorter than H is refused.
BOOL CQirGestioneTestZOZ::RewriteHeaders(LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    m_lastWriteOsError = 0;
    try {
        CSaveBackup backup;
        backup.Make(m_openedPath);
        std::vector<BYTE> original;
        const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
        if (!entry) {
            *error = kErrorWriting;
            return FALSE;
        }
        const ZozLayout layout = entry->layout;
        const std::size_t part = ZozHeadLength(layout);
        if (!platform::ReadWholeFile(m_openedPath, original) || original.size() < part) {
            *error = kErrorWriting;
            return FALSE;
        }
        std::vector<BYTE> out;
        if (WriteZozHead(m_run, out) != kAllOk) {
            *error = kErrorWriting;
            return FALSE;
        }
        out.insert(out.end(), original.begin() + static_cast<std::ptrdiff_t>(part), original.end());
        if (!CommitCheckedFile(m_openedPath, out, error)) return FALSE;
        backup.Discard();
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorWriting;
    } catch (const CFileException&) {
        *error = kErrorWriting;
    }
    return FALSE;
}

} // namespace trelvo
