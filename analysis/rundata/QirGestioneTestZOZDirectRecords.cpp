// Readers of one record straight from a run file, without loading the run:
// the codec's ReadZozRecord (suite/runfile/ZozDirectRecords). Each gives 1
// read, 0 when the file cannot be read or holds no such record, -1 when the
// version has no records of that kind.
#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "suite/runfile/ZozDirectRecords.h"

namespace trelvo {

LONG CQirGestioneTestZOZ::ReadLapExtDirect(const std::string& path, int lap, tagZOZ_LAP_EXT* record) {
    return ReadZozRecord(path, ZozDirectRecord::kLapExt, lap, record);
}

LONG CQirGestioneTestZOZ::ReadRunDirect(const std::string& path, int run, tagZOZ_RUN* record) {
    return ReadZozRecord(path, ZozDirectRecord::kRun, run, record);
}

LONG CQirGestioneTestZOZ::ReadCcDirect(const std::string& path, int cc, tagZOZ_CC* record) {
    return ReadZozRecord(path, ZozDirectRecord::kCc, cc, record);
}

LONG CQirGestioneTestZOZ::ReadLapDirect(const std::string& path, int lap, tagZOZ_LAP* record) {
    return ReadZozRecord(path, ZozDirectRecord::kLap, lap, record);
}

LONG CQirGestioneTestZOZ::ReadMeasureDirect(const std::string& path, int measure, tagZOZ_MEASURE* record) {
    return ReadZozRecord(path, ZozDirectRecord::kMeasure, measure, record);
}

LONG CQirGestioneTestZOZ::ReadMeasureExtDirect(const std::string& path, int measure,
                                               tagZOZ_MEASURE_EXT* record) {
    return ReadZozRecord(path, ZozDirectRecord::kMeasureExt, measure, record);
}

LONG CQirGestioneTestZOZ::ReadTestInfoDirect(const std::string& path, tagZOZ_TESTINFO* record) {
    return ReadZozRecord(path, ZozDirectRecord::kTestInfo, 0, record);
}

LONG CQirGestioneTestZOZ::ReadTestInfoExtDirect(const std::string& path, tagZOZ_TESTINFO_EXT* record) {
    return ReadZozRecord(path, ZozDirectRecord::kTestInfoExt, 0, record);
}

LONG CQirGestioneTestZOZ::ReadLoggerInfoDirect(const std::string& path, tagZOZ_LOGGERINFO* record) {
    return ReadZozRecord(path, ZozDirectRecord::kLoggerInfo, 0, record);
}

LONG CQirGestioneTestZOZ::ReadRunHeaderDirect(const std::string& path, tagZOZ_RUNHEADER* record) {
    return ReadZozRecord(path, ZozDirectRecord::kRunHeader, 0, record);
}

} // namespace trelvo
