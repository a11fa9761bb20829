#pragma once
// A described session: what a logger recorded, from which the generator builds
// the logger's memory and the image files a download would produce.
#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

struct LapDescription {
    std::uint32_t timeMs = 60000;
    std::vector<std::uint32_t> splitsMs; // from the lap start, at most 5 kept
    int kind = 1;                        // lap kind / end code family
};

struct RunDescription {
    int runId = 1; // 1..15 on the block loggers
    int year = 2024, month = 5, day = 12, hour = 14, minute = 30;
    int perRunValue = 0; // stored byte (the converters scale it)
    std::vector<LapDescription> laps;
};

struct ChannelDescription {
    std::string name;
    std::string unit;
    int sensorCode = 0;
    int rateHz = 10; // samples per second (page loggers)
    float scaleStart = 0.0f, scaleEnd = 100.0f;
    // Sample value at a time in ms (12 bits are kept).
    std::uint16_t base = 100;
    std::uint16_t amplitude = 50;
};

struct SessionDescription {
    int model = 301;
    std::uint32_t loggerId = 123456;
    std::uint32_t firmware = 0x1314; // release 13.14
    std::string loggerText = "SIM LOGGER";
    std::string driver = "Mario Rossi";
    std::string track = "Lonato";
    std::vector<std::string> trackNames; // extra names stored in the logger
    std::vector<std::string> names;      // the record-area loggers' 50 names
    std::vector<RunDescription> runs;
    std::vector<ChannelDescription> channels; // page loggers: up to 24
    int splitPoints = 2;
    // Identification choices (they decide where the logger keeps the rest of its record).
    std::uint16_t memoryKind = 0; // word at 28; 0 picks the model's default
    std::uint16_t familyKey = 0;  // word at 30; 0 picks the model's default
    std::uint16_t memoryType = 1; // word at 36 (page count code of the page loggers)
};

// A small session for a model: two runs of a few laps with splits, the
// model's channels, names and dates.
SessionDescription DefaultSession(int model);

} // namespace imagegen
