#pragma once

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "terminal/liveview/PlotGeometry.h"
#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// A point of a trace: its column and its pixel row, which may lie far beyond the image.
struct TracePoint {
  int x;
  double row;
};

// The pixel row that `y` rounds to, held just beyond the image when it lies further out, so that
// clipping to the image leaves the same pixels as for the row itself.
inline int NearestRow(double y, int height) {
  // Held within -2 … height + 2 first, so that it fits an int: then truncating rounds down, but
  // one too high for a negative number with a fraction.
  const double held = std::clamp(y + 0.5, -2.0, height + 2.0);
  int row = static_cast<int>(held);
  row -= static_cast<double>(row) > held ? 1 : 0;
  return std::min(row, height + 1);
}

// Sets the rows `from` to `to` of column `x`, clipped to the image's rows.
inline void FillColumn(uchar* bits, qsizetype stride, int height, int x, int from, int to,
                       QRgb colour) {
  from = std::max(from, 0);
  to = std::min(to, height - 1);
  if (from > to) return;
  uchar* pixel = bits + from * stride + x * static_cast<qsizetype>(sizeof(QRgb));
  int count = to - from + 1;
  // Four pixels a round: in a trace's short columns the loop's own work outweighs the stores.
  for (; count >= 4; count -= 4, pixel += 4 * stride) {
    *reinterpret_cast<QRgb*>(pixel) = colour;
    *reinterpret_cast<QRgb*>(pixel + stride) = colour;
    *reinterpret_cast<QRgb*>(pixel + 2 * stride) = colour;
    *reinterpret_cast<QRgb*>(pixel + 3 * stride) = colour;
  }
  for (; count > 0; --count, pixel += stride) *reinterpret_cast<QRgb*>(pixel) = colour;
}

// The pixels of the traces, as a run of rows per channel and column, set column by column with
// the channels in drawing order: a column's pixels are written while its cache lines are at hand
// instead of once per channel sweeping the whole image.
//
// Each trace is a line through its points, which run left to right with strictly rising columns,
// drawn by this rule. In every column of a segment from a to b, its part is every row from where
// the line is at the column's left half-way mark to where it is at the right one, the marks held
// within the segment: at t columns past a the line is at row a.row + t·slope, slope =
// (b.row − a.row) / step in doubles, rounded to the nearest row (halves to the lower row on
// screen). Each part is drawn one pixel wider to the left and upward: a column shows the parts of
// its own and of the column to its right, each with the row above it. That is close to what an
// aliased 2-pixel pen draws, but not the same: sloped segments differ. Rounded rows are held
// within -2 … height + 1, so that they fit an int, which changes no pixel inside the image. A
// segment with an end that is not a number is not drawn. The parts of the two segments that meet
// in a column nearly always overlap; one apart from the other (rounding at rows far beyond the
// plot can cause that) is kept aside.
//
// A segment's parts depend on its two points only, not on where it lies. So the runs are kept
// from frame to frame: when the samples are those of the last frame moved one place older, as the
// history's shift leaves them, the parts and runs move one step to the right and only the columns
// of the newest segment and of the oldest point are worked out again.
class TraceRuns {
 public:
  // Brings the runs of `channel` up to date with the first `points` of `samples`, `step` columns
  // apart at `scale`, and draws the channel in the next Fill.
  void Update(int channel, std::span<const double> samples, int points, double scale, int step) {
    Trace& trace = traces_[static_cast<std::size_t>(channel)];
    trace.on = true;
    trace.shifted = false;
    const std::span<const double> now = samples.first(static_cast<std::size_t>(points));
    const bool sameLayout =
        trace.samples.size() == now.size() && trace.scale == scale && trace.step == step;
    const bool movedOn = sameLayout && points >= 3 &&
                         SameBits(now.subspan(1), std::span(trace.samples).first(now.size() - 1));
    if (sameLayout && SameBits(now, trace.samples)) {
      // The same runs; the last frame's moved on as well when the samples are (a level trace).
      trace.shifted = movedOn;
      return;
    }
    const auto point = [&](int i) {
      return TracePoint{i * step, PixelRow(now[static_cast<std::size_t>(i)], scale)};
    };
    if (movedOn) {
      ShiftIn(trace, points, step, point);
      trace.shifted = true;
    } else {
      Rebuild(trace, points, point);
    }
    trace.samples.assign(now.begin(), now.end());
    trace.scale = scale;
    trace.step = step;
  }

