// The version readers of CQirGestioneTestZOZ (their shared steps are in
// QirGestioneTestZOZReaderSteps.cpp). Every
// count, length and offset from the file is checked against the file's real
// size before it is used; a file that does not hold what its header says gives
// error 1, a block with a wrong byte sum error 3.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <set>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace trelvo {

// ---------------------------------------------------------------------------
// Readers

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
    return ReadLayout(head.version->layout, image, saveNeeded, recordOnly, error);
}

BOOL CQirGestioneTestZOZ::ReadLayout(ZozLayout layout, CZozImage& image, LONG* saveNeeded, BOOL recordOnly,
                                     LONG* error) {
    switch (layout) {
    case ZozLayout::kValues: return ReadValuesLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kFlat: return ReadFlatLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kImage: return ReadImageLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kPadded: return ReadPaddedLayout(image, saveNeeded, recordOnly, error);
    case ZozLayout::kBlocks: return ReadBlocksLayout(image, saveNeeded, recordOnly, error);
    }
    *error = kUnknownVersion;
    return FALSE;
}

BOOL CQirGestioneTestZOZ::ReadVersion(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    const tagZOZ_VERSION* entry = FindZozVersion(m_run.header.version);
    if (!entry) {
        *error = kUnknownVersion;
        return FALSE;
    }
    return ReadLayout(entry->layout, image, saveNeeded, recordOnly, error);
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

BOOL CQirGestioneTestZOZ::ReadBlocksLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const std::size_t measures = static_cast<std::size_t>(m_run.header.measureCount);
        const std::size_t laps = static_cast<std::size_t>(m_run.header.lapCount);
        const std::size_t runs = m_run.runHeader.runCount;
        const std::size_t ccs = m_run.runHeader.ccCount;
        const std::uint64_t sampleAt = Zoz600SampleOffset(measures, laps, runs, ccs);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;

        at += measures * kZozBlockMMSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        NormaliseLaps();
        at += laps * kZozBlockGGSize;
        const BYTE* runBlocks = image.Bytes(at, static_cast<std::uint64_t>(runs) * kZozBlockRRSize);
        if (!runBlocks) {
            *error = kErrorOpening;
            return FALSE;
        }
        for (std::size_t r = 0; r < runs; ++r) {
            const BYTE* p = runBlocks + r * kZozBlockRRSize;
            if (!ZozBlockSumMatches(p, tagZOZ_RUN::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_run.runs[r].Read(p + tagZOZ_BLOCKHEADER::kSize);
        }
        at += runs * kZozBlockRRSize;
        if (ReconcileRuns()) m_changed = 1;
        const BYTE* ccBlocks = image.Bytes(at, static_cast<std::uint64_t>(ccs) * kZozBlockCCSize);
        if (!ccBlocks) {
            *error = kErrorOpening;
            return FALSE;
        }
        for (std::size_t c = 0; c < ccs; ++c) {
            const BYTE* p = ccBlocks + c * kZozBlockCCSize;
            if (!ZozBlockSumMatches(p, tagZOZ_CC::kSize)) {
                *error = kChecksumError;
                return FALSE;
            }
            m_run.ccs[c].Read(p + tagZOZ_BLOCKHEADER::kSize);
        }
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_run.header.sampleDataLength;
            if (const LONG code = ReadZozSampleArea(image, {{sampleAt, bytes}}, m_run.rawSamples); code != kAllOk) {
                *error = code;
                return FALSE;
            }
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadFlatLayout(CZozImage& image, LONG* saveNeeded, BOOL recordOnly, LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const std::size_t storedMeasures = static_cast<std::size_t>(m_run.header.measureCount);
        CheckDerivedHeaderValues();
        const int dropped = CheckStoredMathChannels(image);
        *saveNeeded = dropped;
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += storedMeasures * tagZOZ_MEASURE::kSize;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * tagZOZ_LAP::kSize;
        for (tagZOZ_LAP& lap : m_run.laps)
            lap.runId = 1;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t bytes = m_run.header.sampleDataLength;
            if (const LONG code = ReadZozSampleArea(image, {{at, bytes}}, m_run.rawSamples); code != kAllOk) {
                *error = code;
                return FALSE;
            }
            if (!EnsureDataBuffers(bytes, error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadPaddedLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        // Measures 0 and 1 carry the samples of this layout; anything less is damaged.
        if (m_run.header.measureCount < 2 || m_run.header.loggerMeasureCount < 2) {
            *error = kErrorOpening;
            return FALSE;
        }
        const tagZOZ_LAYOUT_INFO& layout = ZozLayoutInfo(ZozLayout::kPadded);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_run.measures.size() * layout.measureStride;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * layout.lapStride;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            const std::uint64_t first = ZozNextPadBoundary(at);
            const std::uint64_t bytes0 = 2ull * m_run.measures[0].sampleCount;
            const std::uint64_t bytes1 = 2ull * m_run.measures[1].sampleCount;
            const std::uint64_t second =
                first +
                std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
            if (const LONG code = ReadZozSampleArea(image, {{first, bytes0}, {second, bytes1}}, m_run.rawSamples);
                code != kAllOk) {
                *error = code;
                return FALSE;
            }
            m_trailingDataLength = m_run.runHeader.dataOffset <= image.Length()
                                       ? static_cast<LONG>(image.Length() - m_run.runHeader.dataOffset)
                                       : 0;
            if (!EnsureDataBuffers(image.Length(), error)) return FALSE;
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadImageLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                          LONG* error) {
    *error = kAllOk;
    try {
        std::size_t at = 0;
        if (!OpenCommon(image, at, error)) return FALSE;
        if (!CountsFitFile(image.Length(), error)) return FALSE;
        const tagZOZ_LAYOUT_INFO& layout = ZozLayoutInfo(ZozLayout::kImage);
        if (!ReadMeasuresTwoPass(image, at, recordOnly, error)) return FALSE;
        at += m_run.measures.size() * layout.measureStride;
        if (!ParseLaps(image, at, error)) return FALSE;
        at += m_run.laps.size() * layout.lapStride;
        NormaliseLaps();
        ReconcileRuns();
        FindBestLap();
        if (!recordOnly) {
            if (m_run.runHeader.dataOffset < at || m_run.runHeader.dataOffset > image.Length()) {
                *error = kErrorOpening;
                return FALSE;
            }
            if (!ReadOlderLoggerImage(image, error)) {
                FreeRunData();
                return FALSE;
            }
        }
        return TRUE;
    } catch (const std::exception&) {
        *error = kErrorOpening;
        FreeRunData();
        return FALSE;
    }
}

BOOL CQirGestioneTestZOZ::ReadOlderLoggerImage(CZozImage& image, LONG* error) {
    const std::uint64_t from = m_run.runHeader.dataOffset;
    const std::uint64_t length = image.Length() - from;
    m_trailingDataLength = static_cast<LONG>(length);
    const BYTE* logger = image.Bytes(from, length);
    if (!logger && length > 0) {
        *error = kErrorOpening;
        return FALSE;
    }
    // The import decodes the image in memory into a version-500 run whose
    // sample area holds the decoded samples.
    CQirGestioneZUV3 importer;
    LONG importError = 0;
    std::vector<BYTE> decoded;
    if (!importer.ImportImage(logger, static_cast<std::size_t>(length), this, m_run.header.loggerModel, decoded,
                              &importError)) {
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
    decodedImage.OpenMemory(decoded, image.Path());
    if (const LONG code = ReadZozSampleArea(decodedImage, {{importer.GetSampleOffset(), bytes}}, m_run.rawSamples);
        code != kAllOk) {
        *error = code;
        return FALSE;
    }
    return EnsureDataBuffers(bytes, error);
}

BOOL CQirGestioneTestZOZ::ReadValuesLayout(CZozImage& image, LONG* /*saveNeeded*/, BOOL recordOnly,
                                           LONG* error) {
    *error = kAllOk;
    try {
        const BYTE* head = image.Bytes(0, kZoz451MeasuresOffset);
        if (!head) {
            *error = kErrorOpening;
            return FALSE;
        }
        m_run.header.Read(head);
        m_run.testInfo.Read(head + kZoz451TestInfoOffset);
        m_openedPath = image.Path();
        PutActualFileName(image.Path());

        const std::int64_t measures = m_run.header.measureCount;
        const std::int64_t laps = m_run.header.lapCount;
        const std::uint64_t valueBytes = m_run.header.convertedLength;
        const std::uint64_t recordBytes =
            tagZOZ_OLDMEASURE::kSize * static_cast<std::uint64_t>(std::max<std::int64_t>(measures, 0)) +
            tagZOZ_LAP::kSize * static_cast<std::uint64_t>(std::max<std::int64_t>(laps, 0)) + valueBytes;
        const BYTE* records = nullptr;
        if (measures < 0 || laps < 0 || m_run.header.loggerMeasureCount < 0 ||
            m_run.header.loggerMeasureCount > measures ||
            !(records = image.Bytes(kZoz451MeasuresOffset, recordBytes))) {
            *error = kErrorOpening;
            return FALSE;
        }
        tagOLD_READER_BUFFERS work;
        if (!AllocOldReaderBuffers(work, static_cast<std::size_t>(valueBytes))) {
            *error = kErrorOpening;
            return FALSE;
        }
        std::size_t at = 0;
        for (tagZOZ_OLDMEASURE& d : work.descriptors) {
            d.Read(records + at);
            at += tagZOZ_OLDMEASURE::kSize;
        }
        for (tagZOZ_LAP& lap : work.laps) {
            lap.Read(records + at);
            at += tagZOZ_LAP::kSize;
        }
        for (std::size_t i = 0; i < valueBytes / 4; ++i)
            work.values[i] = platform::le::F32(records, at + 4 * i);

        // Each measure holds (total time / its period) values, after those of
        // the measures before it; they must lie in the values read.
        const DWORD totalTime = m_run.header.totalTime;
        std::vector<DWORD> counts(work.descriptors.size());
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < work.descriptors.size(); ++i) {
            tagZOZ_OLDMEASURE& d = work.descriptors[i];
            if (d.frequencyCodeLess1 > 5) d.frequencyCodeLess1 = 1;
            const SHORT period =
                std::max<SHORT>(ZozSamplePeriodMs(static_cast<SHORT>(d.frequencyCodeLess1 + 1)), 1);
            counts[i] = totalTime / static_cast<DWORD>(period);
            work.valueOffsets[i] = static_cast<std::size_t>(offset);
            offset += counts[i];
        }
        if (offset > work.values.size()) {
            *error = kErrorOpening;
            return FALSE;
        }
        if (!work.laps.empty() && work.laps[0].number == 0)
            for (std::size_t i = 0; i < work.laps.size(); ++i)
                work.laps[i].number = static_cast<SHORT>(i + 1);
        for (tagZOZ_LAP& lap : work.laps)
            lap.runId = 1;

        const std::size_t loggers = static_cast<std::size_t>(m_run.header.loggerMeasureCount);
        std::uint64_t sampleBytes = 0;
        for (std::size_t i = 0; i < loggers; ++i)
            sampleBytes += 2ull * counts[i];
        m_run.header.version = 451;
        m_run.header.mathChannelCount = 0;
        m_run.header.sampleDataLength = static_cast<DWORD>(sampleBytes);
        m_run.header.convertedLength = static_cast<DWORD>(2 * sampleBytes);
        m_run.header.measureCount = static_cast<SHORT>(loggers);
        m_run.header.speedReference = -1;
        m_run.header.fileLength = static_cast<DWORD>(ZozFlatRecordsLength(loggers, work.laps.size()) + sampleBytes);

        m_convertedLimit = UINT64_MAX;
        if (!AllocRunArrays(TRUE, TRUE)) {
            *error = kErrorOpening;
            return FALSE;
        }
        // The encoding below writes the raw samples measure by measure and may
        // stop early: they start at zero.
        std::fill(m_run.rawSamples.begin(), m_run.rawSamples.end(), 0);
        for (std::size_t i = 0; i < loggers; ++i) {
            const tagZOZ_OLDMEASURE& d = work.descriptors[i];
            tagZOZ_MEASURE& m = m_run.measures[i];
            m.name = d.name;
            m.unit = d.unit;
            m.value30 = d.value30;
            m.value34 = d.value32;
            m.value38 = 1;
            m.value42 = 0;
            m.smoothingPasses = 0;
            m.sensorType = d.sensorType;
            m.frequencyCode = static_cast<SHORT>(d.frequencyCodeLess1 + 1);
            m.sampleCount = counts[i];
            m.value76 = d.value38;
            m.value80 = d.value42;
            m.value84 = d.value50;
            m.value88 = d.value54;
            for (std::size_t k = 0; k < 5; ++k)
                m.params[k] = platform::le::F32(d.params.data(), 4 * k);
            m.gain = 1.0f;
            m.offset = 0.0f;
            m_timing[i].periodMs = ZozSamplePeriodMs(m.frequencyCode);
            m_timing[i].samplesPerSecond = ZozSampleRate(m.frequencyCode);
        }
        if (!EnsureDataBuffers(sampleBytes, error)) return FALSE;
        for (std::size_t i = 0; i < m_run.laps.size(); ++i) {
            m_run.laps[i] = work.laps[i];
            m_run.laps[i].lapTime = m_run.laps[i].duration;
        }
        for (std::size_t i = 0; i < loggers; ++i)
            std::copy_n(work.values.begin() + static_cast<std::ptrdiff_t>(work.valueOffsets[i]), counts[i],
                        m_converted.begin() + static_cast<std::ptrdiff_t>(m_convertedOffsets[i]));
        FreeOldReaderBuffers(work);

        // The converted run is held as the version-451 reader will see the
        // file written from it: the same derived header values, measure and
        // lap repairs, so that the next open shows the same data.
        CheckDerivedHeaderValues();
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

        // A run read back to check a save writes nothing. The rewrite below is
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
    } catch (const std::exception&) {
        *error = kErrorOpening;
        return FALSE;
    }
}

} // namespace trelvo
