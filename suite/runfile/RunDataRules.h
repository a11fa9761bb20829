#pragma once
// Rules over a run's content that the codec and the analysis program share:
// what the measures address (raw words, converted values, sample bytes), the
// header values derived from the records, the file length the header implies,
// the speed reference, and the removal of math channels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/runfile/RunData.h"

namespace trelvo {

// Largest converted buffer any logger's run can need; a header that asks for
// more is damaged.
inline constexpr std::uint64_t kZozMaxConvertedBytes = 1ull << 30;

// Logger measures held in the records (the header's count within the records).
std::size_t ZozLoggerMeasures(const RunData& run);
// Raw words the logger measures address (a GPS sample is 16 words).
std::uint64_t ZozLoggerRawWords(const RunData& run);
// Converted values every measure but the GPS measure needs.
std::uint64_t ZozConvertedFloats(const RunData& run);
// Sample bytes a version-600 file of this run would carry (gpsFull: a GPS
// sample counts its 32 bytes, else 2).
std::uint64_t ZozSampleBytes(const RunData& run, bool gpsFull);
// The file length the header's version and counts imply.
std::uint64_t ZozRunFileLength(const RunData& run);
// Brings the header's derived values (math-channel count, sample-data length
// of the flat layout or of GPS samples, total time, converted length) in line
// with the records; gives how many changed.
int ZozDeriveHeaderValues(RunData& run);
// Makes the first speed measure (sensor types 1, 2, 38, 93 or kind 3) the
// speed reference, unless keep and the current one is such a measure; false
// when there is none.
bool ZozPickSpeedReference(RunData& run, bool keep);
// Drops the math channels: the measure count becomes the logger measures',
// the converted length that of their samples, the stored length follows.
void ZozRemoveMathChannels(RunData& run);
// A logger measure's raw words (null when the run holds none for it).
const WORD* ZozRawWordsOf(const RunData& run, int measure);
// Each logger measure's first raw word, one after the other.
void ZozSetRawOffsets(RunData& run);
// Puts the last component of path into the header's file name.
void ZozPutFileName(RunData& run, const std::string& path);

} // namespace trelvo
