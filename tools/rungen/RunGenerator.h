#pragma once
// Writes a long version-600 run file: a main header, one measure per channel,
// one lap per minute in one run, then the samples, channel after channel.
#include <cstdint>
#include <string>

namespace rungen {

struct LongRunPlan {
    double hours = 2.0;
    int channels = 30;
    int rateCode = 5; // 100 samples per second
    std::uint32_t lapMs = 60000;
    // The sensors of a real session: table and polynomial sensors, units the
    // configuration database converts, a thermocouple with its cold junction,
    // a GPS measure (10 records per second, on a circuit) and one math
    // channel. Off: every channel is a plain linear one after a speed.
    bool mixedSensors = false;
    // The test information stored in the file.
    std::string vehicle = "Generated vehicle";
    std::string track = "Generated track";
    std::string driver = "Generated driver";
    std::string testName = "Long run";
    std::string comment;
    // The run's own texts: its notes, weather notes and readings notes (a run
    // without them gets the analysis program's defaults written into its
    // file when it is first shown).
    std::string runNotes;
    std::string weatherNotes;
    std::string readingsNotes;
    // When the run began, in seconds since 1970 UTC (the header's date text is
    // its local time); 0 gives the time the file is written.
    std::int64_t startTime = 0;
};

// The header's date text of a time: local "%d-%m-%y %H:%M:%S".
std::string RunDateText(std::int64_t startTime);

// Samples per second of a sampling-frequency code (0 for codes outside the table).
int SamplesPerSecond(int rateCode);

// Writes the file; false when it cannot be written.
bool GenerateLongRun600(const std::string& path, const LongRunPlan& plan);

// The sample session of a new program folder: a short run file in
// <programFolder>/DATA and the first-start list "FileToAdd.kjs" that names it,
// so that the first start puts it into the tests database. The run file's
// name is sampleFileName. Its run carries all its texts, so that showing it
// never rewrites the shipped file.
inline constexpr const char* kSampleFileName = "FennoSample.zoz";
LongRunPlan SamplePlan();
bool WriteSampleProgramData(const std::string& programFolder);

} // namespace rungen