  // Brings the runs of `channel` up to date with `samples` lying `perColumn` to a column (more
  // samples than columns): each column's part spans the rows of its own samples and of the next
  // column's first one, so the trace stays joined and no peak between two columns is lost;
  // samples that are not numbers are left out. Drawn in the next Fill.
  void UpdateEnvelope(int channel, std::span<const double> samples, int perColumn, double scale) {
    Trace& trace = traces_[static_cast<std::size_t>(channel)];
    trace.on = true;
    trace.shifted = false;
    trace.samples.clear();  // the next Update works its runs out afresh
    trace.step = 0;
    trace.top.fill(kEmptyTop);
    trace.bottom.fill(kEmptyBottom);
    trace.apart.clear();
    const auto per = static_cast<std::size_t>(perColumn);
    for (std::size_t x = 0; x < kPlotWidth && x * per < samples.size(); ++x) {
      const std::span<const double> column =
          samples.subspan(x * per, std::min(per + 1, samples.size() - x * per));
      double low = std::numeric_limits<double>::infinity();
      double high = -low;
      for (const double value : column) {
        if (std::isnan(value)) continue;
        low = std::min(low, value);
        high = std::max(high, value);
      }
      if (low > high) continue;
      trace.top[x] = NearestRow(PixelRow(high, scale), kPlotHeight);
      trace.bottom[x] = NearestRow(PixelRow(low, scale), kPlotHeight);
    }
    trace.extras.clear();
    ComputeRuns(trace, 0, kPlotWidth - 1, trace.extras);
  }

  // Leaves `channel` out of the next Fill.
  void Skip(int channel) { traces_[static_cast<std::size_t>(channel)].on = false; }

  // Whether the last Update of every channel in `on` moved its runs one step to the right, as
  // the history's shift moved its samples, and worked out only the newest and oldest columns.
  bool AllShifted(const std::array<bool, kChannelCount>& on) const {
    for (std::size_t k = 0; k < kChannelCount; ++k) {
      if (on[k] && !traces_[k].shifted) return false;
    }
    return true;
  }

  // Every column of the plot, left to right.
  static std::span<const int> AllColumns() {
    static const std::array<int, kPlotWidth> columns = [] {
      std::array<int, kPlotWidth> all{};
      for (int x = 0; x < kPlotWidth; ++x) all[static_cast<std::size_t>(x)] = x;
      return all;
    }();
    return columns;
  }

  // Sets the runs of the channels that are on, in `order`, each in its colour, in `columns`
  // (rising) and within rows `top` to `bottom`, and marks the pixels it set in `inked`.
  void Fill(QImage& image, const std::array<int, kChannelCount>& order,
            const std::array<QRgb, kChannelCount>& colours, PlotInk& inked,
            std::span<const int> columns = AllColumns(), int top = 0,
            int bottom = kPlotHeight - 1) const {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    struct Drawn {
      const Trace* trace;
      QRgb colour;
      std::size_t nextExtra;
    };
    std::array<Drawn, kChannelCount> drawn{};
    std::size_t count = 0;
    for (const int channel : order) {
      const Trace& trace = traces_[static_cast<std::size_t>(channel)];
      if (trace.on) drawn[count++] = {&trace, colours[static_cast<std::size_t>(channel)], 0};
    }
    std::array<std::uint64_t, kPlotWidth> columnBands{};
    // Sets a run's pixels within the rows; returns the bands it lies in.
    const auto fill = [&](int x, Run run, QRgb colour) -> std::uint64_t {
      const int from = std::max<int>(run.from, top);
      const int to = std::min<int>(run.to, bottom);
      if (from > to) return 0;
      FillColumn(bits, stride, kPlotHeight, x, from, to, colour);
      return PlotInk::BandBits(from, to);
    };
    for (const int x : columns) {
      std::uint64_t bands = 0;
      for (std::size_t i = 0; i < count; ++i) {
        Drawn& d = drawn[i];
        bands |= fill(x, d.trace->runs[static_cast<std::size_t>(x)], d.colour);
        const std::vector<Extra>& extras = d.trace->extras;
        while (d.nextExtra < extras.size() && extras[d.nextExtra].x < x) ++d.nextExtra;
        for (; d.nextExtra < extras.size() && extras[d.nextExtra].x == x; ++d.nextExtra) {
          bands |= fill(x, extras[d.nextExtra].run, d.colour);
        }
      }
      columnBands[static_cast<std::size_t>(x)] = bands;
    }
    inked.MarkColumns(columnBands);
  }

