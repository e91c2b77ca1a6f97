/*
 * Cuts a run at its gain writes, measures how much the body angle and the wheels worked in each
 * stretch, and judges each against the last measured one before it. AnalyseRun first passes the
 * rows through Held, so the sums meet no NaN, then turns the writes into cuts and walks them in
 * order. Measure fills in the figures, StandardError gives the noise bands and Compare the
 * verdict. The walk must go forwards, since lastMeasured carries the reference segment along.
 * Nothing is kept between calls; a growing run passes its earlier result back in.
 */
#include "terminal/analysis/SegmentAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "terminal/files/ParameterText.h"

namespace kolvasko {

namespace {

// One row per tick of the poller.
constexpr double kTicksPerSecond = 1000.0 / static_cast<double>(kTickPeriodMs);

// The rows with every value that is no number replaced by the channel's value before it, and
// which rows brought nothing new.
struct HeldRows {
  std::vector<ChannelRow> rows;
  std::vector<bool> repeats;
};

// Freshness is judged on the raw rows: a value that is no number never makes a row fresh, but a
// number following one does, as it differs from NaN. Row 0 counts as fresh, and its missing values
// become 0.
HeldRows Held(std::span<const ChannelRow> rows) {
  HeldRows held;
  held.rows.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ChannelRow row = rows[i];
    bool fresh = i == 0;
    for (int channel = 0; channel < kChannelCount; ++channel) {
      if (!std::isfinite(row[channel])) {
        row[channel] = i == 0 ? 0.0 : held.rows.back()[channel];
      } else if (i > 0 && row[channel] != rows[i - 1][channel]) {
        fresh = true;
      }
    }
    held.repeats.push_back(!fresh);
    held.rows.push_back(row);
  }
  return held;
}

std::vector<double> Channel(std::span<const ChannelRow> rows, int channel) {
  std::vector<double> values(rows.size());
  std::transform(rows.begin(), rows.end(), values.begin(),
                 [channel](const ChannelRow& row) { return row[channel]; });
  return values;
}

// Needs at least one value, as do RmsAbout and Effort; an empty span would divide by zero.
double Mean(std::span<const double> values) {
  double sum = 0.0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double RmsAbout(std::span<const double> values, double centre) {
  double sum = 0.0;
  for (const double value : values) sum += (value - centre) * (value - centre);
  return std::sqrt(sum / static_cast<double>(values.size()));
}

// Each row counts the mean of the two squared outputs: 3 and 4 give 12.5, an RMS of 3.54.
double Effort(std::span<const ChannelRow> rows) {
  double sum = 0.0;
  for (const ChannelRow& row : rows) sum += (row[kOutL] * row[kOutL] + row[kOutR] * row[kOutR]) / 2;
  return std::sqrt(sum / static_cast<double>(rows.size()));
}

// The standard error of a quantity measured per second of the segment: the spread of its
// one-second values over the square root of their number.
template <typename Measure>
double StandardError(std::span<const ChannelRow> rows, Measure measure) {
  const std::size_t window = static_cast<std::size_t>(kTicksPerSecond);
  std::vector<double> values;
  // Only whole seconds count: at 50 ticks per second, 230 rows give four values and the last 30
  // rows are left out.
  for (std::size_t start = 0; start + window <= rows.size(); start += window) {
    values.push_back(measure(rows.subspan(start, window)));
  }
  if (values.size() < 2) return 0.0;
  const double mean = Mean(values);
  double sum = 0.0;
  for (const double value : values) sum += (value - mean) * (value - mean);
  // Divides by one less than the count, since the mean comes from the same values.
  const double spread = std::sqrt(sum / static_cast<double>(values.size() - 1));
  return spread / std::sqrt(static_cast<double>(values.size()));
}

double AngleRms(std::span<const ChannelRow> rows) {
  const std::vector<double> angle = Channel(rows, kGyI);
  return RmsAbout(angle, Mean(angle));
}

// Whether a channel changed at all in `rows`: one that never did was not polled.
bool Varies(std::span<const ChannelRow> rows, int channel) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const ChannelRow& row) { return row[channel] != rows.front()[channel]; });
}

// A wheel that moved and came back to its start has a drift of 0, not an unknown one.
std::optional<double> Drift(std::span<const ChannelRow> rows, int channel) {
  if (!Varies(rows, channel)) return std::nullopt;
  return rows.back()[channel] - rows.front()[channel];
}

void Measure(std::span<const ChannelRow> rows, SegmentMetrics& segment) {
  const std::vector<double> angle = Channel(rows, kGyI);
  segment.measured = true;
  segment.angleMean = Mean(angle);
  segment.angleRms = RmsAbout(angle, segment.angleMean);
  const auto [low, high] = std::minmax_element(angle.begin(), angle.end());
  segment.anglePeakToPeak = *high - *low;
  segment.oscillation = DominantOscillation(angle, kTicksPerSecond);
  // One varying output is enough; the other then enters the effort with its held value.
  if (Varies(rows, kOutL) || Varies(rows, kOutR)) segment.effortRms = Effort(rows);
  segment.driftLeft = Drift(rows, kEncPL);
  segment.driftRight = Drift(rows, kEncPR);
}

