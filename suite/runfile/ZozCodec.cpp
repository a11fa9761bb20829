/*
 * Reads a run file's head and sample data according to its layout. FindZozVersion maps the stored
 * version to a layout, and ZozLayoutInfo gives that layout's measure offset and per-measure and
 * per-lap strides. ParseZozHead fetches the head through CZozImage::Bytes, reads the head records
 * at the layout's offsets and, for version 600, checks the block sums. CZozImage serves bytes
 * either from a caller's vector or from a file whose leading bytes it caches in m_head; ReadInto
 * copies ranges that reach past that cache. ReadZozSampleArea joins stretches of sample bytes into
 * one word buffer of little-endian values and zeroes what follows them.
 */
#include "suite/runfile/ZozCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "platform/ByteOrder.h"

namespace trelvo {

namespace {

// For each layout: where the measure descriptors start, and the stride of one measure and one lap.
// For versions 500 and 550 the strides are 668+356 = 1024 and 134+122 = 256; for blocks they are
// the MM and GG block sizes, which include the 32-byte block header.
constexpr tagZOZ_LAYOUT_INFO kLayouts[] = {
    {ZozLayout::kValues, kZoz451MeasuresOffset, tagZOZ_OLDMEASURE::kSize, tagZOZ_LAP::kSize},
    {ZozLayout::kFlat, kZoz451MeasuresOffset, tagZOZ_MEASURE::kSize, tagZOZ_LAP::kSize},
    {ZozLayout::kImage, kZoz500MeasuresOffset, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize,
     tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize},
    {ZozLayout::kPadded, kZoz500MeasuresOffset, tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize,
     tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize},
    {ZozLayout::kBlocks, kZoz600MeasuresOffset, kZozBlockMMSize, kZozBlockGGSize},
};

} // namespace

// The version table: the only place that maps a stored version to its layout.
// Versions up to 320 are converted to 451 when read, so they are written as 451.
const tagZOZ_VERSION* FindZozVersion(int version) {
    static const tagZOZ_VERSION kVersions[] = {
        {100, ZozLayout::kValues}, {200, ZozLayout::kValues}, {320, ZozLayout::kValues},
        {400, ZozLayout::kFlat},   {450, ZozLayout::kFlat},   {451, ZozLayout::kFlat},
        {500, ZozLayout::kImage},  {550, ZozLayout::kPadded}, {600, ZozLayout::kBlocks},
    };
    // A version not in the table gives null, which ParseZozHead reports as kZozUnknownVersion.
    for (const tagZOZ_VERSION& v : kVersions)
        if (v.version == version) return &v;
    return nullptr;
}

const tagZOZ_LAYOUT_INFO& ZozLayoutInfo(ZozLayout layout) {
    for (const tagZOZ_LAYOUT_INFO& info : kLayouts)
        if (info.layout == layout) return info;
    // A layout with no row gets the kFlat row.
    return kLayouts[1];
}

// The head is everything before the first measure; for blocks, 2272 = RD 1056 + PP 1056 + II 160.
std::size_t ZozHeadLength(ZozLayout layout) {
    return ZozLayoutInfo(layout).measuresAt;
}

bool ZozBlockSumMatches(const BYTE* block, std::size_t bodySize) {
    tagZOZ_BLOCKHEADER header;
    header.Read(block);
    // The checksum covers the body only, not the 32-byte block header.
    return ZozByteSum(block + tagZOZ_BLOCKHEADER::kSize, bodySize) == header.checksum;
}

bool ZozHeadSumsMatch(const BYTE* bytes, std::size_t size) {
    struct BlockSpan {
        std::size_t at;
        std::size_t body;
    };
    // The body sizes fill each block exactly: RD 150+874 = 1024 = 1056-32, PP 360+664 = 1024, II
    // 128 = 160-32.
    constexpr BlockSpan kSpans[] = {
        {0, tagZOZ_HEADER::kSize + tagZOZ_RUNHEADER::kSize},
        {kZoz600PPOffset, tagZOZ_TESTINFO::kSize + tagZOZ_TESTINFO_EXT::kSize},
        {kZoz600IIOffset, tagZOZ_LOGGERINFO::kSize},
    };
    bool match = true;
    for (const BlockSpan& span : kSpans) {
        // A buffer too short for a block counts as a mismatch; the loop still checks the remaining
        // blocks.
        if (size < span.at + tagZOZ_BLOCKHEADER::kSize + span.body) {
            match = false;
            continue;
        }
        if (!ZozBlockSumMatches(bytes + span.at, span.body)) match = false;
    }
    return match;
}

LONG ParseZozHead(CZozImage& image, tagZOZ_HEAD& head) {
    // Reset so that records the layout does not hold keep their defaults.
    head = tagZOZ_HEAD();
    const BYTE* main = image.Bytes(0, tagZOZ_HEADER::kSize);
    if (!main) return kZozErrorOpening;
    head.header.Read(main);
    // The version sits at a fixed offset in the main header, so it can be read before the layout,
    // and thus the head length, is known.
    head.version = FindZozVersion(platform::le::U16(main, kZozVersionOffset));
    if (!head.version) return kZozUnknownVersion;
    const ZozLayout layout = head.version->layout;
    // A later Bytes call may grow m_head and move it, so main is not used after this point.
    const BYTE* p = image.Bytes(0, ZozHeadLength(layout));
    if (!p) return kZozErrorOpening;
    switch (layout) {
    case ZozLayout::kValues:
    case ZozLayout::kFlat:
        head.testInfo.Read(p + kZoz451TestInfoOffset);
        break;
    case ZozLayout::kImage:
    case ZozLayout::kPadded:
        head.runHeader.Read(p + kZoz500RunHeaderOffset);
        head.testInfo.Read(p + kZoz500TestInfoOffset);
        head.testInfoExt.Read(p + kZoz500TestInfoExtOffset);
        break;
    case ZozLayout::kBlocks: {
        // In version 600 the main header and run header lie inside the RD block's body, after its
        // block header.
        const BYTE* rd = p + tagZOZ_BLOCKHEADER::kSize;
        const BYTE* pp = p + kZoz600PPOffset + tagZOZ_BLOCKHEADER::kSize;
        head.header.Read(rd);
        // The block layout makes the file version 600, whatever the copy
        // inside the main header says; every later step goes by the layout.
        head.header.version = head.version->version;
        head.runHeader.Read(rd + tagZOZ_HEADER::kSize);
        head.testInfo.Read(pp);
        head.testInfoExt.Read(pp + tagZOZ_TESTINFO::kSize);
        head.loggerInfo.Read(p + kZoz600IIOffset + tagZOZ_BLOCKHEADER::kSize);
        // The records are filled even when the sums fail, so the caller still sees them alongside
        // kZozChecksumError.
        if (!ZozHeadSumsMatch(p, ZozHeadLength(layout))) return kZozChecksumError;
        break;
    }
    }
    return kZozOk;
}

// ---------------------------------------------------------------------------

void CZozImage::OpenMemory(const std::vector<BYTE>& bytes, const std::string& path) {
    m_head.clear();
    m_path = path;
    // Only a pointer is kept: the vector must outlive this image and stay unchanged while it is
    // read.
    m_memory = &bytes;
    m_length = bytes.size();
}

bool CZozImage::Open(const std::string& path) {
    m_head.clear();
    m_memory = nullptr;
    m_path = path;
    if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
    try {
        m_length = m_file.GetLength();
    } catch (const CFileException&) {
        m_file.Abort();
        return false;
    }
    return true;
}

const BYTE* CZozImage::Bytes(std::uint64_t at, std::uint64_t size) {
    // In memory mode the pointer goes straight into the caller's vector, with no caching.
    if (m_memory) return Fits(at, size) ? m_memory->data() + at : nullptr;
    if (!m_file.IsOpen() || !Fits(at, size)) return nullptr;
    const std::uint64_t end = at + size;
    // The cache only grows, and only the missing stretch from have to end is read; the reserve at
    // least doubles the capacity so that repeated small extensions do not reallocate each time.
    if (end > m_head.size()) {
        const std::size_t have = m_head.size();
        try {
            if (end > m_head.capacity()) m_head.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(end, 2 * have)));
            m_head.resize(static_cast<std::size_t>(end));
            m_file.Seek(static_cast<std::int64_t>(have), CFile::begin);
            std::uint64_t done = have;
            while (done < end) {
                // Reads are done in chunks of at most 2^30 bytes, since Read takes a UINT count.
                const UINT chunk = static_cast<UINT>(std::min<std::uint64_t>(end - done, 1u << 30));
                if (m_file.Read(m_head.data() + done, chunk) != chunk) throw std::exception();
                done += chunk;
            }
        } catch (...) {
            // On failure the cache returns to its earlier length, so the bytes it already held
            // remain valid.
            m_head.resize(have);
            return nullptr;
        }
    }
    return m_head.data() + at;
}

