#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/telemetry/LoggedRun.h"

namespace kolvasko {

// A logged run's rows lie one frame of the live plot apart.
inline constexpr double kRowSeconds = kTickPeriodMs / 1000.0;

// A gain that differs between two runs at the point they are aligned at.
struct GainDifference {
  std::string key;
  std::string own;
  std::string other;
};

// A logged run as the review window shows it: a stretch of it across the plot's columns with its
// newest row at column 0, as the live plot lies, zoomed from the whole run down to single samples
// 60 pixels apart and scrolled along it; optionally a second run laid under it, aligned at the
// starts or at a write of each.
class RunReview {
 public:
  explicit RunReview(LoggedRun run);

  const LoggedRun& Run() const { return run_; }
  int Rows() const { return static_cast<int>(run_.rows.size()); }

  // The zoom levels, from single samples far apart to the whole run (the last one, where it
  // opens), and the one shown.
  const std::vector<TraceLayout>& Levels() const { return levels_; }
  int Level() const { return level_; }
  TraceLayout Layout() const { return levels_[static_cast<std::size_t>(level_)]; }
  // Another zoom level, the row at `column` staying where it is as far as the ends allow.
  void SetLevel(int level, int column);
  // The row shown at column 0, and a move of it (held so that the plot stays as full as the run
  // allows).
  int Newest() const { return newest_; }
  void SetNewest(int row);
  // The rows one pixel stands for (a fraction when zoomed in).
  double RowsPerPixel() const;

  // The row a column shows (the nearest sample; the first of the column's when zoomed out), held
  // within the run; and the column of a row, which may lie off the plot.
  int RowAt(int column) const;
  int ColumnOf(int row) const;
  // The run's time of a row and the time of column 0 and of one division.
  static double Seconds(int row) { return row * kRowSeconds; }
  double DivisionSeconds() const;

  // The frame: grid, write markers, the compared run's traces, the run's traces and the status
  // "name  <time of column 0> s  <division> s/DIV".
  void Draw(FramePainter& painter, const GraphSettings& settings, const std::string& name);
  std::string StatusText(const std::string& name) const;

  // A second run to compare, aligned at the starts; nullopt leaves the comparison.
  void Compare(std::optional<LoggedRun> other);
  const std::optional<LoggedRun>& Compared() const { return other_; }
  // Aligns the compared run's write `otherWrite` with this run's write `ownWrite` (indexes into
  // the writes; nullopt: the start of the run).
  void Align(std::optional<int> ownWrite, std::optional<int> otherWrite);
  // The compared run's row that lies under this run's row r is r − Offset().
  int Offset() const { return offset_; }
  // The gains each run had at the aligned point that differ; nullopt when the gains of one of them
  // there are not known (a run's gains file records only the writes made during it).
  std::optional<std::vector<GainDifference>> DifferingGains() const;

 private:
  // The writes' gains in effect at a run's aligned point: that write's, or at the start the
  // last write at Count 0.
  static const LoggedWrite* GainsAt(const LoggedRun& run, std::optional<int> write);
  void HoldNewest();
  int ShownRows() const;  // how many rows the plot has room for

  LoggedRun run_;
  // Each channel's rows, the last row first, so that the stretch a frame shows is one span.
  std::array<std::vector<double>, kChannelCount> newestFirst_;
  std::vector<TraceLayout> levels_;
  int level_ = 0;
  int newest_ = 0;
  std::optional<LoggedRun> other_;
  std::optional<int> ownAligned_, otherAligned_;
  int offset_ = 0;
  // The compared run's rows as newestFirst_, after a padding of rows that are not numbers.
  std::array<std::vector<double>, kChannelCount> otherNewestFirst_;
};

}  // namespace kolvasko
