// Saving of CQirGestioneTestZOZ: the upgrade to version 600 and one writer per
// layout. Every writer lays the whole file out in memory and replaces the file
// through a temporary file and a rename, so a failed save leaves the original
// whole. The target is always the path that was opened.
#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "platform/ByteOrder.h"
#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/File.h"
#include "platform/Folders.h"

namespace trelvo {

namespace {

constexpr const char* kSaveBackupName = "QIR_AnalysisZoz.bak";

// The sample bytes of the raw words, low byte first; missing words are zero.
std::vector<BYTE> SampleBytes(const ZozWordBuffer& words, std::size_t firstWord, std::size_t bytes) {
    std::vector<BYTE> out(bytes, 0);
    const std::size_t held = firstWord < words.size() ? std::min(bytes, (words.size() - firstWord) * 2) : 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (held > 0) std::memcpy(out.data(), words.data() + firstWord, held);
    } else {
        for (std::size_t i = 0; i < held; ++i) {
            const WORD w = words[firstWord + i / 2];
            out[i] = static_cast<BYTE>((i & 1) ? w >> 8 : w);
        }
    }
    return out;
}

void PadZeros(std::vector<BYTE>& out, std::uint64_t to) {
    if (out.size() < to) out.resize(static_cast<std::size_t>(to), 0);
}

} // namespace

BOOL CQirGestioneTestZOZ::CommitFile(const std::string& path, const std::vector<BYTE>& bytes, LONG* error) {
    if (!platform::AtomicRewrite(path, bytes)) {
        *error = kErrorWriting;
        return FALSE;
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::ReadKeptTail(std::uint64_t from, std::vector<BYTE>& tail) const {
    std::vector<BYTE> original;
    if (!platform::ReadWholeFile(m_openedPath, original) || from > original.size()) return FALSE;
    tail.assign(original.begin() + static_cast<std::ptrdiff_t>(from), original.end());
    return TRUE;
}

BOOL CQirGestioneTestZOZ::WriteLayout(ZozLayout layout, const std::string& path, LONG* error) {
    switch (layout) {
    case ZozLayout::kValues: // read into the version-451 layout
    case ZozLayout::kFlat: return WriteZoz451(path, error);
    case ZozLayout::kImage: return WriteZoz500(path, error);
    case ZozLayout::kPadded: return WriteZoz550(path, error);
    case ZozLayout::kBlocks: return WriteZoz600(path, error);
    }
    *error = kErrorWriting;
    return FALSE;
}

BOOL CQirGestioneTestZOZ::SaveRunFile(LONG* error, int request) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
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
        const std::string backup = platform::SplitPath(m_openedPath).dir + kSaveBackupName;
        platform::CopyFile(m_openedPath, backup, false);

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
        const BOOL result = WriteLayout(entry->layout, m_openedPath, error);
        if (result) platform::DeleteFile(backup);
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
    LONG readBack = kAllOk;
    if (!ReadsBack(bytes, &readBack)) {
        *error = kErrorWriting;
        return FALSE;
    }
    return CommitFile(path, bytes, error);
}

void CQirGestioneTestZOZ::LayOut600(std::vector<BYTE>& out) const {
    tagZOZ_FILE600 file;
    file.header = m_run.header;
    file.runHeader = m_run.runHeader;
    file.testInfo = m_run.testInfo;
    file.testInfoExt = m_run.testInfoExt;
    file.loggerInfo = m_run.loggerInfo;
    file.measures = m_run.measures;
    file.measureExts = m_run.measureExts;
    file.laps = m_run.laps;
    file.lapExts = m_run.lapExts;
    file.runs = m_run.runs;
    file.ccs = m_run.ccs;
    file.header.measureCount = static_cast<SHORT>(file.measures.size());
    file.header.lapCount = static_cast<SHORT>(file.laps.size());
    file.runHeader.runCount = static_cast<WORD>(file.runs.size());
    file.runHeader.ccCount = static_cast<WORD>(file.ccs.size());
    const std::size_t sampleBytes = m_run.header.sampleDataLength;
    file.header.fileLength = static_cast<DWORD>(
        Zoz600SampleOffset(file.measures.size(), file.laps.size(), file.runs.size(), file.ccs.size()) +
        sampleBytes);
    std::vector<BYTE> samples = SampleBytes(m_run.rawSamples, 0, sampleBytes);
    out = BuildZoz600(file, samples.data(), samples.size());
}

BOOL CQirGestioneTestZOZ::WriteZoz600(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    std::vector<BYTE> out;
    LayOut600(out);
    return CommitCheckedFile(path, out, error);
}

void CQirGestioneTestZOZ::LayOut451(std::vector<BYTE>& out) const {
    const std::size_t sampleBytes = m_run.header.sampleDataLength;
    out.clear();
    tagZOZ_HEADER header = m_run.header;
    header.measureCount = static_cast<SHORT>(m_run.measures.size());
    header.lapCount = static_cast<SHORT>(m_run.laps.size());
    header.fileLength = static_cast<DWORD>(ZozFlatRecordsLength(m_run.measures.size(), m_run.laps.size()) + sampleBytes);
    AppendZozRecord(out, header);
    AppendZozRecord(out, m_run.testInfo);
    for (const tagZOZ_MEASURE& m : m_run.measures)
        AppendZozRecord(out, m);
    for (const tagZOZ_LAP& lap : m_run.laps)
        AppendZozRecord(out, lap);
    std::vector<BYTE> samples = SampleBytes(m_run.rawSamples, 0, sampleBytes);
    out.insert(out.end(), samples.begin(), samples.end());
}

BOOL CQirGestioneTestZOZ::WriteZoz451(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    std::vector<BYTE> out;
    LayOut451(out);
    return CommitCheckedFile(path, out, error);
}

void CQirGestioneTestZOZ::AppendRecords500(std::vector<BYTE>& out, const tagZOZ_HEADER& header,
                                           const tagZOZ_RUNHEADER& runHeader) const {
    AppendZozRecord(out, header);
    AppendZozRecord(out, runHeader);
    AppendZozRecord(out, m_run.testInfo);
    AppendZozRecord(out, m_run.testInfoExt);
    for (std::size_t i = 0; i < m_run.measures.size(); ++i) {
        AppendZozRecord(out, m_run.measures[i]);
        AppendZozRecord(out, i < m_run.measureExts.size() ? m_run.measureExts[i] : tagZOZ_MEASURE_EXT());
    }
    for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
        AppendZozRecord(out, m_run.laps[i]);
        AppendZozRecord(out, i < m_run.lapExts.size() ? m_run.lapExts[i] : tagZOZ_LAP_EXT());
    }
}

