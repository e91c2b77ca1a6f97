/*
 * Keeps a window of a logged run in terms of a zoom level and the row at column 0, and turns it
 * into spans the frame painter can draw. The constructor works out the zoom levels once from the
 * run's length; scrolling and zooming then change only two numbers, and both end in the same
 * clamp. Rows are stored newest first, so a stretch of the plot is one contiguous span and no
 * samples are copied for a frame. A compared run is stored the same way behind padding, and a
 * single row offset places it under the first.
 */
#include "terminal/liveview/RunReview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "terminal/files/ParameterText.h"
#include "terminal/text/NumberText.h"

namespace kolvasko {

namespace {

// Zoomed in, samples this many pixels apart; zoomed out, this many samples to a column (1, 2, 5
// times the powers of ten) until the whole run fits.
constexpr std::array<int, 6> kSteps = {60, 30, 10, 5, 2, 1};
constexpr std::array<int, 3> kMantissas = {2, 5, 10};

// Zoomed out, the columns needed are the rows divided by the samples per column, rounded up;
// zoomed in, the oldest sample's own column must lie on the plot. An empty run fits at any level.
bool Fits(TraceLayout layout, int rows) {
  if (layout.perColumn > 1) return (rows + layout.perColumn - 1) / layout.perColumn <= kPlotWidth;
  return (rows - 1) * layout.step < kPlotWidth;
}

}  // namespace

RunReview::RunReview(LoggedRun run) : run_(std::move(run)) {
  const std::size_t rows = run_.rows.size();
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    newestFirst_[k].resize(rows);
    for (std::size_t i = 0; i < rows; ++i) newestFirst_[k][i] = run_.rows[rows - 1 - i][k];
  }
  const int count = Rows();
  // A level is added before it is tested, so there is at least one even for an empty run, and
  // Layout() can index without a check.
  for (const int step : kSteps) {
    levels_.push_back({step, 1});
    if (Fits(levels_.back(), count)) break;
  }
  // Decade 1 offers 2, 5 and 10 samples to a column, decade 10 offers 20, 50 and 100, until one
  // fits.
  for (int decade = 1; !Fits(levels_.back(), count); decade *= 10) {
    for (const int mantissa : kMantissas) {
      if (Fits(levels_.back(), count)) break;
      levels_.push_back({1, mantissa * decade});
    }
  }
  // The widest level shows exactly the whole run across the plot.
  if (levels_.back().perColumn > 1) {
    // The smallest count that fits, rounded up: if the plot had 500 columns, 3200 rows would stop
    // at 10 and be tightened to 7.
    levels_.back().perColumn = (count + kPlotWidth - 1) / kPlotWidth;
    if (levels_.size() > 1 && levels_[levels_.size() - 2] == levels_.back()) levels_.pop_back();
  }
  level_ = static_cast<int>(levels_.size()) - 1;
  newest_ = std::max(count - 1, 0);
}

int RunReview::ShownRows() const {
  const TraceLayout layout = Layout();
  return layout.perColumn > 1 ? kPlotWidth * layout.perColumn : kPlotWidth / layout.step;
}

void RunReview::HoldNewest() {
  const int last = std::max(Rows() - 1, 0);
  // With 1000 rows and room for 100, the newest row stays within 99 to 999. A run shorter than the
  // plot has both bounds at its last row, so it cannot be scrolled.
  newest_ = std::clamp(newest_, std::min(ShownRows() - 1, last), last);
}

void RunReview::SetNewest(int row) {
  newest_ = row;
  HoldNewest();
}

void RunReview::SetLevel(int level, int column) {
  // Read before level_ changes, since RowAt works with the current layout.
  const int row = RowAt(column);
  level_ = std::clamp(level, 0, static_cast<int>(levels_.size()) - 1);
  const TraceLayout layout = Layout();
  newest_ = row + (layout.perColumn > 1 ? column * layout.perColumn : column / layout.step);
  HoldNewest();
}

double RunReview::RowsPerPixel() const {
  const TraceLayout layout = Layout();
  return static_cast<double>(layout.perColumn) / layout.step;
}

int RunReview::RowAt(int column) const {
  const TraceLayout layout = Layout();
  const int x = std::max(column, 0);
  const int back =
      layout.perColumn > 1 ? x * layout.perColumn : (x + layout.step / 2) / layout.step;
  // An empty run gives 0 here, which is then not a valid row index.
  return std::clamp(newest_ - back, 0, std::max(Rows() - 1, 0));
}

int RunReview::ColumnOf(int row) const {
  const TraceLayout layout = Layout();
  const int back = newest_ - row;
  if (layout.perColumn > 1) {
    // Rows newer than column 0 need rounding away from zero: at 5 samples to a column, 1 to 5 rows
    // newer is column -1 and 6 is column -2. Plain division would put the first four into column
    // 0.
    return back >= 0 ? back / layout.perColumn : -1 - (-back - 1) / layout.perColumn;
  }
  return back * layout.step;
}

double RunReview::DivisionSeconds() const { return kGridPitch * RowsPerPixel() * kRowSeconds; }