 private:
  // Rows up to this size keep every sum and product of the exact path far from overflowing.
  static constexpr double kExactRow = 1 << 28;
  static constexpr int kEmptyTop = std::numeric_limits<int>::max();
  static constexpr int kEmptyBottom = std::numeric_limits<int>::min();
  struct Part {
    int x, top, bottom;
  };
  // The rows a column's pixels run over, within the image; `from` > `to` when there are none.
  struct Run {
    std::int16_t from = 1, to = 0;
  };
  // A second run in a column, where two parts neither overlap nor touch.
  struct Extra {
    int x;
    Run run;
  };
  struct Trace {
    bool on = false;
    bool shifted = false;  // the last Update moved the runs on instead of working them out
    // What the runs were worked out from: the samples, bit for bit, the scale and the step.
    std::vector<double> samples;
    double scale = 0;
    int step = 0;
    // Each column's part, and the parts kept aside.
    std::array<int, kPlotWidth> top;
    std::array<int, kPlotWidth> bottom;
    std::vector<Part> apart;
    // Each column's pixels: the widened parts of columns x and x + 1.
    std::array<Run, kPlotWidth> runs;
    std::vector<Extra> extras;  // by column
  };

  static bool SameBits(std::span<const double> a, std::span<const double> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
  }

  template <typename Point>
  void Rebuild(Trace& trace, int points, const Point& point) {
    trace.top.fill(kEmptyTop);
    trace.bottom.fill(kEmptyBottom);
    trace.apart.clear();
    for (int i = 0; i + 1 < points; ++i) Gather(trace, point(i), point(i + 1), 0, kPlotWidth - 1);
    trace.extras.clear();
    ComputeRuns(trace, 0, kPlotWidth - 1, trace.extras);
  }

  // The samples moved one place older: every part and run one step to the right, the newest
  // segment's columns and the oldest point's column worked out again, the rest dropped.
  template <typename Point>
  void ShiftIn(Trace& trace, int points, int step, const Point& point) {
    const int last = (points - 1) * step;  // the oldest point's column
    // Columns 0 to `step` are worked out below; what moves into them is overwritten.
    const auto moveRight = [step](auto& columns) {
      std::copy_backward(columns.begin(), columns.end() - step, columns.end());
    };
    const auto clearParts = [&trace](int from, int to) {
      std::fill(trace.top.begin() + from, trace.top.begin() + to, kEmptyTop);
      std::fill(trace.bottom.begin() + from, trace.bottom.begin() + to, kEmptyBottom);
    };
    moveRight(trace.top);
    moveRight(trace.bottom);
    clearParts(0, step + 1);
    clearParts(last, kPlotWidth);
    for (Part& part : trace.apart) part.x += step;
    std::erase_if(trace.apart, [&](const Part& part) { return part.x <= step || part.x >= last; });
    Gather(trace, point(0), point(1), 0, step);
    Gather(trace, point(1), point(2), step, step);
    Gather(trace, point(points - 2), point(points - 1), last, last);

    moveRight(trace.runs);
    std::vector<Extra> extras;
    ComputeRuns(trace, 0, step, extras);
    for (const Extra& extra : trace.extras) {
      const int x = extra.x + step;
      if (x > step && x < last - 1) extras.push_back({x, extra.run});
    }
    ComputeRuns(trace, last - 1, kPlotWidth - 1, extras);
    trace.extras.swap(extras);
  }