BOOL CQirGestioneTestZOZ::LayOut500(std::vector<BYTE>& out, DWORD* dataOffset, LONG* error) const {
    std::vector<BYTE> kept;
    if (!ReadKeptTail(m_run.runHeader.dataOffset, kept)) {
        *error = kErrorWriting;
        return FALSE;
    }
    tagZOZ_HEADER header = m_run.header;
    tagZOZ_RUNHEADER runHeader = m_run.runHeader;
    header.measureCount = static_cast<SHORT>(m_run.measures.size());
    header.lapCount = static_cast<SHORT>(m_run.laps.size());
    out.clear();
    AppendRecords500(out, header, runHeader);
    const std::uint64_t dataAt = ZozNextPadBoundary(out.size());
    PadZeros(out, dataAt);
    runHeader.dataOffset = static_cast<DWORD>(dataAt);
    header.fileLength = static_cast<DWORD>(dataAt + kept.size());
    header.Write(out.data());
    runHeader.Write(out.data() + kZoz500RunHeaderOffset);
    out.insert(out.end(), kept.begin(), kept.end());
    *dataOffset = runHeader.dataOffset;
    return TRUE;
}

BOOL CQirGestioneTestZOZ::WriteZoz500(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    std::vector<BYTE> out;
    DWORD dataAt = 0;
    if (!LayOut500(out, &dataAt, error) || !CommitCheckedFile(path, out, error)) return FALSE;
    // The run now describes the file written: the next save keeps the data
    // from its new place.
    m_run.header.measureCount = static_cast<SHORT>(m_run.measures.size());
    m_run.header.lapCount = static_cast<SHORT>(m_run.laps.size());
    m_run.runHeader.dataOffset = dataAt;
    m_run.header.fileLength = static_cast<DWORD>(out.size());
    return TRUE;
}

