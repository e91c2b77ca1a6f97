// The review window through its widgets: opening a log, refusing a foreign one, the keys, the
// wheel and the mouse on its plot, the cursors, the comparison's header; and the cursors of a
// paused live plot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Files.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/ReviewWindow.h"
#include "terminal/parameters/GainSet.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/text/NumberText.h"
#include "tests/support/GuiTestApp.h"
#include "tests/support/TempDir.h"

namespace kolvasko {
namespace {

using wendrix::testing::WithApplication;

ChannelRow RowAt(int i) {
  ChannelRow row{};
  for (int k = 0; k < kChannelCount; ++k) {
    row[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(i * 0.03 * (k + 1)) * 40);
  }
  return row;
}

// A log of `rows` rows as a live view writes it, and its gains file with writes at `writes`.
std::string WriteLog(const wendrix::testing::TempDir& dir, const std::string& name, int rows,
                     const std::vector<std::pair<int, GainSet>>& writes = {}) {
  std::string log = LogHeader();
  for (int i = 0; i < rows; ++i) log += LogRow(i, RowAt(i));
  const std::string path = dir.Write(name, log);
  if (!writes.empty()) {
    std::string gains = GainsLogHeader();
    for (const auto& [count, set] : writes) gains += GainsLogRow(count, set);
    dir.Write(std::filesystem::path(GainsLogPath(path)).filename().string(), gains);
  }
  return path;
}

void Wheel(QWidget* widget, QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

struct ReviewWindowTest : WithApplication, ::testing::Test {
  wendrix::testing::TempDir dir{"review"};
};

TEST_F(ReviewWindowTest, OpensARunAndMovesThroughItWithKeysWheelAndMouse) {
  GainSet slow;
  GainSet fast = slow;
  fast.Gain_GY_P += 1.5;
  const std::string path = WriteLog(dir, "run.csv", 3000, {{1000, slow}, {2000, fast}});
  QString problem;
  std::unique_ptr<ReviewWindow> window(OpenReviewWindow(nullptr, path, problem));
  ASSERT_NE(window, nullptr) << problem.toStdString();
  window->show();
  RunReview& review = window->Review();
  ReviewPlot* plot = window->Plot();
  EXPECT_EQ(review.Rows(), 3000);
  EXPECT_EQ(review.Run().writes.size(), 2u);
  EXPECT_EQ(review.Layout(), (TraceLayout{1, 5}));  // the whole run
  EXPECT_TRUE(window->HeaderText().startsWith("run.csv: 3000"));
  EXPECT_EQ(window->findChild<QLabel*>("reviewDivision")->text(), "3.00 s/DIV");

  const int whole = review.Level();
  QTest::keyClick(plot, Qt::Key_Plus);
  EXPECT_EQ(review.Level(), whole - 1);
  Wheel(plot, {100, 200}, 1, Qt::ControlModifier);  // a level in, around column 100
  EXPECT_EQ(review.Layout(), (TraceLayout{1, 1}));
  const int newest = review.Newest();
  QTest::keyClick(plot, Qt::Key_Right);  // a division older
  EXPECT_EQ(review.Newest(), newest - 30);
  Wheel(plot, {100, 200}, 1, Qt::NoModifier);  // a division newer
  EXPECT_EQ(review.Newest(), newest);
  QTest::mousePress(plot, Qt::LeftButton, {}, {300, 200});
  QTest::mouseMove(plot, {360, 200});
  QTest::mouseRelease(plot, Qt::LeftButton, {}, {360, 200});
  EXPECT_EQ(review.Newest(), newest + 60);        // dragged 60 pixels to the right: newer rows
  EXPECT_FALSE(plot->Cursors().A().has_value());  // a drag places no cursor
  QTest::keyClick(plot, Qt::Key_End);
  EXPECT_EQ(review.Newest(), 599);
  QTest::keyClick(plot, Qt::Key_0);
  EXPECT_EQ(review.Level(), whole);

  // The plot shows the review's frame: the one RunReview draws with the window's settings.
  window->Channels().checks[4]->click();
  GraphSettings settings;
  window->Channels().Read(settings);
  EXPECT_TRUE(settings.channelOn[4]);
  RunReview copy(review.Run());
  FramePainter painter;
  copy.Draw(painter, settings, "run.csv");
  EXPECT_EQ(plot->Frame(), painter.Image());
}

TEST_F(ReviewWindowTest, TwoCursorsReadTimesValuesAndTheirDifferences) {
  const std::string path = WriteLog(dir, "run.csv", 500);
  QString problem;
  std::unique_ptr<ReviewWindow> window(OpenReviewWindow(nullptr, path, problem));
  ASSERT_NE(window, nullptr);
  window->show();
  ReviewPlot* plot = window->Plot();
  RunReview& review = window->Review();
  ASSERT_EQ(review.Layout(), (TraceLayout{1, 1}));  // 500 rows fit at a pixel each
  QTest::mouseClick(plot, Qt::LeftButton, {}, {100, 100});
  QTest::mouseClick(plot, Qt::LeftButton, {}, {150, 100});
  ASSERT_EQ(plot->Cursors().A(), 399);
  ASSERT_EQ(plot->Cursors().B(), 349);
  // Dragged: B from row 349 to row 299.
  QTest::mousePress(plot, Qt::LeftButton, {}, {151, 100});
  QTest::mouseMove(plot, {200, 100});
  QTest::mouseRelease(plot, Qt::LeftButton, {}, {200, 100});
  EXPECT_EQ(plot->Cursors().B(), 299);
  EXPECT_EQ(review.Newest(), 499);  // the drag moved the cursor, not the picture
  const std::vector<CursorLine> lines = plot->CursorLines();
  ASSERT_EQ(lines.size(), 3u);  // times, differences, 角度
  EXPECT_EQ(lines[0].text, "A 7.98 s  B 5.98 s");
  EXPECT_EQ(lines[1].text, "Δt -2.00 s  1/Δt 0.50 Hz");
  const double a = RowAt(399)[0];
  const double b = RowAt(299)[0];
  EXPECT_EQ(lines[2].text,
            "A " + FormatFixed(a, 6) + "  B " + FormatFixed(b, 6) + "  Δ " + FormatFixed(b - a, 6));
}

// A file that is no log of this terminal, or a log damaged on a line, opens no window; the
// message names the file and the line; the file stays as it was.
TEST_F(ReviewWindowTest, RefusesAForeignOrDamagedCsvNamingItsLine) {
  std::string damaged =
      LogHeader() + LogRow(0, RowAt(0)) + LogRow(1, RowAt(1)) + LogRow(3, RowAt(3));
  struct Case {
    const char* name;
    std::string content;
    const char* line;
  };
  for (const Case& c : std::vector<Case>{
           {"foreign.csv", "Date,Temperature\n2026-01-01,4.5\n", "1 行目"},
           {"damaged.csv", damaged, "4 行目"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.content);
    const auto modified = std::filesystem::last_write_time(path);
    QString problem;
    EXPECT_EQ(OpenReviewWindow(nullptr, path, problem), nullptr);
    EXPECT_TRUE(problem.contains("ログを開けません")) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromStdString(path)));
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.line))) << problem.toStdString();
    EXPECT_EQ(wendrix::ReadWholeFile(path, wendrix::ReadLock::None), c.content);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
  }
}

