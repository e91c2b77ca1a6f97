#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "terminal/analysis/SegmentAnalysis.h"

namespace kolvasko {

// The number columns of the segment table, in the order `wendrix analyze` and the analysis
// window show them: segment, start (s), length (s), ticks without data, body angle mean, RMS and
// peak-to-peak, rocking frequency (Hz) and amplitude, effort RMS, left and right wheel drift.
inline constexpr std::size_t kSegmentNumberColumns = 12;
// "-" where a segment too short to measure, or without rocking, has no value.
std::array<std::string, kSegmentNumberColumns> SegmentNumberCells(const SegmentMetrics& segment,
                                                                  std::size_t index);
// The noise band of a verdict as the table shows it.
std::string NoiseBandText(const SegmentMetrics& segment);

}  // namespace kolvasko
