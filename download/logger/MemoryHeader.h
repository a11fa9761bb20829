#pragma once
// The memory header of the record-area loggers (the 256-byte answer to the
// memory-header command): its parts as the record-area image keeps them, and
// the sizes of the record, sample and names areas to read.
#include <cstdint>

#include "platform/WinTypes.h"

namespace scarvon {

struct MemoryAreaSizes {
    // Record bytes, sample bytes, names bytes, their total, and a running count
    // the area reads use for their progress.
    std::uint64_t value[5] = {};
    std::uint64_t RecordBytes() const { return value[0]; }
    std::uint64_t SampleBytes() const { return value[1]; }
    std::uint64_t NamesBytes() const { return value[2]; }
    std::uint64_t Total() const { return value[3]; }
};

struct MemoryRingGeometry {
    DWORD recordRingLength = 0; // records
    DWORD sampleRingLength = 0; // bytes
    DWORD namesEntryCount = 0;
    DWORD namesEntrySize = 0;
};

// Splits a header: bytes 0..31, the ring pointers (bytes 64..89), the geometry
// (128..143) and the area sizes, each rounded up to whole 256-byte blocks when
// it is not whole already. Result 5 when the record and sample areas are both
// empty, else 0.
int SplitMemoryHeader(const BYTE header[256], BYTE block[32], BYTE ringPointers[26],
                      MemoryRingGeometry& geometry, MemoryAreaSizes& sizes);

// Asks the logger for its memory header and splits it: 0, 5 (memory empty),
// 7 (announce failed), 11 (command failed) or 12 (read failed).
int ReadMemoryHeaderParts(BYTE block[32], BYTE ringPointers[26], MemoryRingGeometry& geometry,
                          MemoryAreaSizes& sizes);

} // namespace scarvon
