// The writers of each layout. Every writer lays the whole file out in memory.
#include "suite/runfile/ZozWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "suite/runfile/ZozReader.h"

namespace trelvo {

namespace {

// Appends the sample bytes of the raw words from firstWord on, low byte
// first; words not held are zero.
void AppendSampleBytes(std::vector<BYTE>& out, const ZozWordBuffer& words, std::size_t firstWord, std::size_t bytes) {
    // The bytes actually held from firstWord on are capped at bytes, and the rest stays at the
    // zeros from the resize. For example, with 10 words held, firstWord 8 and bytes 6, held =
    // min(6, 2 * 2) = 4, so the last 2 bytes are zero. A firstWord at or past the end writes zeros
    // only.
    const std::size_t at = out.size();
    out.resize(at + bytes, 0);
    const std::size_t held = firstWord < words.size() ? std::min(bytes, (words.size() - firstWord) * 2) : 0;
    // On a little-endian host the words already sit low byte first in memory, so one copy gives
    // the file's order. Otherwise each word is split byte by byte.
    if constexpr (std::endian::native == std::endian::little) {
        if (held > 0) std::memcpy(out.data() + at, words.data() + firstWord, held);
    } else {
        for (std::size_t i = 0; i < held; ++i) {
            const WORD w = words[firstWord + i / 2];
            // An even i takes the word's low byte and an odd i its high byte, so an odd held ends
            // on a low byte alone.
            out[at + i] = static_cast<BYTE>((i & 1) ? w >> 8 : w);
        }
    }
}

// Only grows out to the offset to. Output already at or past it is left as it is.
void PadZeros(std::vector<BYTE>& out, std::uint64_t to) {
    if (out.size() < to) out.resize(static_cast<std::size_t>(to), 0);
}

// Copies the run's records into one block file. The version and the four counts are then taken
// from the version argument and the vectors' sizes, so the header agrees with the blocks
// BuildZoz600 writes.
void LayOutBlocks(const RunData& run, int version, std::vector<BYTE>& out) {
    tagZOZ_FILE600 file;
    file.header = run.header;
    file.runHeader = run.runHeader;
    file.testInfo = run.testInfo;
    file.testInfoExt = run.testInfoExt;
    file.loggerInfo = run.loggerInfo;
    file.measures = run.measures;
    file.measureExts = run.measureExts;
    file.laps = run.laps;
    file.lapExts = run.lapExts;
    file.runs = run.runs;
    file.ccs = run.ccs;
    file.header.version = static_cast<WORD>(version);
    file.header.measureCount = static_cast<SHORT>(file.measures.size());
    file.header.lapCount = static_cast<SHORT>(file.laps.size());
    file.runHeader.runCount = static_cast<WORD>(file.runs.size());
    file.runHeader.ccCount = static_cast<WORD>(file.ccs.size());
    // The sample length comes from the header, not from the words held. Missing words are written
    // as zeros and extra words are dropped. For example, 3 measures, 10 laps, 1 run, 2 ccs and
    // 5000 bytes give a file length of 17640.
    const std::size_t sampleBytes = run.header.sampleDataLength;
    file.header.fileLength = static_cast<DWORD>(
        Zoz600SampleOffset(file.measures.size(), file.laps.size(), file.runs.size(), file.ccs.size()) + sampleBytes);
    std::vector<BYTE> samples;
    AppendSampleBytes(samples, run.rawSamples, 0, sampleBytes);
    out = BuildZoz600(file, samples.data(), samples.size());
}

// The flat layout is header, test info, measures, laps, then samples, with no run header or
// extension records. For example, 2 measures, 3 laps and 900 sample bytes give 510 + 2*668 + 3*134
// + 900 = 3148 bytes.
void LayOutFlat(const RunData& run, int version, std::vector<BYTE>& out) {
    const std::size_t sampleBytes = run.header.sampleDataLength;
    out.clear();
    tagZOZ_HEADER header = run.header;
    header.version = static_cast<WORD>(version);
    header.measureCount = static_cast<SHORT>(run.measures.size());
    header.lapCount = static_cast<SHORT>(run.laps.size());
    header.fileLength = static_cast<DWORD>(ZozFlatRecordsLength(run.measures.size(), run.laps.size()) + sampleBytes);
    out.reserve(ZozFlatRecordsLength(run.measures.size(), run.laps.size()) + sampleBytes);
    AppendZozRecord(out, header);
    AppendZozRecord(out, run.testInfo);
    for (const tagZOZ_MEASURE& m : run.measures)
        AppendZozRecord(out, m);
    for (const tagZOZ_LAP& lap : run.laps)
        AppendZozRecord(out, lap);
    AppendSampleBytes(out, run.rawSamples, 0, sampleBytes);
}

// The records of versions 500 and 550 (header and run header written again
// once the data offset and length are known).
void AppendPaddedRecords(std::vector<BYTE>& out, const RunData& run, const tagZOZ_HEADER& header) {
    // Each measure and lap is followed by its extension record. A missing extension is written as
    // a default record, so the pairs stay aligned when the extension vectors are shorter.
    AppendZozRecord(out, header);
    AppendZozRecord(out, run.runHeader);
    AppendZozRecord(out, run.testInfo);
    AppendZozRecord(out, run.testInfoExt);
    for (std::size_t i = 0; i < run.measures.size(); ++i) {
        AppendZozRecord(out, run.measures[i]);
        AppendZozRecord(out, i < run.measureExts.size() ? run.measureExts[i] : tagZOZ_MEASURE_EXT());
    }
    for (std::size_t i = 0; i < run.laps.size(); ++i) {
        AppendZozRecord(out, run.laps[i]);
        AppendZozRecord(out, i < run.lapExts.size() ? run.lapExts[i] : tagZOZ_LAP_EXT());
    }
}

// withSamples is false for 500 and true for 550. Both layouts need the kept tail, and 550 also
// needs measures 0 and 1.
LONG LayOutPadded(const RunData& run, int version, bool withSamples, std::vector<BYTE>& out, DWORD* dataOffset) {
    if (withSamples && run.measures.size() < 2) return kZozErrorWriting;
    if (!run.keptTail) return kZozErrorWriting;
    const std::vector<BYTE>& kept = *run.keptTail;
    tagZOZ_HEADER header = run.header;
    tagZOZ_RUNHEADER runHeader = run.runHeader;
    header.version = static_cast<WORD>(version);
    header.measureCount = static_cast<SHORT>(run.measures.size());
    header.lapCount = static_cast<SHORT>(run.laps.size());
    out.clear();
    AppendPaddedRecords(out, run, header);
    if (withSamples) {
        // Measure 0 at the first boundary, measure 1 at the next boundary that
        // measure 0 does not reach: the same places the reader uses.
        const std::uint64_t first = ZozNextPadBoundary(out.size());
        const std::size_t bytes0 = 2 * static_cast<std::size_t>(run.measures[0].sampleCount);
        const std::size_t bytes1 = 2 * static_cast<std::size_t>(run.measures[1].sampleCount);
        const std::uint64_t second =
            first + std::max<std::uint64_t>(kZozPadding, (bytes0 + kZozPadding - 1) / kZozPadding * kZozPadding);
        PadZeros(out, first);
        AppendSampleBytes(out, run.rawSamples, 0, bytes0);
        PadZeros(out, second);
        // Measure 1's words start in rawSamples right after measure 0's, at word bytes0/2.
        AppendSampleBytes(out, run.rawSamples, bytes0 / 2, bytes1);
    }
    // A next boundary counted from an exact boundary is a whole area further on. With 64 KiB
    // areas, a 500 file's 2048 record bytes put the tail at 65536. A 550 file whose two measures
    // each fit one area puts it at 3 * 65536.
    const std::uint64_t dataAt = ZozNextPadBoundary(out.size());
    PadZeros(out, dataAt);
    runHeader.dataOffset = static_cast<DWORD>(dataAt);
    header.fileLength = static_cast<DWORD>(dataAt + kept.size());
    // The header and run header appended first are overwritten in place now that dataOffset and
    // fileLength are known. This needs out to hold the records already.
    header.Write(out.data());
    runHeader.Write(out.data() + kZoz500RunHeaderOffset);
    out.insert(out.end(), kept.begin(), kept.end());
    if (dataOffset) *dataOffset = runHeader.dataOffset;
    return kZozOk;
}

} // namespace

// An unknown version writes nothing. An exception thrown while laying out, or a layout value
// outside the switch, ends as kZozErrorWriting.
LONG WriteZozBytes(const RunData& run, int version, std::vector<BYTE>& out, DWORD* dataOffset) {
    const tagZOZ_VERSION* entry = FindZozVersion(version);
    if (!entry) return kZozUnknownVersion;
    try {
        switch (entry->layout) {
        case ZozLayout::kValues: // read into the version-451 layout
            // The header carries version 451, not the version asked for.
            LayOutFlat(run, 451, out);
            return kZozOk;
        case ZozLayout::kFlat: LayOutFlat(run, version, out); return kZozOk;
        case ZozLayout::kImage: return LayOutPadded(run, version, false, out, dataOffset);
        case ZozLayout::kPadded: return LayOutPadded(run, version, true, out, dataOffset);
        case ZozLayout::kBlocks: LayOutBlocks(run, version, out); return kZozOk;
        }
    } catch (const std::exception&) {
    }
    return kZozErrorWriting;
}

// The layout is chosen by the run's own header version, and the records are written as they stand.
LONG WriteZozHead(const RunData& run, std::vector<BYTE>& out) {
    const tagZOZ_VERSION* entry = FindZozVersion(run.header.version);
    if (!entry) return kZozUnknownVersion;
    out.clear();
    switch (entry->layout) {
    case ZozLayout::kValues:
    case ZozLayout::kFlat:
        AppendZozRecord(out, run.header);
        AppendZozRecord(out, run.testInfo);
        break;
    case ZozLayout::kImage:
    case ZozLayout::kPadded:
        AppendZozRecord(out, run.header);
        AppendZozRecord(out, run.runHeader);
        AppendZozRecord(out, run.testInfo);
        AppendZozRecord(out, run.testInfoExt);
        break;
    case ZozLayout::kBlocks: {
        // The block layout writes three checksummed blocks: header and run header, then test info
        // and its extension, then logger info. The body buffer is reused, and each assign resizes
        // and zeroes it.
        std::vector<BYTE> body(tagZOZ_HEADER::kSize + tagZOZ_RUNHEADER::kSize);
        run.header.Write(body.data());
        run.runHeader.Write(body.data() + tagZOZ_HEADER::kSize);
        AppendZozBlock(out, kZozTagRD, body.data(), tagZOZ_HEADER::kSize, body.data() + tagZOZ_HEADER::kSize,
                       tagZOZ_RUNHEADER::kSize);
        body.assign(tagZOZ_TESTINFO::kSize + tagZOZ_TESTINFO_EXT::kSize, 0);
        run.testInfo.Write(body.data());
        run.testInfoExt.Write(body.data() + tagZOZ_TESTINFO::kSize);
        AppendZozBlock(out, kZozTagPP, body.data(), tagZOZ_TESTINFO::kSize, body.data() + tagZOZ_TESTINFO::kSize,
                       tagZOZ_TESTINFO_EXT::kSize);
        body.assign(tagZOZ_LOGGERINFO::kSize, 0);
        run.loggerInfo.Write(body.data());
        AppendZozBlock(out, kZozTagII, body.data(), body.size());
        break;
    }
    }
    return kZozOk;
}

// The read goes into a throwaway RunData. Only the result code is kept.
LONG CheckZozBytesOpen(const std::vector<BYTE>& bytes, const std::string& path) {
    RunData probe;
    return ReadZozBytes(bytes, path, probe);
}

LONG WriteZozFile(const RunData& run, int version, const std::string& path) {
    std::vector<BYTE> bytes;
    if (const LONG code = WriteZozBytes(run, version, bytes); code != kZozOk) return code;
    // Any refusal from the read-back is reported as kZozErrorWriting, and the file on disk is not
    // touched.
    if (CheckZozBytesOpen(bytes, path) != kZozOk) return kZozErrorWriting;
    return platform::AtomicRewrite(path, bytes) ? kZozOk : kZozErrorWriting;
}

} // namespace trelvo