// Two values differ beyond noise when their difference exceeds twice the combined standard
// error; -1 for less, 1 for more, 0 within noise.
int Compare(double now, double before, double band) {
  if (now < before - band) return -1;
  if (now > before + band) return 1;
  return 0;
}

}  // namespace

std::vector<SegmentMetrics> AnalyseRun(std::span<const ChannelRow> rows,
                                       std::span<const LoggedWrite> writes) {
  return AnalyseRun(rows, writes, {});
}

std::vector<SegmentMetrics> AnalyseRun(std::span<const ChannelRow> rows,
                                       std::span<const LoggedWrite> writes,
                                       std::span<const SegmentMetrics> earlier) {
  if (rows.empty()) return {};
  const HeldRows held = Held(rows);
  const std::array<std::string_view, kParameterFieldCount> keys = ParameterKeys();

  // Where segments start: row 0 and each Count a write took effect at. Writes at one Count open
  // one segment with the last of them, its changes counted from the gains before the first.
  struct Cut {
    int row = 0;
    const LoggedWrite* write = nullptr;
    const LoggedWrite* before = nullptr;
  };
  // Starts with a cut at row 0 that has no write, so a run without writes is still one segment.
  std::vector<Cut> cuts(1);
  const LoggedWrite* inForce = nullptr;
  for (const LoggedWrite& write : writes) {
    // A write outside the rows is passed over entirely and does not become the gains in force.
    if (write.count < 0 || write.count >= static_cast<int>(rows.size())) continue;
    // Only the latest cut is compared, so the writes must come in ascending Count order. Writes at
    // 0, 0, 100 and 100 give two cuts: row 0 with the second write and nothing known before it,
    // row 100 with the fourth, whose changes count from the second.
    if (write.count != cuts.back().row) {
      cuts.push_back({write.count, &write, inForce});
    } else {
      if (!cuts.back().write) cuts.back().before = inForce;
      cuts.back().write = &write;
    }
    inForce = &write;
  }

  std::vector<SegmentMetrics> segments;
  int lastMeasured = -1;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const int end = i + 1 < cuts.size() ? cuts[i + 1].row : static_cast<int>(rows.size());
    // The last earlier segment was still open and is never reused, even if its rows match. A
    // reused one keeps its comparedWith index, which holds because segments keep their positions
    // as a run grows.
    if (i + 1 < earlier.size() && earlier[i].firstRow == cuts[i].row &&
        earlier[i].firstRow + earlier[i].rows == end) {
      segments.push_back(earlier[i]);
      // A reused segment must still become the reference for the next measured one.
      if (earlier[i].measured) lastMeasured = static_cast<int>(i);
      continue;
    }
    // This reference points into the vector, so nothing may be appended to segments until the
    // iteration ends.
    SegmentMetrics& segment = segments.emplace_back();
    segment.firstRow = cuts[i].row;
    segment.rows = end - cuts[i].row;
    segment.startSeconds = segment.firstRow / kTicksPerSecond;
    segment.seconds = segment.rows / kTicksPerSecond;
    segment.ticksWithoutData = static_cast<int>(
        std::count(held.repeats.begin() + segment.firstRow, held.repeats.begin() + end, true));
    if (cuts[i].write) {
      segment.write = *cuts[i].write;
      segment.gainsBeforeKnown = cuts[i].before != nullptr;
      for (std::size_t field = 0; segment.gainsBeforeKnown && field < keys.size(); ++field) {
        // Values are compared as text, not as numbers.
        const std::string& before = cuts[i].before->values[field];
        const std::string& after = cuts[i].write->values[field];
        if (before != after) segment.changes.push_back({std::string(keys[field]), before, after});
      }
    }
    // Leaves lastMeasured alone, so with segments of 10, 1 and 10 seconds the third is compared
    // with the first.
    if (segment.seconds < kMinSegmentSeconds) continue;

    const std::span<const ChannelRow> span(held.rows.data() + segment.firstRow,
                                           static_cast<std::size_t>(segment.rows));
    Measure(span, segment);
    // The first measured segment has nothing to be compared with and keeps the verdict kNone.
    if (lastMeasured >= 0) {
      const SegmentMetrics& previous = segments[static_cast<std::size_t>(lastMeasured)];
      const std::span<const ChannelRow> previousSpan(held.rows.data() + previous.firstRow,
                                                     static_cast<std::size_t>(previous.rows));
      segment.comparedWith = lastMeasured;
      // Standard errors of 0.3 and 0.4 give a band of 1.0: after an RMS of 5.0, 4.2 counts as the
      // same and 3.9 as better.
      segment.angleNoise =
          2.0 * std::hypot(StandardError(span, AngleRms), StandardError(previousSpan, AngleRms));
      int change = Compare(segment.angleRms, previous.angleRms, segment.angleNoise);
      if (segment.effortRms && previous.effortRms) {
        segment.effortNoise =
            2.0 * std::hypot(StandardError(span, Effort), StandardError(previousSpan, Effort));
        // The effort only breaks a tie in the angle; its noise band is recorded either way.
        if (change == 0) {
          change = Compare(*segment.effortRms, *previous.effortRms, *segment.effortNoise);
        }
      }
      segment.verdict = change < 0   ? Verdict::kBetter
                        : change > 0 ? Verdict::kWorse
                                     : Verdict::kSame;
    }
    lastMeasured = static_cast<int>(i);
  }
  return segments;
}

}  // namespace kolvasko