std::string RunReview::StatusText(const std::string& name) const {
  return name + "  " + FormatFixed(Seconds(newest_), 2) + " s  " +
         FormatFixed(DivisionSeconds(), 2) + " s/DIV";
}

void RunReview::Draw(FramePainter& painter, const GraphSettings& settings,
                     const std::string& name) {
  const TraceLayout layout = Layout();
  const int rows = Rows();
  // Zoomed out, each column also joins the next column's first sample.
  const int wanted = layout.perColumn > 1 ? kPlotWidth * layout.perColumn + 1 : ShownRows();
  // Index of newest_ in the reversed rows: of 1000 rows, row 899 is at 100. The lower bound
  // matters for an empty run, where the difference is -1.
  const auto from = static_cast<std::size_t>(std::max(rows - 1 - newest_, 0));
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(wanted),
                                                  static_cast<std::size_t>(rows) - from);
  ChannelSamples samples;
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    samples[k] = std::span<const double>(newestFirst_[k]).subspan(from, count);
  }
  std::vector<int> markers;
  for (const LoggedWrite& write : run_.writes) markers.push_back(ColumnOf(write.count));

  painter.DrawGrid();
  painter.DrawWriteMarkerColumns(markers);
  if (other_) {
    // The compared run's rows under the shown ones, from the one under column 0 on; where it has
    // none, the padding in front of its rows leaves the columns empty.
    const auto padded = static_cast<long>(otherNewestFirst_[0].size());
    // Row r of the compared run is at index padded - 1 - r. A negative start means its last row is
    // older than the whole frame, one past the end that its first row is newer; both draw nothing.
    const long start = padded - 1 - (static_cast<long>(newest_) - offset_);
    const std::size_t shown =
        start < 0 || start >= padded
            ? 0
            : std::min<std::size_t>(count, static_cast<std::size_t>(padded - start));
    ChannelSamples overlay;
    for (std::size_t k = 0; k < kChannelCount; ++k) {
      overlay[k] = std::span<const double>(otherNewestFirst_[k])
                       .subspan(shown == 0 ? 0 : static_cast<std::size_t>(start), shown);
    }
    painter.DrawTraces(samples, layout, settings, StatusText(name), &overlay);
  } else {
    painter.DrawTraces(samples, layout, settings, StatusText(name));
  }
}

void RunReview::Compare(std::optional<LoggedRun> other) {
  other_ = std::move(other);
  // Each channel's rows, the last first, after as many rows that are not numbers as a frame
  // shows at most: a frame's stretch of it is then always one span, even where the compared run
  // begins after the shown stretch's newest row.
  const std::size_t rows = other_ ? other_->rows.size() : 0;
  // Sized for the widest level, so it holds for every zoom without being rebuilt; levels_ is fixed
  // after construction.
  const std::size_t padding =
      other_ ? static_cast<std::size_t>(kPlotWidth * levels_.back().perColumn + 1) : 0;
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    otherNewestFirst_[k].assign(padding, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < rows; ++i)
      otherNewestFirst_[k].push_back(other_->rows[rows - 1 - i][k]);
  }
  // Must follow the change of other_, because the offset is worked out from the compared run's
  // writes. It also drops any earlier alignment.
  Align(std::nullopt, std::nullopt);
}

void RunReview::Align(std::optional<int> ownWrite, std::optional<int> otherWrite) {
  const auto countOf = [](const LoggedRun* run, std::optional<int> write) {
    if (run == nullptr || !write || *write < 0 ||
        static_cast<std::size_t>(*write) >= run->writes.size()) {
      return 0;
    }
    return run->writes[static_cast<std::size_t>(*write)].count;
  };
  ownAligned_ = ownWrite;
  otherAligned_ = otherWrite;
  // If this run's write is at row 300 and the other's at 120, the offset is 180 and row 300 lies
  // over row 120. A missing or out-of-range index counts as row 0.
  offset_ = countOf(&run_, ownWrite) - countOf(other_ ? &*other_ : nullptr, otherWrite);
}

const LoggedWrite* RunReview::GainsAt(const LoggedRun& run, std::optional<int> write) {
  if (write) {
    // A negative index becomes a huge one here, so the bounds test turns it down too.
    const auto index = static_cast<std::size_t>(*write);
    return index < run.writes.size() ? &run.writes[index] : nullptr;
  }
  const LoggedWrite* atStart = nullptr;
  for (const LoggedWrite& w : run.writes) {
    if (w.count == 0) atStart = &w;
  }
  return atStart;
}

std::optional<std::vector<GainDifference>> RunReview::DifferingGains() const {
  if (!other_) return std::nullopt;
  const LoggedWrite* own = GainsAt(run_, ownAligned_);
  const LoggedWrite* other = GainsAt(*other_, otherAligned_);
  // Unknown gains give nullopt, whereas an empty list means both sets are known and equal.
  if (own == nullptr || other == nullptr) return std::nullopt;
  std::vector<GainDifference> differences;
  for (std::size_t i = 0; i < own->values.size(); ++i) {
    // Compared as text, so the same number written in two ways counts as a difference.
    if (own->values[i] != other->values[i]) {
      differences.push_back({std::string(ParameterKeys()[i]), own->values[i], other->values[i]});
    }
  }
  return differences;
}

}  // namespace kolvasko