TEST_F(ReviewWindowTest, TheHeaderNamesTheGainsThatDifferAtTheAlignedWrites) {
  GainSet base;
  GainSet changed = base;
  changed.Gain_GY_I += 0.5;
  const std::string own = WriteLog(dir, "a.csv", 800, {{0, base}, {300, changed}});
  const std::string other = WriteLog(dir, "b.csv", 600, {{0, base}, {200, base}});
  QString problem;
  std::unique_ptr<ReviewWindow> window(OpenReviewWindow(nullptr, own, problem));
  ASSERT_NE(window, nullptr);
  const LoggedRunFile compared = ReadLoggedRun(other, GainsLogPath(other));
  ASSERT_FALSE(compared.problem);

  window->Compare(compared.run, "b.csv", std::nullopt, std::nullopt);
  EXPECT_TRUE(window->HeaderText().contains("ゲインはすべて同じ"))
      << window->HeaderText().toStdString();
  window->Compare(compared.run, "b.csv", 1, 1);
  EXPECT_EQ(window->Review().Offset(), 100);
  const QString key = "Gain_GY_I";
  const QString header = window->HeaderText();
  EXPECT_TRUE(header.contains("比較: b.csv")) << header.toStdString();
  EXPECT_TRUE(header.contains("書込み 2 (6.00 s) / 書込み 2 (4.00 s)")) << header.toStdString();
  EXPECT_TRUE(header.contains("違うゲイン: " + key + " ")) << header.toStdString();
  EXPECT_EQ(header.count(','), 0);  // one gain only
}

// A paused live plot: clicks place the cursors on the frozen samples; resuming takes them away.
TEST_F(ReviewWindowTest, APausedLivePlotMeasuresWithTwoCursors) {
  QWidget owner;
  GraphWindow window(&owner);
  window.show();
  auto frozen = std::make_shared<SampleHistory>();
  for (int i = 0; i < 700; ++i) frozen->ShiftHistory(RowAt(i));
  PlotFrame frame;
  frame.image = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
  frame.image.fill(Qt::white);
  frame.settings.horizontalSelection = 1;  // "2.5": two pixels a sample
  window.ShowFrame(frame);
  PlotView* plot = window.Plot();
  QTest::mouseClick(plot, Qt::LeftButton, {}, {100, 100});
  EXPECT_FALSE(plot->Cursors().A().has_value());  // running: no cursors
  window.SetFrozen(frozen);
  QTest::mouseClick(plot, Qt::LeftButton, {}, {100, 100});
  QTest::mouseClick(plot, Qt::LeftButton, {}, {300, 100});
  EXPECT_EQ(plot->Cursors().A(), 50);
  EXPECT_EQ(plot->Cursors().B(), 150);
  const std::vector<CursorLine> lines = plot->CursorLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "A -1.00 s  B -3.00 s");
  EXPECT_EQ(lines[1].text, "Δt -2.00 s  1/Δt 0.50 Hz");
  EXPECT_EQ(lines[2].text, "A " + FormatFixed(frozen->Sample(0, 50), 6) + "  B " +
                               FormatFixed(frozen->Sample(0, 150), 6) + "  Δ " +
                               FormatFixed(frozen->Sample(0, 150) - frozen->Sample(0, 50), 6));
  window.SetFrozen(nullptr);
  EXPECT_FALSE(plot->Cursors().A().has_value());
}

}  // namespace
}  // namespace kolvasko
