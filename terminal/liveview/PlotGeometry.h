#pragma once

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kolvasko {

// Items of each channel's scale combo box.
inline constexpr std::array<std::string_view, 10> kScaleItems = {
    "0.01", "0.025", "0.05", "0.1", "0.25", "0.5", "1", "2.5", "5", "10"};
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

// Rows `first` to `last` of the plot; none when `first` > `last`.
struct PlotRows {
  int first = 0;
  int last = kPlotHeight - 1;

  static PlotRows None() { return {1, 0}; }
  bool Empty() const { return first > last; }
  PlotRows With(PlotRows other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    return {std::min(first, other.first), std::max(last, other.last)};
  }
};

// The frames' pixel format: opaque, so the window shows a frame by a plain copy.
inline constexpr QImage::Format kFrameFormat = QImage::Format_RGB32;

}  // namespace kolvasko
