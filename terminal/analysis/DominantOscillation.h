#pragma once

#include <optional>
#include <span>

namespace kolvasko {

// The strongest oscillation in a signal sampled at a steady rate.
struct Oscillation {
  double hertz = 0.0;
  double amplitude = 0.0;  // of the sine, half its peak-to-peak
  bool operator==(const Oscillation&) const = default;
};

// The signal's straight-line trend is taken out and a Hann window applied, the spectrum taken
// (zero-padded eightfold, so the peak falls between fine bins) and its highest peak refined by a
// parabola through the log magnitudes of its bin and the two beside it. Only oscillations of at
// least two whole periods in the signal count; nullopt when the signal is shorter than 8 samples
// or has no variation about its trend.
std::optional<Oscillation> DominantOscillation(std::span<const double> samples,
                                               double samplesPerSecond);

}  // namespace kolvasko
