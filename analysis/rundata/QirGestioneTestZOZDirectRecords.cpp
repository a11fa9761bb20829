// Readers of one record straight from a run file, at the offset its version's
// layout gives, without loading the run. Each gives 1 read, 0 when the file
// cannot be read or holds no such record (index beyond its count, file too
// short), -1 when the version has no records of that kind.
#include <algorithm>
#include <exception>

#include "analysis/rundata/QirGestioneTestZOZ.h"

namespace trelvo {

namespace {

enum class DirectRecord {
    kLapExt,
    kRun,
    kCc,
    kLap,
    kMeasure,
    kMeasureExt,
    kTestInfo,
    kTestInfoExt,
    kLoggerInfo,
    kRunHeader
};

// Where a record lies in a file of the given layout and head; false when the
// layout has no such record (position stays untouched), and count receives
// how many the file holds.
bool RecordPlace(ZozLayout layout, const tagZOZ_HEAD& head, DirectRecord kind, std::uint64_t index,
                 std::uint64_t* position, std::uint64_t* count) {
    const std::uint64_t measures = static_cast<std::uint64_t>(std::max<SHORT>(head.header.measureCount, 0));
    const std::uint64_t laps = static_cast<std::uint64_t>(std::max<SHORT>(head.header.lapCount, 0));
    const std::uint64_t body = tagZOZ_BLOCKHEADER::kSize;
    *count = 1;
    switch (layout) {
    case ZozLayout::kValues:
        switch (kind) {
        case DirectRecord::kTestInfo:
            *position = kZoz451TestInfoOffset;
            return true;
        case DirectRecord::kLap:
            *count = laps;
            *position =
                kZoz451MeasuresOffset + tagZOZ_OLDMEASURE::kSize * measures + tagZOZ_LAP::kSize * index;
            return true;
        default:
            return false; // its measures are older descriptors
        }
    case ZozLayout::kFlat:
        switch (kind) {
        case DirectRecord::kTestInfo:
            *position = kZoz451TestInfoOffset;
            return true;
        case DirectRecord::kMeasure:
            *count = measures;
            *position = kZoz451MeasuresOffset + tagZOZ_MEASURE::kSize * index;
            return true;
        case DirectRecord::kLap:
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
        case DirectRecord::kRunHeader:
            *position = kZoz500RunHeaderOffset;
            return true;
        case DirectRecord::kTestInfo:
            *position = kZoz500TestInfoOffset;
            return true;
        case DirectRecord::kTestInfoExt:
            *position = kZoz500TestInfoExtOffset;
            return true;
        case DirectRecord::kMeasure:
        case DirectRecord::kMeasureExt:
            *count = measures;
            *position = kZoz500MeasuresOffset + measureStride * index +
                        (kind == DirectRecord::kMeasureExt ? tagZOZ_MEASURE::kSize : 0);
            return true;
        case DirectRecord::kLap:
        case DirectRecord::kLapExt:
            *count = laps;
            *position = lapsAt + lapStride * index + (kind == DirectRecord::kLapExt ? tagZOZ_LAP::kSize : 0);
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
        case DirectRecord::kRunHeader:
            *position = body + tagZOZ_HEADER::kSize;
            return true;
        case DirectRecord::kTestInfo:
            *position = kZoz600PPOffset + body;
            return true;
        case DirectRecord::kTestInfoExt:
            *position = kZoz600PPOffset + body + tagZOZ_TESTINFO::kSize;
            return true;
        case DirectRecord::kLoggerInfo:
            *position = kZoz600IIOffset + body;
            return true;
        case DirectRecord::kMeasure:
        case DirectRecord::kMeasureExt:
            *count = measures;
            *position = kZoz600MeasuresOffset + kZozBlockMMSize * index + body +
                        (kind == DirectRecord::kMeasureExt ? tagZOZ_MEASURE::kSize : 0);
            return true;
        case DirectRecord::kLap:
        case DirectRecord::kLapExt:
            *count = laps;
            *position = lapsAt + kZozBlockGGSize * index + body +
                        (kind == DirectRecord::kLapExt ? tagZOZ_LAP::kSize : 0);
            return true;
        case DirectRecord::kRun:
            *count = runs;
            *position = runsAt + kZozBlockRRSize * index + body;
            return true;
        case DirectRecord::kCc:
            *count = head.runHeader.ccCount;
            *position = ccsAt + kZozBlockCCSize * index + body;
            return true;
        }
        return false;
    }
    }
    return false;
}

template <class Record> LONG ReadDirect(const std::string& path, DirectRecord kind, int index, Record* out) {
    if (!out || index < 0) return 0;
    try {
        CZozImage image;
        if (!image.Open(path)) return 0;
        tagZOZ_HEAD head;
        const LONG code = ParseZozHead(image, head);
        // A head block with a wrong sum still places the records.
        if (code != CQirGestioneTestZOZ::kAllOk && code != CQirGestioneTestZOZ::kChecksumError) return 0;
        std::uint64_t position = 0, count = 0;
        if (!RecordPlace(head.version->layout, head, kind, static_cast<std::uint64_t>(index), &position,
                         &count))
            return -1;
        if (static_cast<std::uint64_t>(index) >= count) return 0;
        const BYTE* p = image.Bytes(position, Record::kSize);
        if (!p) return 0;
        out->Read(p);
        return 1;
    } catch (const CFileException&) {
    } catch (const std::exception&) {
    }
    return 0;
}

} // namespace

LONG CQirGestioneTestZOZ::ReadLapExtDirect(const std::string& path, int lap, tagZOZ_LAP_EXT* record) {
    return ReadDirect(path, DirectRecord::kLapExt, lap, record);
}

LONG CQirGestioneTestZOZ::ReadRunDirect(const std::string& path, int run, tagZOZ_RUN* record) {
    return ReadDirect(path, DirectRecord::kRun, run, record);
}

LONG CQirGestioneTestZOZ::ReadCcDirect(const std::string& path, int cc, tagZOZ_CC* record) {
    return ReadDirect(path, DirectRecord::kCc, cc, record);
}

LONG CQirGestioneTestZOZ::ReadLapDirect(const std::string& path, int lap, tagZOZ_LAP* record) {
    return ReadDirect(path, DirectRecord::kLap, lap, record);
}

LONG CQirGestioneTestZOZ::ReadMeasureDirect(const std::string& path, int measure, tagZOZ_MEASURE* record) {
    return ReadDirect(path, DirectRecord::kMeasure, measure, record);
}

LONG CQirGestioneTestZOZ::ReadMeasureExtDirect(const std::string& path, int measure,
                                               tagZOZ_MEASURE_EXT* record) {
    return ReadDirect(path, DirectRecord::kMeasureExt, measure, record);
}

LONG CQirGestioneTestZOZ::ReadTestInfoDirect(const std::string& path, tagZOZ_TESTINFO* record) {
    return ReadDirect(path, DirectRecord::kTestInfo, 0, record);
}

LONG CQirGestioneTestZOZ::ReadTestInfoExtDirect(const std::string& path, tagZOZ_TESTINFO_EXT* record) {
    return ReadDirect(path, DirectRecord::kTestInfoExt, 0, record);
}

LONG CQirGestioneTestZOZ::ReadLoggerInfoDirect(const std::string& path, tagZOZ_LOGGERINFO* record) {
    return ReadDirect(path, DirectRecord::kLoggerInfo, 0, record);
}

LONG CQirGestioneTestZOZ::ReadRunHeaderDirect(const std::string& path, tagZOZ_RUNHEADER* record) {
    return ReadDirect(path, DirectRecord::kRunHeader, 0, record);
}

} // namespace trelvo
