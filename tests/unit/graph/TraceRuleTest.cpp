// The rule a trace is drawn by, written out pixel by pixel, against the runs the painter fills.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "terminal/liveview/PlotGeometry.h"
#include "terminal/liveview/TraceRuns.h"
#include "terminal/telemetry/SampleHistory.h"

namespace kolvasko {
namespace {

using Samples = std::array<double, SampleHistory::kSamples>;

// The rule, slowly. Sample i is the point (i·step, PixelRow(sample, scale)); each two neighbours
// are joined by a segment unless a row is not a number. The segment from a to b has the row
// a.row + t·(b.row − a.row)/step at t columns past a (worked out in doubles in this order).
// Column c's part of it is every row from where the line is at c − ½ to where it is at c + ½,
// both marks held within the segment and rounded to the nearest row (halves to the lower row on
// screen: ⌊row + ½⌋). Pixel (x, y) is drawn when a part in column x or x + 1 holds row y or y + 1:
// each part drawn one pixel wider to the left and upward.
class ReferenceTrace {
 public:
  ReferenceTrace(const Samples& samples, double scale, int step) {
    const int points = kPlotWidth / step;
    partsOf_.resize(kPlotWidth + 1);
    for (int i = 0; i + 1 < points; ++i) {
      const double ra = PixelRow(samples[static_cast<std::size_t>(i)], scale);
      const double rb = PixelRow(samples[static_cast<std::size_t>(i + 1)], scale);
      if (std::isnan(ra) || std::isnan(rb)) continue;
      const int ax = i * step;
      const int bx = ax + step;
      const double slope = (rb - ra) / step;
      const auto rounded = [&](double t) { return std::floor(ra + slope * t + 0.5); };
      for (int c = ax; c <= bx; ++c) {
        const double from = rounded(std::max(c - 0.5, static_cast<double>(ax)) - ax);
        const double to = rounded(std::min(c + 0.5, static_cast<double>(bx)) - ax);
        partsOf_[static_cast<std::size_t>(c)].push_back({std::min(from, to), std::max(from, to)});
      }
    }
  }

  bool Drawn(int x, int y) const {
    for (const int c : {x, x + 1}) {
      for (const Part& part : partsOf_[static_cast<std::size_t>(c)]) {
        if (part.top <= y + 1 && y <= part.bottom) return true;
      }
    }
    return false;
  }

 private:
  struct Part {
    double top, bottom;
  };
  std::vector<std::vector<Part>> partsOf_;  // by column
};

constexpr QRgb kBackground = 0xff000000;
constexpr QRgb kTrace = 0xffffffff;

// The pixels the runs give channel 0, alone, on a plain image, and the columns marked inked.
struct Filling {
  QImage image;
  PlotInk inked;
};

Filling Filled(const TraceRuns& runs) {
  Filling filling{QImage(kPlotWidth, kPlotHeight, kFrameFormat), {}};
  filling.image.fill(kBackground);
  std::array<QRgb, kChannelCount> colours{};
  colours.fill(kTrace);
  runs.Fill(filling.image, kDrawOrder, colours, filling.inked);
  return filling;
}

// The first pixel where the image and the rule disagree, or the first band of rows whose marked
// columns do not run from its first drawn pixel to its last, as text; empty when all agree, and
// the number of pixels the rule draws in `drawn`.
std::string FirstDifference(const Filling& filling, const ReferenceTrace& rule, int& drawn) {
  drawn = 0;
  std::array<PlotInk::Span, PlotInk::kBands> bands{};
  for (int y = 0; y < kPlotHeight; ++y) {
    PlotInk::Span& band = bands[static_cast<std::size_t>(y / PlotInk::kBandRows)];
    for (int x = 0; x < kPlotWidth; ++x) {
      const bool expected = rule.Drawn(x, y);
      drawn += expected ? 1 : 0;
      if ((filling.image.pixel(x, y) == kTrace) != expected) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) +
               (expected ? " missing" : " drawn");
      }
      if (expected) {
        band.first = std::min(band.first, static_cast<std::int16_t>(x));
        band.last = std::max(band.last, static_cast<std::int16_t>(x));
      }
    }
  }
  for (int b = 0; b < PlotInk::kBands; ++b) {
    const PlotInk::Span marked = filling.inked.Band(b);
    const PlotInk::Span& band = bands[static_cast<std::size_t>(b)];
    if (marked.first != band.first || marked.last != band.last) {
      return "band " + std::to_string(b) + " marked " + std::to_string(marked.first) + "…" +
             std::to_string(marked.last) + ", drawn " + std::to_string(band.first) + "…" +
             std::to_string(band.last);
    }
  }
  return {};
}

