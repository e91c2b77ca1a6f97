#include "terminal/liveview/AnalysisWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QWindow>
#include <cmath>
#include <memory>
#include <numbers>

#include "terminal/analysis/SegmentTable.h"
#include "terminal/files/ParameterText.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/ReviewWindow.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/text/TerminalStrings.h"
#include "tests/support/GuiTestApp.h"
#include "tests/support/TempDir.h"

namespace kolvasko {
namespace {

using wendrix::testing::ServeEventsUntil;
using wendrix::testing::WithApplication;

// A run that rocks for 4 s, then calms after a write for 4 s, then a write 0.5 s before its end.
void Record(RunRecorder& recorder, int fromRow, int toRow) {
  GainSet slow;
  slow.Gain_GY_P = 2.0;
  for (int i = fromRow; i < toRow; ++i) {
    const double amplitude = i < 200 ? 150.0 : 20.0;
    ChannelRow row{};
    row[kGyI] = amplitude * std::sin(2 * std::numbers::pi * 1.2 * i / 50.0) + (i % 7) * 0.3;
    row[kOutL] = row[kGyI] / 2;
    row[kOutR] = row[kGyI] / 2;
    std::vector<GainSet> writes;
    if (i == 0) writes = {slow};
    if (i == 200) writes = {GainSet{}};
    if (i == 375) writes = {GainSet{.Gain_GY_D = 4.0}};
    recorder.Append(row, writes);
  }
}

struct AnalysisWindowTest : WithApplication, ::testing::Test {};

TEST_F(AnalysisWindowTest, ShowsOneRowPerSegmentAsTheCommandLinePrintsItAndFollowsTheRun) {
  RunRecorder recorder;
  Record(recorder, 0, 300);
  AnalysisWindow window(nullptr, recorder);
  EXPECT_EQ(window.windowTitle(), QString::fromStdString(Text(kStrAnalysisCaption)));
  ASSERT_TRUE(ServeEventsUntil([&] { return window.Table()->rowCount() == 2; }));

  LoggedRun run;
  recorder.CopyNew(run);
  const std::vector<SegmentMetrics> expected = AnalyseRun(run.rows, run.writes);
  ASSERT_EQ(expected.size(), 2u);
  for (int row = 0; row < 2; ++row) {
    const auto cells =
        SegmentNumberCells(expected[static_cast<std::size_t>(row)], static_cast<std::size_t>(row));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      EXPECT_EQ(window.Table()->item(row, static_cast<int>(column))->text().toStdString(),
                cells[column])
          << row << "," << column;
    }
  }
  const int verdictColumn = static_cast<int>(kSegmentNumberColumns);
  EXPECT_TRUE(window.Table()->item(1, verdictColumn)->text().startsWith("1 より良い (±"))
      << window.Table()->item(1, verdictColumn)->text().toStdString();
  GainSet slow;
  slow.Gain_GY_P = 2.0;
  EXPECT_EQ(
      window.Table()->item(1, verdictColumn + 1)->text().toStdString(),
      "Gain_GY_P " + FormatParameterValues(slow)[0] + " → " + FormatParameterValues(GainSet{})[0]);
  EXPECT_EQ(window.Table()->item(0, verdictColumn + 1)->text().toStdString(), Text(kStrFirstWrite));

