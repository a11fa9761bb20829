#pragma once
// The run-file writers: one entry that lays a RunData out as a file of a
// given version (the version table chooses the layout), the head of a layout
// alone, and the whole write with its guard: what is written is read back by
// the reader first, and a file that would not open again is not written.
#include <string>
#include <vector>

#include "suite/runfile/RunData.h"
#include "suite/runfile/ZozCodec.h"

namespace trelvo {

// Lays run out as a file of version: versions up to 451 in the flat layout
// (the values layout is read into it), 500 with the kept tail on the first
// boundary behind the records, 550 with measures 0 and 1 on boundaries and the
// kept tail on the next one, 600 in blocks. The header written carries the
// records' counts and the length laid out; dataOffset (500, 550) receives
// where the kept tail went. kZozOk, kZozUnknownVersion, or kZozErrorWriting:
// a 550 file needs two measures, 500 and 550 the kept tail.
LONG WriteZozBytes(const RunData& run, int version, std::vector<BYTE>& out, DWORD* dataOffset = nullptr);

// What precedes the measures, in the layout of the run's version, from the
// run's head records as they are (no count or length is changed).
LONG WriteZozHead(const RunData& run, std::vector<BYTE>& out);

// Whether bytes would open again as the file at path: the reader with the
// opening's checks of the head (the file's attributes aside). kZozOk or the code.
LONG CheckZozBytesOpen(const std::vector<BYTE>& bytes, const std::string& path);

// Writes run as a file of version at path: laid out, read back (a file that
// would not open again is not written: kZozErrorWriting), then put in place
// through a temporary file and a rename.
LONG WriteZozFile(const RunData& run, int version, const std::string& path);

} // namespace trelvo
