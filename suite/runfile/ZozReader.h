#pragma once
// The run-file readers: one entry that reads a file (from a path or from
// memory) into a RunData, the opening's checks of its head, and the readers
// of each layout behind them, chosen by the version table. Every count,
// length and offset from the file is checked against the file's real size
// before it is used; every sample area is read by ReadZozSampleArea.
//
// Result codes are those of the run-file error table (ZozErrorText):
// 1 the file cannot be read or does not hold what its header says, 2 an
// unknown version, 3 a block with a wrong byte sum, 4 to 10 the opening's
// checks of the head.
#include <cstdint>
#include <string>
#include <vector>

#include "suite/runfile/RunData.h"
#include "suite/runfile/ZozCodec.h"

namespace trelvo {

// What a read found beside the run's content.
struct tagZOZ_READ_INFO {
    // The file's entry in the version table; null until its head was read.
    const tagZOZ_VERSION* version = nullptr;
    // A stored value (file length, sample-data length) was corrected: the
    // run in memory differs from the file.
    bool corrected = false;
    // Flat layout: math channels stored without their values, removed.
    int droppedMathChannels = 0;
    // Bytes of converted values the measures need (GPS measures aside).
    std::uint64_t convertedBytes = 0;
};

// Reads the file's layout (the head parsed again from the opened file): the
// records, and unless recordsOnly the samples (raw words, the stored values of
// versions up to 320, the kept tail of versions 500 and 550). What the file's
// records say is taken as read, with the format's own corrections (derived
// header values, the file's real length and name, the run id of the flat
// layout's laps, stored math channels without values dropped, measure 1 of
// logger model 4); normalising the laps and runs is left to the caller.
LONG ReadZozLayout(CZozImage& image, RunData& run, bool recordsOnly, tagZOZ_READ_INFO* info = nullptr);

// The opening's checks of a head already in run (header, run header) for a
// file of length bytes: 4 signature, 5 stored length, 8 no laps, 9 no
// measures, 10 no runs. With path: also 6 read-only and 7 a name of 40 bytes
// or more (shownPath's name when the file is checked before it takes it).
LONG CheckZozHead(const RunData& run, std::uint64_t length, const std::string* path,
                  const std::string* shownPath = nullptr);

// Reads a whole run file, as the opening does: head, the head's checks (the
// file's attributes and name among them), then its layout with the samples.
// kZozOk or the first refusal's code.
LONG ReadZozFile(const std::string& path, RunData& run, tagZOZ_READ_INFO* info = nullptr);
// The same for bytes in memory that would be the file at path (no attributes
// to check).
LONG ReadZozBytes(const std::vector<BYTE>& bytes, const std::string& path, RunData& run,
                  tagZOZ_READ_INFO* info = nullptr);

// Whether a run file just written opens again, read whole by the reader above
// under the name it is to take (finalPath): kZozOk or the code an opening
// would give.
LONG CheckZozFileOpens(const std::string& path, const std::string& finalPath);

// The language key and English text of a run-file code (the language table
// is "MSG_TABLE"); a code without its own entry gets the generic error's.
struct tagZOZ_ERROR_TEXT {
    const char* key;
    const char* text;
};
tagZOZ_ERROR_TEXT ZozErrorText(LONG code);

// Grows the raw words to what the logger measures address, refusing (1) a
// need beyond dataBound bytes of data really present, then sets the raw
// offsets.
LONG EnsureZozRawWords(RunData& run, std::uint64_t dataBound);

} // namespace trelvo
