/*
 * Asks a record-area logger for its 256-byte memory header and splits it. The header gives the
 * block and ring pointers to keep, the ring geometry, and the sizes of the record, sample and
 * names areas. The two commands and the pipe read must run in that order before the split.
 */
#include "download/logger/MemoryHeader.h"

#include <cstring>

#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace scarvon {

int SplitMemoryHeader(const BYTE header[256], BYTE block[32], BYTE ringPointers[26],
                      MemoryRingGeometry& geometry, MemoryAreaSizes& sizes) {
    std::memcpy(block, header, 32);
    std::memcpy(ringPointers, header + 64, 26);
    geometry.recordRingLength = platform::le::U32(header, 128);
    geometry.sampleRingLength = platform::le::U32(header, 132);
    geometry.namesEntryCount = platform::le::U32(header, 136);
    geometry.namesEntrySize = platform::le::U32(header, 140);

    // Ring distances in 64-bit arithmetic so that no logger value wraps them.
    const std::uint64_t first = platform::le::U16(header, 64), last = platform::le::U16(header, 66);
    // A last pointer below the first has wrapped the ring. For example, first 10, last 4 and a
    // ring of 20 give 4 + 20 − 10 = 14 records.
    const std::uint64_t records = last >= first ? last - first : last + geometry.recordRingLength - first;
    const std::uint64_t start = platform::le::U32(header, 72), end = platform::le::U32(header, 76);
    const std::uint64_t samples = end >= start ? end - start : end + geometry.sampleRingLength - start;
    sizes = MemoryAreaSizes{};
    // Each record takes 64 bytes. Three records give 192 bytes, rounded up to one 256-byte block.
    sizes.value[0] = RoundUpToWholeBlocks(records * 64);
    sizes.value[1] = RoundUpToWholeBlocks(samples);
    sizes.value[2] =
        RoundUpToWholeBlocks(static_cast<std::uint64_t>(geometry.namesEntryCount) * geometry.namesEntrySize);
    sizes.value[3] = sizes.value[0] + sizes.value[1] + sizes.value[2];
    // The progress count in value[4] stays zero from the reset above.
    return sizes.value[0] == 0 && sizes.value[1] == 0 ? 5 : 0;
}

int ReadMemoryHeaderParts(BYTE block[32], BYTE ringPointers[26], MemoryRingGeometry& geometry,
                          MemoryAreaSizes& sizes) {
    if (!SendLoggerCommand(14, kSubMemoryHeader, 0, 0, 0, 0, 0, 0)) return 11;
    if (!SendLoggerCommand(12, 1, 0, 256, 0, 0, 0, 0)) return 7;
    Sleep(500);
    BYTE header[256];
    if (ReadPipe81(header, sizeof header) == -1) return 12;
    return SplitMemoryHeader(header, block, ringPointers, geometry, sizes);
}

} // namespace scarvon
