#include "suite/runfile/ZozDirectRecords.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "suite/runfile/ZozCodec.h"

namespace trelvo {

namespace {

// Where a record lies in a file of the given layout and head; false when the
// layout has no such record (position stays untouched), and count receives
// how many the file holds.
bool RecordPlace(ZozLayout layout, const tagZOZ_HEAD& head, ZozDirectRecord kind, std::uint64_t index,
                 std::uint64_t* position, std::uint64_t* count) {
    const std::uint64_t measures = static_cast<std::uint64_t>(std::max<SHORT>(head.header.measureCount, 0));
    const std::uint64_t laps = static_cast<std::uint64_t>(std::max<SHORT>(head.header.lapCount, 0));
    const std::uint64_t body = tagZOZ_BLOCKHEADER::kSize;
    *count = 1;
    switch (layout) {
    case ZozLayout::kValues:
        switch (kind) {
        case ZozDirectRecord::kTestInfo:
            *position = kZoz451TestInfoOffset;
            return true;
        case ZozDirectRecord::kLap:
            *count = laps;
            *position =
                kZoz451MeasuresOffset + tagZOZ_OLDMEASURE::kSize * measures + tagZOZ_LAP::kSize * index;
            return true;
        default:
            return false; // its measures are older descriptors
        }
    case ZozLayout::kFlat:
        switch (kind) {
        case ZozDirectRecord::kTestInfo:
            *position = kZoz451TestInfoOffset;
            return true;
        case ZozDirectRecord::kMeasure:
            *count = measures;
            *position = kZoz451MeasuresOffset + tagZOZ_MEASURE::kSize * index;
            return true;
        case ZozDirectRecord::kLap:
            *count = laps;
            *position = kZoz451MeasuresOffset + tagZOZ_MEASURE::kSize * measures + tagZOZ_LAP::kSize * index;
            return true;
        default:
            return false;
        }
    case ZozLayout::kImage:
    case ZozLayout::kPadded: {
        const std::uint64_t measureStride = tagZOZ_MEASURE::kSize + tagZOZ_MEASURE_EXT::kSize;
        const std::uint64_t lapStride = tagZOZ_LAP::kSize + tagZOZ_LAP_EXT::kSize;
        const std::uint64_t lapsAt = kZoz500MeasuresOffset + measureStride * measures;
        switch (kind) {
        case ZozDirectRecord::kRunHeader:
            *position = kZoz500RunHeaderOffset;
            return true;
        case ZozDirectRecord::kTestInfo:
            *position = kZoz500TestInfoOffset;
            return true;
        case ZozDirectRecord::kTestInfoExt:
            *position = kZoz500TestInfoExtOffset;
            return true;
        case ZozDirectRecord::kMeasure:
        case ZozDirectRecord::kMeasureExt:
            *count = measures;
            *position = kZoz500MeasuresOffset + measureStride * index +
                        (kind == ZozDirectRecord::kMeasureExt ? tagZOZ_MEASURE::kSize : 0);
            return true;
        case ZozDirectRecord::kLap:
        case ZozDirectRecord::kLapExt:
            *count = laps;
            *position = lapsAt + lapStride * index + (kind == ZozDirectRecord::kLapExt ? tagZOZ_LAP::kSize : 0);
            return true;
        default:
            return false;
        }
    }
    case ZozLayout::kBlocks: {
        const std::uint64_t runs = head.runHeader.runCount;
        const std::uint64_t lapsAt = kZoz600MeasuresOffset + kZozBlockMMSize * measures;
        const std::uint64_t runsAt = lapsAt + kZozBlockGGSize * laps;
        const std::uint64_t ccsAt = runsAt + kZozBlockRRSize * runs;
        switch (kind) {
        case ZozDirectRecord::kRunHeader:
            *position = body + tagZOZ_HEADER::kSize;
            return true;
        case ZozDirectRecord::kTestInfo:
            *position = kZoz600PPOffset + body;
            return true;
        case ZozDirectRecord::kTestInfoExt:
            *position = kZoz600PPOffset + body + tagZOZ_TESTINFO::kSize;
            return true;
        case ZozDirectRecord::kLoggerInfo:
            *position = kZoz600IIOffset + body;
            return true;
        case ZozDirectRecord::kMeasure:
        case ZozDirectRecord::kMeasureExt:
            *count = measures;
            *position = kZoz600MeasuresOffset + kZozBlockMMSize * index + body +
                        (kind == ZozDirectRecord::kMeasureExt ? tagZOZ_MEASURE::kSize : 0);
            return true;
        case ZozDirectRecord::kLap:
        case ZozDirectRecord::kLapExt:
            *count = laps;
            *position = lapsAt + kZozBlockGGSize * index + body +
                        (kind == ZozDirectRecord::kLapExt ? tagZOZ_LAP::kSize : 0);
            return true;
        case ZozDirectRecord::kRun:
            *count = runs;
            *position = runsAt + kZozBlockRRSize * index + body;
            return true;
        case ZozDirectRecord::kCc:
            *count = head.runHeader.ccCount;
            *position = ccsAt + kZozBlockCCSize * index + body;
            return true;
        }
        return false;
    }
    }
    return false;
}

} // namespace

LONG ReadZozRecordBytes(const std::string& path, ZozDirectRecord kind, int index, std::size_t size, BYTE* dest) {
    if (!dest || index < 0) return 0;
    try {
        CZozImage image;
        if (!image.Open(path)) return 0;
        tagZOZ_HEAD head;
        const LONG code = ParseZozHead(image, head);
        if (code != kZozOk && code != kZozChecksumError) return 0;
        std::uint64_t position = 0, count = 0;
        if (!RecordPlace(head.version->layout, head, kind, static_cast<std::uint64_t>(index), &position, &count))
            return -1;
        if (static_cast<std::uint64_t>(index) >= count) return 0;
        const BYTE* p = image.Bytes(position, size);
        if (!p) return 0;
        std::memcpy(dest, p, size);
        return 1;
    } catch (const CFileException&) {
    } catch (const std::exception&) {
    }
    return 0;
}

} // namespace trelvo
