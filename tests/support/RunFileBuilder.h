#pragma once
// Test-side builders of run files (.zoz) of every version and of older-logger
// memory images, written from the file layouts alone: they share no code with
// the product's readers and writers, so a fault in those shows up as a
// disagreement instead of cancelling out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct RunFileMeasure {
    std::string name = "RPM";
    std::string unit = "rpm";
    std::int16_t sensorType = 67;
    std::int16_t kind = 1;
    std::int16_t frequencyCode = 5; // 100 samples per second
    // Raw samples of a logger measure (a GPS measure, type 2000: 16 words per sample).
    std::vector<std::uint16_t> samples;
    // Sample count written; -1: from samples (GPS: samples / 16).
    std::int64_t sampleCount = -1;
    // Versions 100 to 320: the converted values of the measure.
    std::vector<float> values;
    std::array<float, 5> params{};
    float gain = 1.0f;
    float offset = 0.0f;
    std::uint32_t mathStoredFlag = 0; // measure field 656
    std::uint32_t value30 = 0;
};

struct RunFileLap {
    std::uint32_t duration = 60000;
    std::uint32_t lapTime = 0; // 0: the reader takes the duration
    std::int16_t number = 1;
    std::uint8_t kind = 1;
    std::int16_t runId = 1;
    std::int16_t enabled = 1;
    std::uint32_t selected = 0;
    std::uint32_t sampleCount = 0;
    std::array<std::uint32_t, 10> splits{};
    std::uint32_t histogramShown = 0; // second part, offset 100
};

struct RunFileRun {
    std::int16_t id = 1;
    std::string name;
    std::int64_t dateTime = 0;
    float airTemperature = 0.0f;
};

struct RunFilePlan {
    int version = 600;
    std::string fileName = "run.zoz"; // written into the header
    std::string dateText = "03-07-09 14:05:00";
    std::string vehicle = "Kart 1";
    std::string track = "Track A";
    std::string driver = "Driver A";
    std::string testName = "Test A";
    std::string comment = "Comment";
    std::string championship = "Cup";
    std::uint32_t totalTime = 0;
    std::int16_t loggerMeasures = -1; // -1: every measure is a logger measure
    std::int16_t speedReference = -1;
    std::uint8_t loggerModel = 11;
    std::uint32_t loggerNumber138 = 0x00220200;
    std::uint16_t loggerValue136 = 0;
    std::uint8_t flags134 = 0x80;
    std::vector<RunFileMeasure> measures;
    std::vector<RunFileLap> laps;
    std::vector<RunFileRun> runs; // version 600
    int ccCount = 0;              // version 600
    // Version 500: the older logger's memory image; version 550: the trailing data.
    std::vector<std::uint8_t> trailing;
    // Version 500: the sample-data length the header states (the decoded samples).
    std::uint32_t decodedSampleBytes = 0;
    // Overrides for damaged files: the stored length and the sample-data length.
    std::int64_t storedLength = -1;
    std::int64_t sampleDataLength = -1;
    std::int64_t convertedLength = -1;
};

// The bytes of the run file described, in plan.version's layout.
std::vector<std::uint8_t> BuildRunFile(const RunFilePlan& plan);

// Offsets of a version-600 file (for tests that damage single blocks).
std::size_t Zoz600LapBlockOffset(const RunFilePlan& plan, std::size_t lap);
std::size_t Zoz600SampleOffsetOf(const RunFilePlan& plan);

// A typical small run: two logger measures of 100 and 50 samples per second
// over 3 seconds, three laps in one run, in the given version. Versions 100 to
// 320 store values that encode back to the same raw samples (sensor types 0
// and 1).
RunFilePlan SmallRun(int version);

// ---------------------------------------------------------------------------
// Older-logger memory images.

struct OlderLoggerChannel {
    int number = 0; // 0..23, or 32..95 for the extended family
    std::uint8_t kind = 1;
    std::uint8_t keptValue = 0;
    std::uint8_t frequencyCode = 5;
    std::string name = "ch";
    std::string unit = "u";
    std::int16_t sensorType = 67;
    std::array<float, 2> scale{};
    std::array<float, 5> params{};
};

// Builds the item stream of a memory image, keeping the running block sum.
class OlderLoggerStream {
public:
    void Sample(std::uint16_t value);
    void Samples(const std::vector<std::uint16_t>& values);
    void BlockEnd();                   // 0xD0 with the right sum
    void BadBlockEnd();                // 0xD0 with a wrong sum
    void PlainBlockEnd();              // 0x90 with a = 0
    void LapMarker(std::uint8_t kind); // 0x90 with a = kind
    // 0xD2 lap record with its five items; the fifth ends the block.
    void LapRecord(std::uint8_t kind, std::uint16_t numberWord, std::uint32_t timeMs, std::uint16_t flags,
                   std::uint8_t runId);
    void Erased(std::size_t items); // 0xFFFF items
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    void Item(std::uint8_t a, std::uint8_t b, bool addToSum = true);
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t m_sum = 0;
};

struct OlderLoggerImagePlan {
    std::uint32_t modelCode = 11; // layout family 3
    bool extended = false;        // family 7 areas
    bool smallMemory = false;     // data at 24576, lap table at 8192
    std::vector<std::uint32_t> lapTable;
    std::vector<OlderLoggerChannel> channels;
    std::vector<std::uint8_t> cycle; // channel numbers; the rest of the table is 0xFF
    std::vector<std::uint8_t> stream;
    std::uint16_t settingsWord76 = 0xFFFF;
    std::uint16_t loggerInfo24 = 0;
    std::uint32_t loggerInfo16 = 0;
    std::size_t pages = 0; // image size in 64 KiB pages; 0: just enough
};

std::vector<std::uint8_t> BuildOlderLoggerImage(const OlderLoggerImagePlan& plan);

} // namespace testsupport
