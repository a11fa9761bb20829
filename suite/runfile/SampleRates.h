#pragma once
// The sampling-frequency codes: one table for the run file's channel records
// (codes 0..12) and for the download program's logger configuration, which
// adds two codes of channels that are not recorded (102 "No_Mem_10", 110
// "No_Mem_0"). Header only, so that the download program links nothing of the
// run data for it.
#include <cstddef>
#include <iterator>

#include "platform/WinTypes.h"

namespace trelvo {

struct SampleRateRow {
    WORD code;
    WORD rateHz;   // samples per second (0: not recorded)
    WORD periodMs; // sample period (32000: not recorded)
    const char* label;
    WORD order; // position in the download program's lists
    const char* longLabel;
};

inline constexpr SampleRateRow kSampleRateTable[] = {
    {0, 1, 1000, "1 Hz", 2, "1 Hz"},          {1, 2, 500, "2 Hz", 3, "2 Hz"},
    {2, 10, 100, "10 Hz", 7, "10 Hz"},        {3, 20, 50, "20 Hz", 9, "20 Hz"},
    {4, 50, 20, "50 Hz", 10, "50 Hz"},        {5, 100, 10, "100 Hz", 11, "100 Hz"},
    {6, 200, 5, "200 Hz", 12, "200 Hz"},      {7, 500, 2, "500 Hz", 13, "500 Hz"},
    {8, 1000, 1, "1000 Hz", 14, "1000 Hz"},   {9, 5, 200, "5 Hz", 5, "5 Hz"},
    {10, 0, 32000, "No_Mem", 0, "No_Mem"},    {11, 4, 250, "4 Hz", 4, "4 Hz"},
    {12, 8, 125, "8 Hz", 6, "8 Hz"},          {102, 10, 100, "No_Mem", 8, "No_Mem_10"},
    {110, 0, 32000, "No_Mem", 1, "No_Mem_0"},
};
inline constexpr std::size_t kSampleRateRows = std::size(kSampleRateTable);
// The codes a run file's channel record may hold.
inline constexpr SHORT kLastZozFrequencyCode = 12;

// The row whose code equals code as a 16-bit value, or null.
constexpr const SampleRateRow* FindSampleRateRow(LONG code) {
    const WORD key = static_cast<WORD>(code);
    for (const SampleRateRow& row : kSampleRateTable)
        if (row.code == key) return &row;
    return nullptr;
}

} // namespace trelvo
