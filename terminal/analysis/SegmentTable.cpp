/*
 * Formats one segment's metrics as the strings of its table row and of its noise band, with fixed
 * decimals for each number and a dash where a value is absent.
 */
#include "terminal/analysis/SegmentTable.h"

#include <cstdio>

namespace kolvasko {

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// The index counts from 0 and is shown from 1. The rocking cells need a measured segment and an
// oscillation; effort and drift depend only on their own optionals, so they can hold numbers while
// the angle cells show dashes.
std::array<std::string, kSegmentNumberColumns> SegmentNumberCells(const SegmentMetrics& segment,
                                                                  std::size_t index) {
  const std::string none = "-";
  const bool measured = segment.measured;
  const std::optional<Oscillation>& rocking = segment.oscillation;
  return {std::to_string(index + 1),
          Fixed(segment.startSeconds, 2),
          Fixed(segment.seconds, 2),
          std::to_string(segment.ticksWithoutData),
          measured ? Fixed(segment.angleMean, 3) : none,
          measured ? Fixed(segment.angleRms, 3) : none,
          measured ? Fixed(segment.anglePeakToPeak, 3) : none,
          measured && rocking ? Fixed(rocking->hertz, 2) : none,
          measured && rocking ? Fixed(rocking->amplitude, 3) : none,
          segment.effortRms ? Fixed(*segment.effortRms, 2) : none,
          segment.driftLeft ? Fixed(*segment.driftLeft, 1) : none,
          segment.driftRight ? Fixed(*segment.driftRight, 1) : none};
}

std::string NoiseBandText(const SegmentMetrics& segment) {
  return "±" + Fixed(segment.angleNoise, 3);
}

}  // namespace kolvasko
