#include "terminal/liveview/AnalysisWindow.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTableWidget>
#include <cmath>
#include <numbers>

#include "terminal/analysis/SegmentTable.h"
#include "terminal/files/ParameterText.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/text/TerminalStrings.h"
#include "tests/support/GuiTestApp.h"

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

}  // namespace
}  // namespace kolvasko
