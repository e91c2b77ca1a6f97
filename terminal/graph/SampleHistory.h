#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "terminal/graph/TelemetryChannel.h"

namespace kolvasko {

// The plot's samples of one live view: 600 per channel, sample 0 the newest. Laid out as one
// block of 5,410 doubles (entry 0 unused, channel k's samples at 1 + 600·k, the latest row that
// the next shift takes in at 5,401), so a shift is one move of the whole block. A new history
// is all 0.0.
class SampleHistory {
 public:
  static constexpr int kSamples = 600;

  SampleHistory() : block_(kBlockSize, 0.0) {}

  double Sample(int channel, int index) const {
    return block_[static_cast<std::size_t>(1 + kSamples * channel + index)];
  }
  // All samples of `channel`, newest first.
  std::span<const double> Samples(int channel) const {
    return {block_.data() + 1 + static_cast<std::ptrdiff_t>(kSamples) * channel, kSamples};
  }
  ChannelRow Newest() const;

  // Every channel's samples move one place older (the oldest is dropped) and `latestRow` becomes
  // sample 0; the write markers move with them.
  void ShiftHistory(const ChannelRow& latestRow);

  // A write marker at the newest sample: it then ages with the samples, so it scrolls with the
  // traces and a frozen copy of the history keeps it where it was.
  void MarkNewest() { markers_.insert(markers_.begin(), 0); }
  // The sample index of each write marker still in the history, newest first.
  const std::vector<int>& Markers() const { return markers_; }

 private:
  static constexpr int kBlockSize = 1 + kSamples * kChannelCount + kChannelCount;
  static constexpr int kLatestRow = 1 + kSamples * kChannelCount;
  std::vector<double> block_;
  std::vector<int> markers_;
};

// Items of each channel's scale combo box, and the default selection ("0.5").
inline constexpr std::array<std::string_view, 10> kScaleItems = {
    "0.01", "0.025", "0.05", "0.1", "0.25", "0.5", "1", "2.5", "5", "10"};
inline constexpr int kDefaultScaleSelection = 5;
// Items of the horizontal combo box 1045 ("横軸").
inline constexpr std::array<std::string_view, 4> kHorizontalItems = {"1", "2.5", "5", "10"};

// Plot geometry: 30-pixel grid pitch, 20 × 12 pitches.
inline constexpr int kGridPitch = 30;
inline constexpr int kPlotWidth = 20 * kGridPitch;
inline constexpr int kPlotHeight = 12 * kGridPitch;
inline constexpr int kZeroRow = 6 * kGridPitch;

// The pixel row of value `v` at scale `s`: 180 − v·s truncated toward zero. The row may lie far
// beyond the plot: traces are clipped at the plot's edges as they are drawn. It is held within
// ±1e300, far beyond any 32-bit float at any scale, so that an infinite value still gives a line
// that can be computed; a value that is not a number gives NaN, which is not drawn.
inline double PixelRow(double value, double scale) {
  constexpr double kFarRow = 1e300;
  // From 2^52 on every double is a whole number; below, truncating through an integer is exact.
  constexpr double kWhole = 4503599627370496.0;
  const double row = static_cast<double>(kZeroRow) - value * scale;
  if (std::isnan(row)) return row;
  if (std::fabs(row) < kWhole) return static_cast<double>(static_cast<std::int64_t>(row));
  return std::clamp(row, -kFarRow, kFarRow);
}
// The horizontal step of a combo item: the integer of its leading digits ("2.5" gives 2).
int HorizontalStep(std::string_view itemText);
// The scale of a combo item as a number.
double ScaleFactor(std::string_view itemText);

}  // namespace kolvasko
