/*
 * Finds one record of a run file by arithmetic and copies its bytes without reading the run.
 * ReadZozRecordBytes opens the file and parses its head, then asks RecordPlace for an offset.
 * RecordPlace computes that offset from the layout table and the head's counts: the measures start
 * at measuresAt, the laps follow the measures, and in the block layout the RR blocks and then the
 * CC blocks follow the laps. The bytes at that offset are then copied into dest.
 */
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
    // Negative counts in a damaged header count as zero, so they cannot wrap into huge offsets.
    const std::uint64_t measures = static_cast<std::uint64_t>(std::max<SHORT>(head.header.measureCount, 0));
    const std::uint64_t laps = static_cast<std::uint64_t>(std::max<SHORT>(head.header.lapCount, 0));
    const tagZOZ_LAYOUT_INFO& info = ZozLayoutInfo(layout);
    const bool blocks = layout == ZozLayout::kBlocks;
    const bool padded = layout == ZozLayout::kImage || layout == ZozLayout::kPadded;
    // A block's body follows its block header.
    const std::uint64_t body = blocks ? tagZOZ_BLOCKHEADER::kSize : 0;
    // With measuresAt 100, measureStride 50 and 3 measures, the laps start at 100 + 50 * 3 = 250.
    const std::uint64_t lapsAt = info.measuresAt + info.measureStride * measures;
    const std::uint64_t runsAt = lapsAt + info.lapStride * laps;
    const std::uint64_t runs = head.runHeader.runCount;
    *count = 1;
    switch (kind) {
    case ZozDirectRecord::kTestInfo:
        *position = blocks ? kZoz600PPOffset + body : padded ? kZoz500TestInfoOffset : kZoz451TestInfoOffset;
        return true;
    case ZozDirectRecord::kTestInfoExt:
        if (!blocks && !padded) return false;
        *position = blocks ? kZoz600PPOffset + body + tagZOZ_TESTINFO::kSize : kZoz500TestInfoExtOffset;
        return true;
    case ZozDirectRecord::kRunHeader:
        if (!blocks && !padded) return false;
        *position = blocks ? body + tagZOZ_HEADER::kSize : kZoz500RunHeaderOffset;
        return true;
    case ZozDirectRecord::kLoggerInfo:
        if (!blocks) return false;
        *position = kZoz600IIOffset + body;
        return true;
    case ZozDirectRecord::kMeasure:
    case ZozDirectRecord::kMeasureExt:
        // The values layout's measures are older descriptors; the flat one has no second part.
        if (layout == ZozLayout::kValues || (kind == ZozDirectRecord::kMeasureExt && !blocks && !padded)) return false;
        *count = measures;
        *position = info.measuresAt + info.measureStride * index + body +
                    (kind == ZozDirectRecord::kMeasureExt ? tagZOZ_MEASURE::kSize : 0);
        return true;
    case ZozDirectRecord::kLap:
    case ZozDirectRecord::kLapExt:
        if (kind == ZozDirectRecord::kLapExt && !blocks && !padded) return false;
        *count = laps;
        *position = lapsAt + info.lapStride * index + body + (kind == ZozDirectRecord::kLapExt ? tagZOZ_LAP::kSize : 0);
        return true;
    case ZozDirectRecord::kRun:
        if (!blocks) return false;
        *count = runs;
        *position = runsAt + kZozBlockRRSize * index + body;
        return true;
    case ZozDirectRecord::kCc:
        if (!blocks) return false;
        *count = head.runHeader.ccCount;
        *position = runsAt + kZozBlockRRSize * runs + kZozBlockCCSize * index + body;
        return true;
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
        // The position is only arithmetic, so an index past the count is rejected here, before any
        // read.
        if (static_cast<std::uint64_t>(index) >= count) return 0;
        // A count that claims more records than the file holds is caught here, because Bytes gives
        // null past the file's end.
        const BYTE* p = image.Bytes(position, size);
        if (!p) return 0;
        std::memcpy(dest, p, size);
        return 1;
    } catch (const CFileException&) {
    } catch (const std::exception&) {
    }
    // Exceptions thrown while opening or reading end here too, with the same 0 as any other read
    // failure.
    return 0;
}

} // namespace trelvo