// The painter's fast path against the rule: runs worked out afresh, and runs kept from a frame
// whose samples were one place younger, as the history's shift leaves them. Every horizontal step
// and a table of histories: flat, steep and shallow runs, values that are not numbers, infinite
// or far beyond the plot, traces leaving the plot at the top and the bottom and crossing its
// first and last columns.
TEST(TraceRule, TheRunsDrawWhatTheRuleDrawsPixelForPixel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double scale;
    std::function<double(int)> sample;  // sample i, 0 the newest
  } histories[] = {
      {"zero line", 0.5, [](int) { return 0.0; }},
      {"flat runs with a jump", 0.5, [](int i) { return i < 150 ? 20.0 : -40.0; }},
      {"shallow slopes", 1.0, [](int i) { return 0.37 * i - 100.0; }},
      {"steep zigzag", 1.0, [](int i) { return i % 2 == 0 ? 150.0 : -150.0; }},
      {"steep ramp", 10.0, [](int i) { return 0.7 * (i % 60) - 20.0; }},
      {"sine", 0.5, [](int i) { return 300.0 * std::sin(0.05 * i); }},
      {"beyond the top and the bottom", 1.0, [](int i) { return 500.0 * std::sin(0.11 * i); }},
      {"steep at the first and last columns", 1.0,
       [](int i) { return i == 0 || i >= 59 ? (i % 2 == 0 ? 400.0 : -400.0) : 10.0; }},
      {"not a number now and then", 1.0,
       [nan](int i) { return i % 13 == 5 || i == 0 ? nan : 60.0 * std::cos(0.3 * i); }},
      {"infinities", 0.5,
       [inf](int i) { return i % 17 == 3   ? inf
                             : i % 19 == 7 ? -inf
                                           : 40.0 - (i % 11); }},
      {"3e18 now and then", 0.5,
       [](int i) { return i % 23 == 4   ? 3e18
                          : i % 29 == 9 ? -3e18
                                        : (i % 7) * 30.0; }},
      {"pseudo-random rows", 0.025, [](int i) {
         const unsigned long long bits =
             static_cast<unsigned long long>(i + 1) * 6364136223846793005ull +
             1442695040888963407ull;
         return static_cast<double>(bits >> 40) / (1ull << 24) * 20000.0 - 10000.0;
       }}};
  for (const auto& history : histories) {
    Samples now{};
    Samples before{};  // the frame before: what is now sample i + 1 was its sample i
    for (int i = 0; i < SampleHistory::kSamples; ++i) {
      now[static_cast<std::size_t>(i)] = history.sample(i);
      before[static_cast<std::size_t>(i)] = history.sample(i + 1);
    }
    for (const std::string_view item : kHorizontalItems) {
      const int step = HorizontalStep(item);
      const int points = kPlotWidth / step;
      SCOPED_TRACE(std::string(history.name) + ", step " + std::to_string(step));
      const ReferenceTrace rule(now, history.scale, step);
      int drawn = 0;

      TraceRuns fresh;
      fresh.Update(0, now, points, history.scale, step);
      EXPECT_EQ(FirstDifference(Filled(fresh), rule, drawn), "") << "worked out afresh";

      TraceRuns kept;
      kept.Update(0, before, points, history.scale, step);
      kept.Update(0, now, points, history.scale, step);
      EXPECT_EQ(FirstDifference(Filled(kept), rule, drawn), "") << "kept from the frame before";
      EXPECT_GT(drawn, kPlotWidth) << "the rule draws the trace";
    }
  }
}

}  // namespace
}  // namespace kolvasko
