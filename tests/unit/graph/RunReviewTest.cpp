// The review of a logged run: its frames against the live painter's, zoom and scroll, the
// decimated whole run, the compared run's alignment and gains, and the cursors' read-out.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "look/Fonts.h"
#include "terminal/files/ParameterText.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/PlotCursors.h"
#include "terminal/liveview/RunReview.h"
#include "terminal/telemetry/SampleHistory.h"
#include "tests/support/FontApplication.h"

namespace kolvasko {
namespace {

// A run whose channels all move, each its own way, so a row out of place shows in the picture.
LoggedRun WavyRun(int rows, std::vector<int> writesAt = {}) {
  LoggedRun run;
  for (int i = 0; i < rows; ++i) {
    ChannelRow row{};
    for (int k = 0; k < kChannelCount; ++k) {
      row[static_cast<std::size_t>(k)] =
          static_cast<float>(std::sin(i * 0.05 * (k + 1)) * (60 + 10 * k));
    }
    run.rows.push_back(row);
  }
  for (const int count : writesAt) run.writes.push_back({count, {}});
  return run;
}

GraphSettings SomeChannelsOn() {
  GraphSettings settings;
  settings.channelOn = {true, true, false, true, false, false, true, false, true};
  settings.scaleSelection[3] = 6;
  return settings;
}

// The live plot's frame after it took in `run`'s rows up to `newest`, with a marker at each
// write among them, drawn with `status`.
QImage LiveFrame(const LoggedRun& run, int newest, GraphSettings settings,
                 const std::string& status) {
  SampleHistory history;
  for (int row = 0; row <= newest; ++row) {
    history.ShiftHistory(run.rows[static_cast<std::size_t>(row)]);
    for (const LoggedWrite& write : run.writes) {
      if (write.count == row) history.MarkNewest();
    }
  }
  FramePainter painter;
  painter.DrawGrid();
  painter.DrawWriteMarkers(history.Markers(), settings);
  painter.DrawTraces(history, settings, status);
  return painter.Image().copy();
}

int LevelOf(const RunReview& review, TraceLayout layout) {
  const auto& levels = review.Levels();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] == layout) return static_cast<int>(i);
  }
  return -1;
}

// At the live plot's steps, the review draws the same picture the live plot drew when the row
// at column 0 was its newest: the same painter, the same samples, markers and status.
TEST(RunReview, ShowsWhatTheLivePlotShowedAtItsSteps) {
  wendrix::testing::FontApplication();
  const LoggedRun run = WavyRun(1500, {700, 1200, 1480});
  RunReview review(run);
  struct Case {
    int step, horizontalSelection, newest;
  };
  for (const Case c : std::vector<Case>{{1, 0, 1499}, {2, 1, 1300}, {5, 2, 1490}, {10, 3, 900}}) {
    SCOPED_TRACE(c.step);
    const int level = LevelOf(review, {c.step, 1});
    ASSERT_GE(level, 0);
    review.SetLevel(level, 0);
    review.SetNewest(c.newest);
    ASSERT_EQ(review.Newest(), c.newest);
    GraphSettings settings = SomeChannelsOn();
    FramePainter painter;
    review.Draw(painter, settings, "run.csv");
    settings.horizontalSelection = c.horizontalSelection;
    EXPECT_EQ(painter.Image(), LiveFrame(run, c.newest, settings, review.StatusText("run.csv")));
  }
}

