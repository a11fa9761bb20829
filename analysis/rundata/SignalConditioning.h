#pragma once
// Per-sample conditioning of a channel's converted values: staircase
// stretches of slow sensors turned into ramps, the centred moving average and
// the Savitzky-Golay filters. Pure computations on caller-owned arrays; every
// pass is linear in the samples.
#include <cstddef>

#include "platform/WinTypes.h"

namespace trelvo {

// Smoothing methods of SmoothChannel.
inline constexpr int kSmoothSavitzkyGolay = 0;
inline constexpr int kSmoothMovingAverage = 1;

// Savitzky-Golay kinds.
inline constexpr int kSavGolSmooth = 0;
inline constexpr int kSavGolFirstDerivative = 1;
inline constexpr int kSavGolSecondDerivative = 2;

// In place: within a window of two seconds of samples (2000 / periodMs), a
// value that stays flat for j samples before it changes (1 < j < window)
// becomes a ramp towards the new value. Values of exactly 0 start no ramp;
// fewer samples than the window change nothing.
void InterpolateSteps(float* values, std::size_t count, LONG periodMs);

// In place. Fewer than 10 values change nothing. Method 0: nine-point
// Savitzky-Golay smoothing. Method 1: centred moving average over *window
// samples (clamped to 3..10; 5 without a window): the ends keep their values,
// a value of exactly 0 stays 0, every other value becomes the mean of the
// window (zeros included), read from the unfiltered values. Other methods
// change nothing.
void SmoothChannel(float* values, std::size_t count, int method, const int* window);
// passes passes of SmoothChannel, each on the result of the one before.
void SmoothChannel(float* values, std::size_t count, int method, const int* window, int passes);

// Quadratic Savitzky-Golay filter over 2c + 3 points (c = 1..5) into out:
// kind 0 smoothing, 1 first derivative, 2 second derivative (per sample).
// The first and last c + 1 outputs copy the inputs; other codes or kinds
// leave out untouched. in and out must not overlap.
void SavitzkyGolay(const float* in, std::size_t count, int c, int kind, float* out);

} // namespace trelvo