BOOL CQirGestioneTestZOZ::LayOut550(std::vector<BYTE>& out, DWORD* dataOffset, LONG* error) const {
    if (m_run.measures.size() < 2) {
        *error = kErrorWriting;
        return FALSE;
    }
    std::vector<BYTE> kept;
    if (!ReadKeptTail(m_run.runHeader.dataOffset, kept)) {
        *error = kErrorWriting;
        return FALSE;
    }
    tagZOZ_HEADER header = m_run.header;
    tagZOZ_RUNHEADER runHeader = m_run.runHeader;
    header.measureCount = static_cast<SHORT>(m_run.measures.size());
    header.lapCount = static_cast<SHORT>(m_run.laps.size());
    out.clear();
    AppendRecords500(out, header, runHeader);
    // Measure 0 at the first boundary, measure 1 at the next boundary that
    // measure 0 does not reach: the same places the reader uses.
    const std::uint64_t first = ZozNextPadBoundary(out.size());
    const std::size_t bytes0 = 2 * static_cast<std::size_t>(m_run.measures[0].sampleCount);
    const std::size_t bytes1 = 2 * static_cast<std::size_t>(m_run.measures[1].sampleCount);
    const std::uint64_t second =
        first + std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
    PadZeros(out, first);
    std::vector<BYTE> samples0 = SampleBytes(m_run.rawSamples, 0, bytes0);
    out.insert(out.end(), samples0.begin(), samples0.end());
    PadZeros(out, second);
    std::vector<BYTE> samples1 = SampleBytes(m_run.rawSamples, bytes0 / 2, bytes1);
    out.insert(out.end(), samples1.begin(), samples1.end());
    const std::uint64_t dataAt = ZozNextPadBoundary(out.size());
    PadZeros(out, dataAt);
    runHeader.dataOffset = static_cast<DWORD>(dataAt);
    header.fileLength = static_cast<DWORD>(dataAt + kept.size());
    header.Write(out.data());
    runHeader.Write(out.data() + kZoz500RunHeaderOffset);
    out.insert(out.end(), kept.begin(), kept.end());
    *dataOffset = runHeader.dataOffset;
    return TRUE;
}

BOOL CQirGestioneTestZOZ::WriteZoz550(const std::string& path, LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    FindBestLap();
    std::vector<BYTE> out;
    DWORD dataAt = 0;
    if (!LayOut550(out, &dataAt, error) || !CommitCheckedFile(path, out, error)) return FALSE;
    m_run.header.measureCount = static_cast<SHORT>(m_run.measures.size());
    m_run.header.lapCount = static_cast<SHORT>(m_run.laps.size());
    m_run.runHeader.dataOffset = dataAt;
    m_run.header.fileLength = static_cast<DWORD>(out.size());
    return TRUE;
}

BOOL CQirGestioneTestZOZ::RewriteHeaders(LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    *error = kAllOk;
    try {
        const std::string backup = platform::SplitPath(m_openedPath).dir + kSaveBackupName;
        platform::CopyFile(m_openedPath, backup, false);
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
        if (layout == ZozLayout::kValues || layout == ZozLayout::kFlat) {
            AppendZozRecord(out, m_run.header);
            AppendZozRecord(out, m_run.testInfo);
        } else if (layout != ZozLayout::kBlocks) {
            AppendZozRecord(out, m_run.header);
            AppendZozRecord(out, m_run.runHeader);
            AppendZozRecord(out, m_run.testInfo);
            AppendZozRecord(out, m_run.testInfoExt);
        } else {
            std::vector<BYTE> body(tagZOZ_HEADER::kSize + tagZOZ_RUNHEADER::kSize);
            m_run.header.Write(body.data());
            m_run.runHeader.Write(body.data() + tagZOZ_HEADER::kSize);
            AppendZozBlock(out, kZozTagRD, body.data(), tagZOZ_HEADER::kSize,
                           body.data() + tagZOZ_HEADER::kSize, tagZOZ_RUNHEADER::kSize);
            body.assign(tagZOZ_TESTINFO::kSize + tagZOZ_TESTINFO_EXT::kSize, 0);
            m_run.testInfo.Write(body.data());
            m_run.testInfoExt.Write(body.data() + tagZOZ_TESTINFO::kSize);
            AppendZozBlock(out, kZozTagPP, body.data(), tagZOZ_TESTINFO::kSize,
                           body.data() + tagZOZ_TESTINFO::kSize, tagZOZ_TESTINFO_EXT::kSize);
            body.assign(tagZOZ_LOGGERINFO::kSize, 0);
            m_run.loggerInfo.Write(body.data());
            AppendZozBlock(out, kZozTagII, body.data(), body.size());
        }
        out.insert(out.end(), original.begin() + static_cast<std::ptrdiff_t>(part), original.end());
        if (!CommitCheckedFile(m_openedPath, out, error)) return FALSE;
        platform::DeleteFile(backup);
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorWriting;
    } catch (const CFileException&) {
        *error = kErrorWriting;
    }
    return FALSE;
}

} // namespace trelvo
