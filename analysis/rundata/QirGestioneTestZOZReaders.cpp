// The version readers of CQirGestioneTestZOZ: the codec's reader of the file's
// layout (suite/runfile/ZozReader) fills the run's RunData, then the analysis
// steps run on it (their shared steps are in QirGestioneTestZOZReaderSteps.cpp).
#include <algorithm>
#include <exception>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "suite/runfile/RunDataRules.h"

namespace trelvo {

BOOL CQirGestioneTestZOZ::ReadPath(const std::string& path, ZozLayout layout, LONG* saveNeeded, BOOL recordOnly,
                                   LONG* error) {
    LONG scratch = 0;
    if (!error) error = &scratch;
    if (!saveNeeded) saveNeeded = &scratch;
    *error = kAllOk;
    CZozImage image;
    if (!image.Open(path)) {
        *error = kErrorOpening;
        return FALSE;
    }
    tagZOZ_HEAD head;
    const LONG code = ParseZozHead(image, head);
    if (code == kErrorOpening || code == kUnknownVersion) {
        *error = code;
        return FALSE;
    }
    // A reader reads only the files of its own layout.
    if (head.version->layout != layout) {
        *error = kUnknownVersion;
        return FALSE;
    }
    return ReadVersion(image, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadVersion(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    *error = kAllOk;
    // The raw buffer is read again: nothing may point into it meanwhile.
    m_gpsRaw = {};
    tagZOZ_READ_INFO info;
    const LONG code = ReadZozLayout(image, m_run, recordOnly != FALSE, &info);
    if (info.version && code != kUnknownVersion && code != kChecksumError) m_openedPath = image.Path();
    if (info.corrected) m_changed = 1;
    if (code != kAllOk) {
        *error = code;
        if (info.version && info.version->layout == ZozLayout::kImage) FreeRunData();
        return FALSE;
    }
    try {
        return FinishRead(info, saveNeeded, recordOnly, error);
    } catch (const std::exception&) {
        *error = kErrorOpening;
    }
    if (info.version->layout == ZozLayout::kImage) FreeRunData();
    return FALSE;
}

BOOL CQirGestioneTestZOZ::FinishRead(const tagZOZ_READ_INFO& info, LONG* saveNeeded, BOOL recordOnly,
                                     LONG* error) {
    const ZozLayout layout = info.version->layout;
    const bool values = layout == ZozLayout::kValues;
    m_timing.assign(m_run.measures.size(), tagMEASURE_TIMING());
    m_runSummaries.assign(m_run.runs.size(), tagRUN_SUMMARY());
    ZozVector<tagTRACK_POSITION>().swap(m_track);
    m_tracePresent = 0;
    m_loaded = 0;
    m_convertedLimit = values ? UINT64_MAX : info.convertedBytes;
    // The values of the old versions go to the converted buffer whatever the mode.
    AllocConvertedValues(values || !recordOnly);
    if (layout == ZozLayout::kFlat) {
        *saveNeeded = info.droppedMathChannels;
        if (info.droppedMathChannels) m_changed = 1;
    }
    if (m_run.header.version >= 600)
        for (std::size_t i = 0; i < m_run.measures.size(); ++i)
            if (m_run.measures[i].sensorType == kZozGpsSensorType) {
                m_gpsMeasure = static_cast<LONG>(i);
                if (!recordOnly && !AllocGpsBuffers(static_cast<int>(i))) {
                    *error = kErrorOpening;
                    return FALSE;
                }
                break;
            }
    if (values) return FinishValuesRead(recordOnly, error);

    NormaliseMeasures();
    NormaliseLaps();
    if (ReconcileRuns() && layout == ZozLayout::kBlocks) m_changed = 1;
    FindBestLap();
    if (recordOnly) return TRUE;
    if (layout == ZozLayout::kImage && !ReadOlderLoggerImage(error)) {
        FreeRunData();
        return FALSE;
    }
    if (layout == ZozLayout::kImage || layout == ZozLayout::kPadded)
        m_trailingDataLength = m_run.keptTail ? static_cast<LONG>(m_run.keptTail->size()) : 0;
    return EnsureConvertedValues(error);
}

BOOL CQirGestioneTestZOZ::ReadOlderLoggerImage(LONG* error) {
    static const std::vector<BYTE> kNone;
    const std::vector<BYTE>& logger = m_run.keptTail ? *m_run.keptTail : kNone;
    // The import decodes the image in memory into a version-500 run whose
    // sample area holds the decoded samples.
    CQirGestioneZUV3 importer;
    LONG importError = 0;
    std::vector<BYTE> decoded;
    if (!importer.ImportImage(logger.data(), logger.size(), this, m_run.header.loggerModel, decoded, &importError)) {
        *error = importError ? importError : CQirGestioneZUV3::kGeneric;
        return FALSE;
    }
    if (decoded.size() < tagZOZ_HEADER::kSize) {
        *error = kErrorOpening;
        return FALSE;
    }
    tagZOZ_HEADER decodedHeader;
    decodedHeader.Read(decoded.data());
    // The decoded run is read as a file held in memory, by the same sample-area reader.
    const std::uint64_t bytes = decodedHeader.sampleDataLength;
    CZozImage decodedImage;
    decodedImage.OpenMemory(decoded, m_openedPath);
    if (m_run.header.sampleDataLength > 0)
        m_run.rawSamples.resize((m_run.header.sampleDataLength & ~1u) / 2 + kZozBufferSlack);
    LONG code = ReadZozSampleArea(decodedImage, {{importer.GetSampleOffset(), bytes}}, m_run.rawSamples);
    if (code == kAllOk) code = EnsureZozRawWords(m_run, bytes);
    *error = code;
    return code == kAllOk;
}

// The run was taken into the version-451 layout by the codec, its values in
// storedValues: they go to the converted buffer, the run is normalised as the
// version-451 reader will see the file written from it, the values are
// encoded into raw samples, and the file is rewritten as version 451.
BOOL CQirGestioneTestZOZ::FinishValuesRead(BOOL recordOnly, LONG* error) {
    if (!EnsureConvertedValues(error)) return FALSE;
    const std::size_t loggers = ZozLoggerMeasures(m_run);
    std::size_t from = 0;
    for (std::size_t i = 0; i < loggers; ++i) {
        const std::size_t count = m_run.measures[i].sampleCount;
        std::copy_n(m_run.storedValues.begin() + static_cast<std::ptrdiff_t>(from), count,
                    m_converted.begin() + static_cast<std::ptrdiff_t>(m_convertedOffsets[i]));
        from += count;
    }
    std::vector<float>().swap(m_run.storedValues);
    NormaliseMeasures();
    NormaliseLaps();
    // Converted files get their run record now, so that a later save as
    // version 600 keeps the run.
    ReconcileRuns();
    FindBestLap();

    bool encoded = false;
    if (!recordOnly) {
        encoded = EncodeOldMeasures() != FALSE;
        if (encoded)
            std::fill(m_converted.begin(), m_converted.end(), 0.0f);
        else
            m_valuesNotEncoded = true;
    }
    if (m_run.header.speedReference < 0 || m_run.header.speedReference >= m_run.header.measureCount)
        for (std::size_t i = 0; i < m_run.measures.size(); ++i)
            if (m_run.measures[i].kind == 3) m_run.header.speedReference = static_cast<SHORT>(i);

    // A run read to check that it opens writes nothing. The rewrite below is
    // a checked save: a converted run the reader would refuse is not written.
    if (m_probing) return TRUE;
    if (encoded) {
        // The file is rewritten as version 451 at once; the backup made on
        // opening keeps it as it was.
        m_processed = 1;
        LONG saveError = 0;
        if (!SaveRunFile(&saveError, kSaveOwnVersion)) {
            *error = saveError ? saveError : kErrorWriting;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CQirGestioneTestZOZ::PreReadRunFile(const std::string& path, LONG* error) {
    const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
    if (!entry) return FALSE;
    LONG scratch = 0;
    return ReadPath(path, entry->layout, &scratch, TRUE, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz320(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kValues, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz451(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kFlat, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz500(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kImage, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz550(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kPadded, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadZoz600(const std::string& path, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    return ReadPath(path, ZozLayout::kBlocks, saveNeeded, recordOnly, error);
}

} // namespace trelvo
