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
};

// Samples per second of a sampling-frequency code (0 for codes outside the table).
int SamplesPerSecond(int rateCode);

// Writes the file; false when it cannot be written.
bool GenerateLongRun600(const std::string& path, const LongRunPlan& plan);

} // namespace rungen
