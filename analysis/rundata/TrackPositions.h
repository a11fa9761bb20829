#pragma once
// The points of a run's track: the track position record, the reader of the
// position log that may lie beside a run file without GPS data, and the
// resampling of a track to one point every 100 ms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "suite/runfile/ZozBuffer.h"

namespace trelvo {

// One track point (a new record is all zero): position, velocity (m/s) and
// three words, the last one the time of the point in ms from the start.
struct tagTRACK_POSITION {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double vz = 0.0;
    std::array<std::int32_t, 3> words{};

    std::int32_t Time() const { return words[2]; }
};

// Bounds of a position log and of a resampled track.
inline constexpr std::size_t kMaxPositionLogPoints = 1000000;
inline constexpr std::size_t kMaxPositionLogLine = 1024;
inline constexpr std::int32_t kMaxTrackTimeMs = 24 * 3600 * 1000;
inline constexpr std::size_t kMaxTrackPoints = kMaxTrackTimeMs / 100 + 1;

// The position log of a run file: its path with the last three characters
// replaced by "txt" (a path already ending in "txt", in any case, unchanged).
std::string PositionLogPath(const std::string& runPath);

// One point line of a position log: time in ms, the two further words (the
// second written as an integer followed by ".000000"), three values that are
// not kept, then x, y, z, vx, vy, vz, separated by white space; whatever
// follows (a word that is not kept) is ignored. False when a field is
// missing, malformed or out of range, or the time is negative or beyond a day.
bool ParsePositionLogLine(std::string_view line, tagTRACK_POSITION& point);

// Parses a whole log held in memory: the first line must contain "log_ck";
// every following line that parses is one point, at most
// kMaxPositionLogPoints of them; lines longer than kMaxPositionLogLine
// bytes are skipped. False when the first line is not a log's.
bool ParsePositionLog(std::string_view text, std::vector<tagTRACK_POSITION>& points);

// Reads a log file in pieces (nothing beyond the point bound is read). False
// when it cannot be opened or is not a position log.
bool ReadPositionLog(const std::string& path, std::vector<tagTRACK_POSITION>& points);

// Resamples points to one every 100 ms: (last point's time) / 100 + 1 points
// (at most kMaxTrackPoints), each interpolated linearly between the two
// consecutive source points that enclose its time (the end pairs extended
// beyond the source's times); a single source point is copied. The further
// words are interpolated and truncated. Only indexes inside both arrays are
// touched. False (out empty) without points or with a negative last time.
bool ResampleTrack(const std::vector<tagTRACK_POSITION>& in, std::vector<tagTRACK_POSITION>& out);
// The same resampling with the result replacing the points, the same values
// bit for bit. A source at least as dense as the result (a GPS track of ten
// records a second or more) is resampled where it lies, without a second
// array; any other through a copy. False (points empty) as above.
bool ResampleTrackInPlace(ZozVector<tagTRACK_POSITION>& points);

} // namespace trelvo
