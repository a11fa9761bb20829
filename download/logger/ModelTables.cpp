/*
 * Maps a logger model code to its download settings by a linear search over two fixed 59-row
 * tables that list the same model codes in the same order. Each dispatch getter runs the one
 * shared search and returns a single column, or 0 when the code is absent. For the channel flag,
 * whose stored value is often 0, an unknown model therefore looks like a listed one.
 * GetModelZozParams returns the whole capacity row or null, and FindSampleRate hands its code on
 * to the run-data library's sample-rate search.
 */
#include "download/logger/ModelTables.h"

namespace scarvon {

// Rows with equal values are grouped; every model code stands in one row.
const ModelDispatchRow ModelDispatchTable[kModelTableRows] = {
    {1, 1, 1, 1, 0},     {2, 1, 1, 1, 0},     {3, 1, 1, 1, 0},     {4, 1, 1, 1, 0},     {5, 1, 1, 1, 0},
    {6, 1, 1, 1, 0},     {7, 1, 1, 1, 0},     {9, 1, 1, 1, 0},     {10, 1, 1, 1, 0},    {11, 1, 1, 1, 0},
    {12, 1, 1, 1, 0},    {13, 1, 1, 1, 0},    {14, 1, 1, 1, 0},    {15, 1, 1, 1, 0},    {16, 1, 1, 1, 0},
    {17, 1, 1, 1, 0},    {18, 1, 1, 1, 0},    {19, 1, 1, 1, 0},    {22, 1, 1, 1, 0},    {23, 1, 1, 1, 0},
    {24, 1, 1, 1, 0},    {25, 1, 1, 1, 0},    {41, 1, 1, 1, 0},    {43, 1, 1, 1, 0},    {44, 1, 1, 1, 0},
    {46, 1, 1, 1, 0},    {52, 1, 1, 1, 0},    {10001, 1, 1, 1, 0}, {10002, 1, 1, 1, 0}, {10052, 1, 1, 1, 0},
    {10101, 1, 1, 1, 0}, {10102, 1, 1, 1, 0}, {10103, 1, 1, 1, 0}, {21, 2, 1, 2, 0},    {27, 2, 1, 2, 0},
    {28, 2, 1, 2, 0},    {29, 2, 1, 2, 0},    {33, 2, 1, 2, 0},    {34, 2, 1, 2, 0},    {35, 2, 1, 2, 0},
    {36, 2, 1, 2, 0},    {45, 2, 1, 4, 0},    {48, 3, 2, 3, 0},    {37, 4, 1, 5, 0},    {38, 4, 1, 5, 0},
    {42, 4, 1, 5, 0},    {50, 4, 1, 5, 0},    {51, 4, 1, 5, 0},    {301, 5, 3, 6, 1},   {302, 7, 1, 9, 1},
    {320, 7, 1, 8, 0},   {101, 8, 4, 10, 0},  {111, 8, 4, 10, 0},  {311, 9, 5, 11, 0},  {312, 9, 5, 11, 0},
    {313, 9, 5, 11, 0},  {315, 9, 5, 11, 0},  {398, 9, 5, 11, 0},  {399, 9, 5, 11, 0},
};

// Only models 301, 302 and 320 carry nonzero capacities here. Every other listed model has an
// all-zero row, so for those models a caller gets zeros, not null.
const ModelZozParamRow ModelZozParamTable[kModelTableRows] = {
    {1, 0, 0, 0, 0, 0},
    {2, 0, 0, 0, 0, 0},
    {3, 0, 0, 0, 0, 0},
    {4, 0, 0, 0, 0, 0},
    {5, 0, 0, 0, 0, 0},
    {6, 0, 0, 0, 0, 0},
    {7, 0, 0, 0, 0, 0},
    {9, 0, 0, 0, 0, 0},
    {10, 0, 0, 0, 0, 0},
    {11, 0, 0, 0, 0, 0},
    {12, 0, 0, 0, 0, 0},
    {13, 0, 0, 0, 0, 0},
    {14, 0, 0, 0, 0, 0},
    {15, 0, 0, 0, 0, 0},
    {16, 0, 0, 0, 0, 0},
    {17, 0, 0, 0, 0, 0},
    {18, 0, 0, 0, 0, 0},
    {19, 0, 0, 0, 0, 0},
    {22, 0, 0, 0, 0, 0},
    {23, 0, 0, 0, 0, 0},
    {24, 0, 0, 0, 0, 0},
    {25, 0, 0, 0, 0, 0},
    {41, 0, 0, 0, 0, 0},
    {43, 0, 0, 0, 0, 0},
    {44, 0, 0, 0, 0, 0},
    {46, 0, 0, 0, 0, 0},
    {52, 0, 0, 0, 0, 0},
    {10001, 0, 0, 0, 0, 0},
    {10002, 0, 0, 0, 0, 0},
    {10052, 0, 0, 0, 0, 0},
    {10101, 0, 0, 0, 0, 0},
    {10102, 0, 0, 0, 0, 0},
    {10103, 0, 0, 0, 0, 0},
    {21, 0, 0, 0, 0, 0},
    {27, 0, 0, 0, 0, 0},
    {28, 0, 0, 0, 0, 0},
    {29, 0, 0, 0, 0, 0},
    {33, 0, 0, 0, 0, 0},
    {34, 0, 0, 0, 0, 0},
    {35, 0, 0, 0, 0, 0},
    {36, 0, 0, 0, 0, 0},
    {45, 0, 0, 0, 0, 0},
    {48, 0, 0, 0, 0, 0},
    {37, 0, 0, 0, 0, 0},
    {38, 0, 0, 0, 0, 0},
    {42, 0, 0, 0, 0, 0},
    {50, 0, 0, 0, 0, 0},
    {51, 0, 0, 0, 0, 0},
    {301, 10, 2000, 255, 1, 200000},
    {302, 0, 20000, 255, 1, 11184808},
    {320, 4, 20000, 255, 1, 11184808},
    {101, 0, 0, 0, 0, 0},
    {111, 0, 0, 0, 0, 0},
    {311, 0, 0, 0, 0, 0},
    {312, 0, 0, 0, 0, 0},
    {313, 0, 0, 0, 0, 0},
    {315, 0, 0, 0, 0, 0},
    {398, 0, 0, 0, 0, 0},
    {399, 0, 0, 0, 0, 0},
};

namespace {

// Returns the first row whose code matches, and codes are unique in the table. A lookup costs at
// most 59 comparisons, and each getter below searches again rather than sharing a found row.
const ModelDispatchRow* FindDispatch(LONG model) {
    for (const auto& row : ModelDispatchTable)
        if (row.model == model) return &row;
    return nullptr;
}

} // namespace

LONG GetModelDownloadMethod(LONG model) {
    const auto* row = FindDispatch(model);
    // Example: model 48 gives download method 3 here, and dialog kind 2 and converter type 3 from
    // the getters below; model 8, absent from the table, gives 0 from every getter.
    return row ? row->downloadMethod : 0;
}

LONG GetModelDialogKind(LONG model) {
    const auto* row = FindDispatch(model);
    return row ? row->dialogKind : 0;
}

LONG GetModelConverterType(LONG model) {
    const auto* row = FindDispatch(model);
    return row ? row->converterType : 0;
}

LONG GetModelFlag(LONG model) {
    const auto* row = FindDispatch(model);
    // 1 only for models 301 and 302; 0 for every other listed model and for any unknown one.
    return row ? row->channelFlag : 0;
}

// Same search as FindDispatch but over the capacity table. Model 301 yields 10 measures, 2000
// laps, 255 runs, 1 CC record and 200000 sample bytes; an absent code yields null.
const ModelZozParamRow* GetModelZozParams(LONG model) {
    for (const auto& row : ModelZozParamTable)
        if (row.model == model) return &row;
    return nullptr;
}

const SampleRateRow* FindSampleRate(LONG code) {
    // Forwards the code unchanged to the run-data library, so both programs look sample rates up
    // in the one table.
    return trelvo::FindSampleRateRow(code);
}

} // namespace scarvon
