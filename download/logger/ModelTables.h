#pragma once
// Static tables keyed by the logger's model code (download method, dialog
// kind, converter type, channel flag; run-file capacities) and the sample-rate
// table. The memory-layout families are the link's (download/link/LoggerFamilies.h).
#include <cstddef>

#include "suite/runfile/SampleRates.h"
#include "platform/WinTypes.h"

namespace scarvon {

struct ModelDispatchRow {
    LONG model;
    LONG downloadMethod;
    LONG dialogKind;
    LONG converterType;
    LONG channelFlag;
};

struct ModelZozParamRow {
    LONG model;
    LONG measures;
    LONG laps;
    LONG runs;
    LONG ccRecords;
    LONG sampleBytes;
};

// The sampling-frequency table is the run data's (suite/runfile/SampleRates.h).
using trelvo::SampleRateRow;

constexpr std::size_t kModelTableRows = 59;
using trelvo::kSampleRateRows;

extern const ModelDispatchRow ModelDispatchTable[kModelTableRows];
extern const ModelZozParamRow ModelZozParamTable[kModelTableRows];
inline constexpr const auto& SampleRateTable = trelvo::kSampleRateTable;

// Columns of ModelDispatchTable; 0 for a model not in the table.
LONG GetModelDownloadMethod(LONG model);
LONG GetModelDialogKind(LONG model);
LONG GetModelConverterType(LONG model);
LONG GetModelFlag(LONG model);
// The row, or null.
const ModelZozParamRow* GetModelZozParams(LONG model);
// The row whose code equals code as a 16-bit value, or null.
const SampleRateRow* FindSampleRate(LONG code);

} // namespace scarvon
