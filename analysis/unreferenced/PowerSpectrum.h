#pragma once
// Power spectrum of one channel: equally spaced samples become a one-sided
// spectrum of at most 65 bins, normalised so that its highest bin reads 950 (a
// drawing height), with the frequency of every bin. Single precision on fixed
// arrays, with its own radix-2 transform.
#include <cstdint>

namespace trelvo {

struct tagPOWER_SPECTRUM {
    static constexpr int kMaxBlock = 128;
    static constexpr int kBins = kMaxBlock / 2 + 1;

    std::int32_t blockLength = 0;       // n: 128, or a smaller power of two for short inputs
    std::int32_t blockCount = 0;        // consecutive blocks of n samples transformed
    std::int32_t skipped = 0;           // samples left out at the start
    float period = 0;                   // sampling period in seconds
    const float* firstSample = nullptr; // first sample used (in the caller's array)
    float re[kMaxBlock] = {};           // summed spectrum, divided by n
    float im[kMaxBlock] = {};
    float power[kBins] = {};     // bins 0..n/2
    float frequency[kBins] = {}; // hertz, bins 0..n/2
    float mean = 0;              // mean of the used samples
    float peak = 0;              // largest of bins 0..n/2-1 after normalisation
};

// Fills the spectrum of count samples taken every periodMs milliseconds. A
// period of 0 (or a missing record) leaves the record cleared; no samples give an
// empty spectrum (block length 0, everything 0).
void ComputePowerSpectrum(const float* samples, std::uint32_t count, std::int32_t periodMs,
                          tagPOWER_SPECTRUM* spectrum);

} // namespace trelvo