bool CZozImage::ReadInto(std::uint64_t at, std::uint64_t size, void* dest) {
    if (m_memory) {
        if (!Fits(at, size)) return false;
        if (size > 0) std::memcpy(dest, m_memory->data() + at, static_cast<std::size_t>(size));
        return true;
    }
    if (!m_file.IsOpen() || !Fits(at, size)) return false;
    auto* out = static_cast<BYTE*>(dest);
    // What was read already is copied; the rest comes from the file.
    if (at < m_head.size()) {
        const std::uint64_t held = std::min<std::uint64_t>(size, m_head.size() - at);
        std::memcpy(out, m_head.data() + at, static_cast<std::size_t>(held));
        out += held;
        at += held;
        size -= held;
    }
    try {
        m_file.Seek(static_cast<std::int64_t>(at), CFile::begin);
        while (size > 0) {
            const UINT chunk = static_cast<UINT>(std::min<std::uint64_t>(size, 1u << 30));
            if (m_file.Read(out, chunk) != chunk) return false;
            out += chunk;
            size -= chunk;
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool ReadZozSamples(CZozImage& image, std::uint64_t at, std::uint64_t bytes, WORD* words) {
    if (!image.ReadInto(at, bytes, words)) return false;
    // ReadInto wrote only bytes bytes, so the high byte of the last word is left unset. For bytes
    // = 5, words[2] becomes the fifth byte alone.
    if (bytes & 1) {
        // The last word of an odd length holds only its low byte.
        const std::size_t last = static_cast<std::size_t>(bytes / 2);
        BYTE low = 0;
        std::memcpy(&low, reinterpret_cast<BYTE*>(words) + bytes - 1, 1);
        words[last] = low;
    }
    // The file is little-endian: on a big-endian host each whole word is swapped in place, while
    // the odd last word, already set as a value, is left out of the count.
    if constexpr (std::endian::native == std::endian::big) {
        const std::size_t count = static_cast<std::size_t>(bytes / 2);
        for (std::size_t i = 0; i < count; ++i)
            words[i] = platform::le::U16(reinterpret_cast<const BYTE*>(words + i), 0);
    }
    return true;
}

LONG ReadZozSampleArea(CZozImage& image, std::initializer_list<tagZOZ_SAMPLE_AREA> areas, ZozWordBuffer& words) {
    std::uint64_t total = 0;
    for (const tagZOZ_SAMPLE_AREA& area : areas) {
        if (!image.Fits(area.at, area.bytes)) return kZozErrorOpening;
        total += area.bytes;
    }
    // Each stretch but the last holds whole words (an odd one would shift the
    // next stretch by a byte).
    const std::uint64_t filled = (total + 1) / 2;
    try {
        // The buffer only grows, and then by kZozBufferSlack extra words; its new elements are not
        // zeroed by resize.
        if (words.size() < filled) words.resize(static_cast<std::size_t>(filled) + kZozBufferSlack);
    } catch (const std::exception&) {
        return kZozErrorOpening;
    }
    std::uint64_t word = 0;
    for (const tagZOZ_SAMPLE_AREA& area : areas) {
        if (!ReadZozSamples(image, area.at, area.bytes, words.data() + word)) return kZozErrorOpening;
        word += area.bytes / 2;
    }
    // Zeroes every word past the data, including the slack and anything left from an earlier,
    // larger read into the same buffer.
    std::fill(words.begin() + static_cast<std::ptrdiff_t>(filled), words.end(), 0);
    return kZozOk;
}

} // namespace trelvo
