#pragma once
// One record straight from a run file, at the offset its version's layout
// gives, without reading the run.
#include <string>

#include "platform/WinTypes.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

enum class ZozDirectRecord {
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

// Copies the size bytes of record index of a kind into dest: 1 read, 0 when
// the file cannot be read or holds no such record (index beyond its count,
// file too short), -1 when its version has no records of that kind. A head
// block with a wrong sum still places the records.
LONG ReadZozRecordBytes(const std::string& path, ZozDirectRecord kind, int index, std::size_t size, BYTE* dest);

// The same, decoded into record.
template <class Record> LONG ReadZozRecord(const std::string& path, ZozDirectRecord kind, int index, Record* record) {
    if (!record) return 0;
    BYTE bytes[Record::kSize];
    const LONG result = ReadZozRecordBytes(path, kind, index, Record::kSize, bytes);
    if (result == 1) record->Read(bytes);
    return result;
}

} // namespace trelvo