  // Stores the parts of the segment from a to b that lie in columns `firstColumn` to `lastColumn`.
  void Gather(Trace& trace, TracePoint a, TracePoint b, int firstColumn, int lastColumn) {
    if (std::isnan(a.row) || std::isnan(b.row)) return;
    // Column x's part runs from row `left` to row `right`; only the column where the segment
    // begins may already hold a part, of the previous segment.
    const auto store = [&](int x, int left, int right) {
      if (x < firstColumn || x > lastColumn) return;
      const int top = std::min(left, right);
      const int bottom = std::max(left, right);
      if (x == a.x) {
        Merge(trace, x, top, bottom);
      } else {
        trace.top[static_cast<std::size_t>(x)] = top;
        trace.bottom[static_cast<std::size_t>(x)] = bottom;
      }
    };
    const int step = b.x - a.x;
    if (step <= 2 && std::fabs(a.row) < kExactRow && std::fabs(b.row) < kExactRow) {
      // Whole rows one or two columns apart: the line's rows at the half-way marks are multiples
      // of a quarter, which doubles hold exactly, so whole numbers give the same rounding. The
      // row at a.x + t/2 is ra + d·t / 2s; rounded, (2s·ra + d·t + s) / 2s down.
      const auto ra = static_cast<std::int64_t>(a.row);
      const std::int64_t d = static_cast<std::int64_t>(b.row) - ra;
      const int shift = step == 1 ? 1 : 2;  // 2s = 2 or 4
      const std::int64_t base = 2 * step * ra + step;
      int left = ClampRow(ra);
      for (int x = a.x; x <= b.x; ++x) {
        const std::int64_t halves = x == b.x ? 2 * step : 2 * (x - a.x) + 1;
        const int right = ClampRow((base + d * halves) >> shift);
        store(x, left, right);
        left = right;
      }
      return;
    }
    const double slope = (b.row - a.row) / step;
    // The line's row where column x's part of the segment begins, rounded.
    int left = NearestRow(a.row, kPlotHeight);
    for (int x = a.x; x <= b.x; ++x) {
      const double to = std::min(x + 0.5, static_cast<double>(b.x)) - a.x;
      const int right = NearestRow(a.row + slope * to, kPlotHeight);
      store(x, left, right);
      left = right;
    }
  }

  // Adds rows `top` to `bottom` to column x's part; a part they neither overlap nor touch is kept
  // aside.
  static void Merge(Trace& trace, int x, int top, int bottom) {
    int& partTop = trace.top[static_cast<std::size_t>(x)];
    int& partBottom = trace.bottom[static_cast<std::size_t>(x)];
    if (partTop <= partBottom && (top > partBottom + 1 || bottom < partTop - 1)) {
      trace.apart.push_back({x, partTop, partBottom});
      partTop = top;
      partBottom = bottom;
      return;
    }
    partTop = std::min(partTop, top);
    partBottom = std::max(partBottom, bottom);
  }

  // The pixels of columns `from` to `to`: column x gets the widened parts of columns x and x + 1
  // (one run where they overlap or touch); second runs go to `extras`, in column order.
  void ComputeRuns(Trace& trace, int from, int to, std::vector<Extra>& extras) const {
    const auto widened = [](int top, int bottom) {
      const int first = std::max(top - 1, 0);
      const int last = std::min(bottom, kPlotHeight - 1);
      if (first > last) return Run{};
      return Run{static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
    };
    const auto extra = [&](int x, int top, int bottom) {
      const Run run = widened(top, bottom);
      if (run.from <= run.to) extras.push_back({x, run});
    };
    for (int x = from; x <= to; ++x) {
      const auto here = static_cast<std::size_t>(x);
      int top = trace.top[here];
      int bottom = trace.bottom[here];
      if (here + 1 < kPlotWidth) {
        const int nextTop = trace.top[here + 1];
        const int nextBottom = trace.bottom[here + 1];
        if (top > bottom ||
            (nextTop <= nextBottom && nextTop <= bottom + 1 && nextBottom >= top - 1)) {
          top = std::min(top, nextTop);
          bottom = std::max(bottom, nextBottom);
        } else {
          extra(x, nextTop, nextBottom);
        }
      }
      trace.runs[here] = widened(top, bottom);
      for (const Part& part : trace.apart) {
        if (part.x == x || part.x == x + 1) extra(x, part.top, part.bottom);
      }
    }
  }

  // A whole row held just beyond the image as NearestRow holds it.
  int ClampRow(std::int64_t row) const {
    return static_cast<int>(std::clamp<std::int64_t>(row, -2, kPlotHeight + 1));
  }

  std::array<Trace, kChannelCount> traces_;
};

}  // namespace kolvasko
