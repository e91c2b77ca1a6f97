#pragma once

#include <QImage>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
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

// Where an image of the plot differs from its plain background, in bands of eight rows: in each
// band, the columns from the first to the last that differ in any of its rows. A frame shows
// traces in a few rows and columns of the plot only, so a frame sets back and copies to the screen
// no more than those. Bands rather than rows: a trace's column marks its bands as the bits of one
// word instead of marking each of its pixels' rows.
class PlotInk {
 public:
  static constexpr int kBandRows = 8;
  static constexpr int kBands = (kPlotHeight + kBandRows - 1) / kBandRows;
  static_assert(kBands <= 64, "a column's bands are the bits of one 64-bit word");

  // The columns of one band; none when `first` lies past `last`.
  struct Span {
    std::int16_t first = kPlotWidth;
    std::int16_t last = -1;

    bool Empty() const { return first > last; }
  };

  // Every pixel, as for an image whose contents are not known.
  static PlotInk Everywhere() {
    PlotInk ink;
    ink.bands_.fill({0, kPlotWidth - 1});
    return ink;
  }

  // The bands rows `from` to `to` lie in, within the plot, as the bits of a column's bands.
  static std::uint64_t BandBits(int from, int to) {
    constexpr unsigned kBandShift = std::countr_zero(static_cast<unsigned>(kBandRows));
    static_assert(1 << kBandShift == kBandRows);
    return (std::uint64_t{2} << (static_cast<unsigned>(to) >> kBandShift)) -
           (std::uint64_t{1} << (static_cast<unsigned>(from) >> kBandShift));
  }
  // Each column's bands as bits, for all columns of the plot: drawing sums a column's bands in a
  // few instructions, and only each band's first and last column are marked here.
  void MarkColumns(std::span<const std::uint64_t, kPlotWidth> columnBands) {
    std::uint64_t all = 0;
    for (const std::uint64_t bands : columnBands) all |= bands;
    std::uint64_t left = all;
    for (int x = 0; left != 0; ++x) MarkFound(columnBands[static_cast<std::size_t>(x)], left, x);
    std::uint64_t right = all;
    for (int x = kPlotWidth - 1; right != 0; --x) {
      MarkFound(columnBands[static_cast<std::size_t>(x)], right, x);
    }
  }
  // Rows `from` to `to` of column `x`, all within the plot.
  void MarkColumn(int x, int from, int to) {
    for (int band = from / kBandRows; band <= to / kBandRows; ++band) MarkBand(band, x, x);
  }
  // Columns `from` to `to` of row `y`, all within the plot.
  void MarkRow(int y, int from, int to) { MarkBand(y / kBandRows, from, to); }
  // Whole rows `from` to `to`, held within the plot.
  void MarkRows(int from, int to) {
    for (int band = std::max(from, 0) / kBandRows;
         band <= std::min(to, kPlotHeight - 1) / kBandRows; ++band) {
      MarkBand(band, 0, kPlotWidth - 1);
    }
  }

  const Span& Band(int band) const { return bands_[static_cast<std::size_t>(band)]; }
  PlotInk With(const PlotInk& other) const {
    PlotInk both = *this;
    for (int band = 0; band < kBands; ++band) {
      const Span& span = other.Band(band);
      if (!span.Empty()) both.MarkBand(band, span.first, span.last);
    }
    return both;
  }

 private:
  // Marks column `x` in the bands of `bands` still `sought`, which then are no longer.
  void MarkFound(std::uint64_t bands, std::uint64_t& sought, int x) {
    for (std::uint64_t found = bands & sought; found != 0; found &= found - 1) {
      MarkBand(std::countr_zero(found), x, x);
    }
    sought &= ~bands;
  }
  void MarkBand(int band, int from, int to) {
    Span& span = bands_[static_cast<std::size_t>(band)];
    span.first = std::min(span.first, static_cast<std::int16_t>(from));
    span.last = std::max(span.last, static_cast<std::int16_t>(to));
  }

  std::array<Span, kBands> bands_{};
};

// The frames' pixel format: opaque, so the window shows a frame by a plain copy.
inline constexpr QImage::Format kFrameFormat = QImage::Format_RGB32;

}  // namespace kolvasko
