#pragma once
// The content of one run file as the codec reads and writes it: the records
// that precede the measures, the measure, lap, run and CC records, and the
// logger measures' raw samples (16-bit words, each logger measure from its
// offset on). Plain data: what the analysis program derives from it
// (converted values, distance, track, lap tables) is kept beside it.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "suite/runfile/RunFileRecords.h"
#include "suite/runfile/ZozBuffer.h"

namespace trelvo {

struct RunData {
    // The code page of the file's texts: the file code page when the file was
    // read (or the data made). The run's texts are read and written in it, so
    // a run read before a language change is written back with its own bytes.
    platform::CodePage codePage = platform::FileCodePage();

    tagZOZ_HEADER header;
    tagZOZ_RUNHEADER runHeader;
    tagZOZ_LOGGERINFO loggerInfo;
    tagZOZ_TESTINFO testInfo;
    tagZOZ_TESTINFO_EXT testInfoExt;

    std::vector<tagZOZ_MEASURE> measures;
    std::vector<tagZOZ_MEASURE_EXT> measureExts;
    std::vector<tagZOZ_LAP> laps;
    std::vector<tagZOZ_LAP_EXT> lapExts;
    std::vector<tagZOZ_RUN> runs;
    std::vector<tagZOZ_CC> ccs;
    ZozWordBuffer rawSamples;            // the sample data as 16-bit words
    std::vector<std::size_t> rawOffsets; // per logger measure, in words

    // Versions 100 to 320 store each logger measure's converted values instead
    // of raw samples: here in measure order, each measure's sample count of
    // them (empty for every other version).
    std::vector<float> storedValues;
    // Versions 500 and 550: the bytes the file keeps behind its records and
    // samples (from runHeader.dataOffset to its end; in 500 the older
    // logger's memory image), written back behind them. Empty when the
    // samples were not read or the stored offset lay past the file's end.
    std::optional<std::vector<BYTE>> keptTail;
};

} // namespace trelvo