  // Selecting a segment tells its span; the run goes on and the table follows it.
  QSignalSpy spans(&window, &AnalysisWindow::spanSelected);
  window.Table()->selectRow(1);
  ASSERT_EQ(spans.size(), 1);
  EXPECT_EQ(spans[0][0].toInt(), 200);
  EXPECT_EQ(spans[0][1].toInt(), 100);
  Record(recorder, 300, 400);
  window.Refresh();
  ASSERT_TRUE(ServeEventsUntil([&] { return window.Table()->rowCount() == 3; }));
  EXPECT_EQ(spans.back()[1].toInt(), 175);  // the selected segment grew to the next write
  EXPECT_EQ(window.Table()->item(2, verdictColumn)->text().toStdString(),
            Text(kStrSegmentTooShort));
}

TEST_F(AnalysisWindowTest, TheSelectedSegmentIsShadedWhereThePlotShowsIt) {
  RunRecorder recorder;
  Record(recorder, 0, 300);
  GraphWindow graph(nullptr);
  PlotFrame white;
  white.image = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
  white.image.fill(Qt::white);
  graph.ShowFrame(white);
  const QImage before = graph.Plot()->grab().toImage();
  graph.ShowAnalysis(recorder);
  auto* analysis = qobject_cast<AnalysisWindow*>(graph.Analysis());
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(ServeEventsUntil([&] { return analysis->Table()->rowCount() == 2; }));
  analysis->Table()->selectRow(0);  // rows 0 to 199: samples 100 to 299 of 300, one pixel each
  const QImage shaded = graph.Plot()->grab().toImage();
  for (const int x : {50, 99, 300, 400}) {
    EXPECT_EQ(shaded.pixel(x, 200), before.pixel(x, 200)) << x;
  }
  for (const int x : {101, 200, 298}) EXPECT_NE(shaded.pixel(x, 200), before.pixel(x, 200)) << x;
}

// What the screen shows of the plot: the window's pixels as last painted and copied out.
QImage PlotOnScreen(GraphWindow& graph) {
  const QPoint at = graph.Plot()->mapTo(&graph, QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(graph.winId(), at.x(), at.y(), kPlotWidth, kPlotHeight)
      .toImage()
      .convertToFormat(kFrameFormat);
}

// Frame after frame, with traces that wander up and down the plot and a selected segment that
// moves with the live run, the screen shows what the plot draws afresh: repainting only where a
// frame differs from the one before leaves nothing behind.
TEST_F(AnalysisWindowTest, TheScreenShowsEachFrameAndTheMovingShadeAsDrawnAfresh) {
  RunRecorder recorder;
  Record(recorder, 0, 300);
  GraphWindow graph(nullptr);
  graph.show();
  ASSERT_TRUE(ServeEventsUntil([&] { return graph.windowHandle()->isExposed(); }));
  GraphSettings settings;
  settings.channelOn.fill(true);
  FramePainter painter;
  SampleHistory history;
  const auto showFrame = [&](int n) {
    for (int i = 0; i < 40; ++i) {
      ChannelRow row{};
      for (int k = 0; k < kChannelCount; ++k) {
        // Now far above the zero line, now far below it, now across it.
        row[static_cast<std::size_t>(k)] = 60.0 * ((n % 3) - 1) + 8.0 * std::sin(0.3 * i + k);
      }
      history.ShiftHistory(row);
    }
    painter.DrawGrid();
    painter.DrawTraces(history, settings, n % 2 == 0 ? "OK" : "TIMEOUT");
    PlotFrame frame;
    frame.image = painter.Image().copy();
    frame.inked = painter.Inked();
    frame.settings = settings;
    graph.ShowFrame(frame);
  };
  for (int n = 0; n < 6; ++n) {
    if (n == 3) {
      graph.ShowAnalysis(recorder);
      auto* analysis = qobject_cast<AnalysisWindow*>(graph.Analysis());
      ASSERT_NE(analysis, nullptr);
      ASSERT_TRUE(ServeEventsUntil([&] { return analysis->Table()->rowCount() == 2; }));
      analysis->Table()->selectRow(0);
    }
    if (n > 3) Record(recorder, 300 + 40 * (n - 4), 340 + 40 * (n - 4));  // the shade moves
    showFrame(n);
    QCoreApplication::processEvents();  // the repaint the frame asked for, and only that
    const QImage drawn = graph.Plot()->grab().toImage().convertToFormat(kFrameFormat);
    EXPECT_TRUE(PlotOnScreen(graph) == drawn) << "frame " << n;
  }
}

// A logged run as the live view writes it: rocking at `hertz` with an amplitude that a write at
// `writeAt` (the gains `rate` for Gain_GY_P) changes from `before` to `after`.
std::string WriteRockingRun(const wendrix::testing::TempDir& dir, const std::string& name, int rows,
                            int writeAt, double rate, double before, double after) {
  std::string log = LogHeader();
  for (int i = 0; i < rows; ++i) {
    ChannelRow row{};
    const double amplitude = i < writeAt ? before : after;
    row[kGyI] = amplitude * std::sin(2 * std::numbers::pi * 1.2 * i / 50.0) + (i % 5) * 0.2;
    row[kOutL] = row[kGyI];
    log += LogRow(i, row);
  }
  const std::string path = dir.Write(name, log);
  GainSet first;
  GainSet second;
  second.Gain_GY_P = rate;
  dir.Write(name.substr(0, name.size() - 4) + ".gains.csv",
            GainsLogHeader() + GainsLogRow(0, first) + GainsLogRow(writeAt, second));
  return path;
}

// The table of a run as the command line prints its numbers.
void ExpectTableOf(const QTableWidget& table, const LoggedRun& run) {
  const std::vector<SegmentMetrics> expected = AnalyseRun(run.rows, run.writes);
  ASSERT_EQ(table.rowCount(), static_cast<int>(expected.size()));
  for (std::size_t row = 0; row < expected.size(); ++row) {
    const auto cells = SegmentNumberCells(expected[row], row);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      EXPECT_EQ(table.item(static_cast<int>(row), static_cast<int>(column))->text().toStdString(),
                cells[column])
          << row << "," << column;
    }
  }
}

// A review's analysis shows the reviewed run's segments and, once a run is compared, that run's
// beside them; a selected segment of either is shaded where the plot shows it, the compared
// run's moved by the alignment.
TEST_F(AnalysisWindowTest, AReviewShowsBothRunsSegmentsSideBySide) {
  wendrix::testing::TempDir dir("review-analysis");
  const std::string own = WriteRockingRun(dir, "a.csv", 500, 250, 2.0, 40.0, 5.0);
  const std::string other = WriteRockingRun(dir, "b.csv", 400, 150, 4.0, 30.0, 10.0);
  QString problem;
  std::unique_ptr<ReviewWindow> window(OpenReviewWindow(nullptr, own, problem));
  ASSERT_NE(window, nullptr) << problem.toStdString();
  window->show();
  window->ShowAnalysis();
  auto* analysis = qobject_cast<RunAnalysisWindow*>(window->Analysis());
  ASSERT_NE(analysis, nullptr);
  ExpectTableOf(*analysis->Table(0), window->Review().Run());

  const LoggedRunFile compared = ReadLoggedRun(other, GainsLogPath(other));
  ASSERT_FALSE(compared.problem);
  window->Compare(compared.run, "b.csv", 1, 1);  // b's write at row 150 under a's at row 250
  analysis = qobject_cast<RunAnalysisWindow*>(window->Analysis());
  ASSERT_NE(analysis, nullptr);
  ExpectTableOf(*analysis->Table(0), window->Review().Run());
  ExpectTableOf(*analysis->Table(1), compared.run);
  EXPECT_TRUE(analysis->Table(1)
                  ->item(1, static_cast<int>(kSegmentNumberColumns))
                  ->text()
                  .startsWith("1 より良い"));

  const RunReview& review = window->Review();
  const QImage plain = window->Plot()->grab().toImage();
  const auto shaded = [&](int row) {
    const int x = review.ColumnOf(row);
    return window->Plot()->grab().toImage().pixel(x, 200) != plain.pixel(x, 200);
  };
  analysis->Table(1)->selectRow(0);  // b's rows 0 to 149: a's rows 100 to 249
  for (const int row : {120, 200, 240}) EXPECT_TRUE(shaded(row)) << row;
  for (const int row : {60, 300, 450}) EXPECT_FALSE(shaded(row)) << row;
  analysis->Table(0)->selectRow(1);  // a's rows 250 to 499
  EXPECT_TRUE(analysis->Table(1)->selectedRanges().isEmpty());
  for (const int row : {300, 450}) EXPECT_TRUE(shaded(row)) << row;
  EXPECT_FALSE(shaded(200));
  delete analysis;  // as its close does
  EXPECT_FALSE(shaded(300));
}

}  // namespace
}  // namespace kolvasko