// From the whole run down to single samples and back: the row under the column zoomed at stays
// there, scrolling moves by whole rows, the ends hold; at the live steps the pictures are the
// live plot's.
TEST(RunReview, ZoomsAndScrollsKeepingTheRowUnderThePointer) {
  wendrix::testing::FontApplication();
  const LoggedRun run = WavyRun(6000);
  RunReview review(run);
  // 60, 30, 10, 5, 2, 1 pixels a sample, then 2, 5 and 10 samples a column (the whole run).
  ASSERT_EQ(review.Levels().size(), 9u);
  EXPECT_EQ(review.Layout(), (TraceLayout{1, 10}));
  EXPECT_EQ(review.Level(), 8);
  EXPECT_EQ(review.Newest(), 5999);
  EXPECT_EQ(review.ColumnOf(0), 599);

  struct Step {
    const char* action;
    int level;  // the zoom level to set, at `column`; -1: scroll by `rows`
    int column;
    int rows;
    int newest;  // the row at column 0 afterwards
    TraceLayout layout;
  };
  const std::vector<Step> steps = {
      {"zoom in at the centre", 7, 300, 0, 4499, {1, 5}},
      {"zoom to a sample a pixel", 5, 300, 0, 3299, {1, 1}},
      {"scroll one division older", -1, 0, -30, 3269, {1, 1}},
      {"zoom to 10 pixels at column 100", 2, 100, 0, 3269 - 100 + 10, {10, 1}},
      {"single samples at column 0", 0, 0, 0, 3179, {60, 1}},
      {"scroll past the start", -1, 0, -5000, 9, {60, 1}},
      {"scroll past the end", -1, 0, 9000, 5999, {60, 1}},
      {"back to the whole run", 8, 300, 0, 5999, {1, 10}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    const int rowThere = review.RowAt(s.column);
    if (s.level >= 0) {
      review.SetLevel(s.level, s.column);
    } else {
      review.SetNewest(review.Newest() + s.rows);
    }
    EXPECT_EQ(review.Layout(), s.layout);
    EXPECT_EQ(review.Newest(), s.newest);
    if (s.level >= 0 && s.newest != 5999) {
      EXPECT_EQ(review.RowAt(s.column), rowThere);
    }
    if (s.layout == TraceLayout{1, 1}) {
      FramePainter painter;
      review.Draw(painter, SomeChannelsOn(), "run.csv");
      EXPECT_EQ(painter.Image(),
                LiveFrame(run, s.newest, SomeChannelsOn(), review.StatusText("run.csv")));
    }
  }
}

// The whole run of an hour fits the plot: each column spans its samples, so a single-sample
// peak between columns still shows.
TEST(RunReview, TheWholeRunKeepsASingleSamplePeak) {
  wendrix::testing::FontApplication();
  LoggedRun run;
  run.rows.assign(180000, ChannelRow{});
  constexpr int kPeakRow = 123457;
  run.rows[kPeakRow][0] = 100.0;  // row 180 − 100·0.5 = 130
  RunReview review(run);
  EXPECT_EQ(review.Layout(), (TraceLayout{1, 300}));
  FramePainter painter;
  review.Draw(painter, GraphSettings{}, "run.csv");
  const int peak = review.ColumnOf(kPeakRow);
  const QRgb red = qRgb(255, 0, 0);
  struct Probe {
    int column, row;
    bool red;
  };
  for (const Probe p : std::vector<Probe>{{peak, 131, true},
                                          {peak, 150, true},
                                          {peak + 3, 150, false},
                                          {peak - 3, 150, false},
                                          {peak + 3, 180, true},
                                          {peak, 125, false}}) {
    SCOPED_TRACE(testing::Message() << "column " << p.column << " row " << p.row);
    EXPECT_EQ(painter.Image().pixel(p.column, p.row) == red, p.red);
  }
}

LoggedWrite Write(int count, std::vector<std::pair<std::size_t, std::string>> changed) {
  LoggedWrite write{count, {}};
  write.values.fill("1.0");
  for (const auto& [field, value] : changed) write.values[field] = value;
  return write;
}

// A compared run lies under the run shifted so that the chosen writes meet; the header's gains
// are those in effect there.
TEST(RunReview, AlignsTheComparedRunAndNamesTheGainsThatDiffer) {
  wendrix::testing::FontApplication();
  LoggedRun own = WavyRun(1000);
  own.writes = {Write(0, {}), Write(400, {{0, "2.5"}, {3, "0.7"}})};
  LoggedRun other;
  for (int i = 0; i < 800; ++i) {
    ChannelRow row{};
    row[0] = i == 250 ? -100.0 : 0.0;  // a dip at the compared run's second write
    other.rows.push_back(row);
  }
  other.writes = {Write(100, {{3, "0.7"}}), Write(250, {{0, "2.5"}, {3, "0.9"}})};

  RunReview review(own);
  review.Compare(other);
  EXPECT_EQ(review.Offset(), 0);
  // At the starts, the compared run's gains are not known: its first write came later.
  EXPECT_FALSE(review.DifferingGains().has_value());

  review.Align(1, 1);
  EXPECT_EQ(review.Offset(), 150);
  const auto differing = review.DifferingGains();
  ASSERT_TRUE(differing.has_value());
  ASSERT_EQ(differing->size(), 1u);
  EXPECT_EQ((*differing)[0].key, std::string(ParameterKeys()[3]));
  EXPECT_EQ((*differing)[0].own, "0.7");
  EXPECT_EQ((*differing)[0].other, "0.9");

  review.Align(std::nullopt, 0);
  EXPECT_EQ(review.Offset(), -100);
  ASSERT_TRUE(review.DifferingGains().has_value());
  EXPECT_EQ(review.DifferingGains()->size(), 1u);  // field 3: 1.0 against 0.7

  // Drawn: the dip of the compared run's write 2 lies under the run's write 2, in a lighter red.
  review.Align(1, 1);
  review.SetLevel(LevelOf(review, {1, 1}), 0);
  review.SetNewest(650);
  FramePainter painter;
  review.Draw(painter, GraphSettings{}, "run.csv");
  const int column = review.ColumnOf(400);
  EXPECT_EQ(column, 250);
  const QRgb tint = qRgb(255, 127, 127);
  EXPECT_EQ(painter.Image().pixel(column, 215), tint);  // 180 + 100·0.5 = 230, on the way down
  EXPECT_NE(painter.Image().pixel(column + 5, 215), tint);
}

// The cursors: A and B placed by clicks, the nearer one moved by the next, a press on one drags
// it; the read-out gives both times and values, Δt, 1/Δt and Δ of each shown channel.
TEST(PlotCursors, PlaceDragAndReadTwoSamples) {
  const auto columnOf = [](int sample) { return sample * 2; };
  const auto sampleAt = [](int column) { return column / 2; };
  PlotCursors cursors;
  cursors.Click(100, sampleAt, columnOf);
  cursors.Click(300, sampleAt, columnOf);
  EXPECT_EQ(cursors.A(), 50);
  EXPECT_EQ(cursors.B(), 150);
  cursors.Click(260, sampleAt, columnOf);  // nearer B
  EXPECT_EQ(cursors.B(), 130);
  EXPECT_FALSE(cursors.Press(200, columnOf));
  ASSERT_TRUE(cursors.Press(102, columnOf));
  cursors.Drag(40, sampleAt);
  cursors.Release();
  EXPECT_EQ(cursors.A(), 20);
  EXPECT_FALSE(cursors.Dragging());

  ChannelFlags shown{};
  shown[0] = shown[7] = true;
  CursorPoint a{1.0, {}};
  a.values[0] = 0.5;
  a.values[7] = -2.0;
  CursorPoint b{1.4, {}};
  b.values[0] = 1.25;
  b.values[7] = -2.0;
  const std::vector<CursorLine> lines = CursorReadOut(a, b, shown);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "A 1.00 s  B 1.40 s");
  EXPECT_EQ(lines[1].text, "Δt 0.40 s  1/Δt 2.50 Hz");
  EXPECT_EQ(lines[2].channel, 0);
  EXPECT_EQ(lines[2].text, "A 0.500000  B 1.250000  Δ 0.750000");
  EXPECT_EQ(lines[3].channel, 7);
  EXPECT_EQ(lines[3].text, "A -2.000000  B -2.000000  Δ 0.000000");
  EXPECT_EQ(CursorReadOut(a, a, shown)[1].text, "Δt 0.00 s  1/Δt - Hz");
  EXPECT_EQ(CursorReadOut(a, std::nullopt, shown)[0].text, "A 1.00 s");
}

}  // namespace
}  // namespace kolvasko
