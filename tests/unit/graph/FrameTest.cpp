#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "look/Fonts.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/liveview/PlotReadOut.h"
#include "terminal/liveview/RedrawWorker.h"
#include "terminal/telemetry/SampleHistory.h"
#include "terminal/text/NumberText.h"
#include "terminal/text/TerminalStrings.h"
#include "tests/support/FontApplication.h"
#include "tests/support/RecordingLogFile.h"

namespace kolvasko {
namespace {

QColor ColourOf(int channel) {
  const Rgb c = kChannelColours[static_cast<std::size_t>(channel)];
  return {c.red, c.green, c.blue};
}

QColor At(const FramePainter& painter, int x, int y) { return QColor(painter.Image().pixel(x, y)); }

// A history whose channel `channel` holds f(i) as sample i (sample 0 the newest).
template <typename F>
SampleHistory HistoryOf(int channel, F f) {
  SampleHistory history;
  for (int i = SampleHistory::kSamples - 1; i >= 0; --i) {
    ChannelRow row{};
    row[static_cast<std::size_t>(channel)] = f(i);
    history.ShiftHistory(row);
  }
  return history;
}

TEST(PixelMapping, TruncatesTowardZeroBeyondThePlotToo) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value, scale, row;
  };
  const std::vector<Case> cases = {
      {0.0, 0.5, 180},       {1.0, 10.0, 170},    {-18.0, 10.0, 360},  {0.3, 1.0, 179},
      {-0.5, 1.0, 180},      {180.5, 1.0, 0},     {180.9, 1.0, 0},     {181.5, 1.0, -1},
      {-20.0, 10.0, 380},    {1000.7, 1.0, -820}, {-3e38, 10.0, 3e39}, {1e300, 10.0, -1e300},
      {-1e300, 10.0, 1e300}, {inf, 1.0, -1e300},  {-inf, 1.0, 1e300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelRow(c.value, c.scale), c.row) << c.value << " at " << c.scale;
  }
  EXPECT_TRUE(std::isnan(PixelRow(std::numeric_limits<double>::quiet_NaN(), 1.0)));
}

TEST(PixelMapping, StepAndScaleFromTheComboTexts) {
  EXPECT_EQ(HorizontalStep("1"), 1);
  EXPECT_EQ(HorizontalStep("2.5"), 2);
  EXPECT_EQ(HorizontalStep("5"), 5);
  EXPECT_EQ(HorizontalStep("10"), 10);
  EXPECT_EQ(ScaleFactor("0.025"), 0.025);
  EXPECT_EQ(ScaleFactor("10"), 10.0);
}

TEST(SampleHistoryShift, NewestFirstOldestDroppedChannelsApart) {
  SampleHistory history;
  EXPECT_EQ(history.Sample(8, 599), 0.0);  // a new history is all zero
  for (int n = 0; n <= 600; ++n) {
    ChannelRow row{};
    for (int k = 0; k < kChannelCount; ++k) row[static_cast<std::size_t>(k)] = 1000.0 * k + n;
    history.ShiftHistory(row);
  }
  for (int k = 0; k < kChannelCount; ++k) {
    for (int j = 0; j < SampleHistory::kSamples; ++j) {
      ASSERT_EQ(history.Sample(k, j), 1000.0 * k + (600 - j)) << k << "," << j;
    }
  }
  EXPECT_EQ(history.Newest()[3], 3600.0);
}

TEST(FrameDrawing, GridAndAxes) {
  wendrix::testing::FontApplication();
  FramePainter painter;
  painter.DrawGrid();
  const QColor grey(180, 180, 180);
  EXPECT_EQ(At(painter, 15, 180), Qt::black);  // zero line
  EXPECT_EQ(At(painter, 599, 180), Qt::black);
  EXPECT_EQ(At(painter, 300, 5), Qt::black);  // centre line
  EXPECT_EQ(At(painter, 300, 359), Qt::black);
  EXPECT_EQ(At(painter, 15, 150), grey);
  EXPECT_EQ(At(painter, 15, 0), grey);
  EXPECT_EQ(At(painter, 30, 15), grey);
  EXPECT_EQ(At(painter, 570, 15), grey);
  EXPECT_EQ(At(painter, 15, 15), Qt::white);
  EXPECT_EQ(At(painter, 599, 359), Qt::white);  // no line at the far edges
}

TEST(FrameDrawing, TracePixelsAtTwoHorizontalSteps) {
  wendrix::testing::FontApplication();
  // Samples 0 to 149 at 20 (row 170 at scale 0.5), older ones at -40 (row 200).
  const SampleHistory history = HistoryOf(kGyI, [](int i) { return i < 150 ? 20.0 : -40.0; });
  GraphSettings settings;  // channel 0 on, scale "0.5"
  const QColor red = ColourOf(kGyI);
  FramePainter painter;

  settings.horizontalSelection = 0;  // "1": sample i at x = i
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 100, 170), red);
  EXPECT_EQ(At(painter, 200, 200), red);
  EXPECT_NE(At(painter, 200, 170), red);
  EXPECT_NE(At(painter, 100, 200), red);
  EXPECT_EQ(At(painter, 599, 200), red);
  EXPECT_NE(At(painter, 100, 174), red);  // the trace is no thicker than its pen
  EXPECT_NE(At(painter, 100, 166), red);

  settings.horizontalSelection = 1;  // "2.5": step 2, sample i at x = 2i
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 200, 170), red);
  EXPECT_EQ(At(painter, 298, 170), red);
  EXPECT_EQ(At(painter, 400, 200), red);
  EXPECT_NE(At(painter, 200, 200), red);

  settings.horizontalSelection = 3;  // "10": samples 0 to 59 only, the last at x = 590
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 585, 170), red);
  EXPECT_NE(At(painter, 596, 170), red);
  EXPECT_NE(At(painter, 585, 200), red);
}

// Whether each pixel of the image has the colour of `channel`, row by row.
std::vector<std::vector<bool>> TraceMask(const FramePainter& painter, int channel) {
  std::vector<std::vector<bool>> mask(kPlotHeight, std::vector<bool>(kPlotWidth));
  for (int y = 0; y < kPlotHeight; ++y) {
    for (int x = 0; x < kPlotWidth; ++x) {
      mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          At(painter, x, y) == ColourOf(channel);
    }
  }
  return mask;
}

// A trace that leaves the plot and comes back is drawn as the part of the whole line that lies
// inside: the same trace moved further in by `shift` rows, so that it fits, gives the same pixels
// shifted by as much, and nothing appears where the moved trace has none.
TEST(FrameDrawing, TracesLeavingThePlotAreClippedAtItsEdges) {
  wendrix::testing::FontApplication();
  GraphSettings settings;
  settings.scaleSelection[kGyI] = 6;  // "1": value v at row 180 − v
  settings.horizontalSelection = 3;   // "10": sample i at x = 10 i
  const struct {
    const char* edge;
    double inside, outside;  // alternate samples: rows 180 − inside and 180 − outside
    int shift;               // rows the reference trace lies below the clipped one
  } cases[] = {
      {"bottom", -120.0, -320.0, -200},  // rows 300 and 500; the reference at 100 and 300
      {"top", 120.0, 320.0, 200},        // rows 60 and −140; the reference at 260 and 60
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const auto zigzag = [](double even, double odd) {
      return HistoryOf(kGyI, [=](int i) { return i % 2 == 0 ? even : odd; });
    };
    FramePainter clipped;
    clipped.DrawGrid();
    clipped.DrawTraces(zigzag(c.inside, c.outside), settings, "");
    FramePainter reference;
    reference.DrawGrid();
    reference.DrawTraces(zigzag(c.inside - c.shift, c.outside - c.shift), settings, "");
    const auto clippedMask = TraceMask(clipped, kGyI);
    const auto referenceMask = TraceMask(reference, kGyI);
    // The status text "[]" is drawn over the traces in the top-left corner.
    const auto underStatus = [](int x, int y) { return x < 60 && y >= 0 && y < 40; };
    int drawn = 0;
    for (int y = 0; y < kPlotHeight; ++y) {
      const int ry = y + c.shift;
      for (int x = 0; x < kPlotWidth; ++x) {
        if (underStatus(x, y) || underStatus(x, ry)) continue;
        const bool expected =
            ry >= 0 && ry < kPlotHeight &&
            referenceMask[static_cast<std::size_t>(ry)][static_cast<std::size_t>(x)];
        const bool got = clippedMask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        ASSERT_EQ(got, expected) << "pixel " << x << "," << y;
        drawn += got ? 1 : 0;
      }
    }
    EXPECT_GT(drawn, 1000);  // the in-plot parts of all 59 segments are there
  }
}

// A trace wholly beyond the plot leaves no mark on it, however far out, and a value that is not
// a number breaks the trace.
TEST(FrameDrawing, TracesWhollyOutsideThePlotDrawNothing) {
  wendrix::testing::FontApplication();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  GraphSettings settings;  // scale "0.5": rows 180 − v/2
  for (const double value : {-362.0, -1000.0, -3.4e38, -inf, 362.1, 1000.0, 3.4e38, inf, nan}) {
    SCOPED_TRACE(value);
    FramePainter painter;
    painter.DrawGrid();
    painter.DrawTraces(HistoryOf(kGyI, [=](int) { return value; }), settings, "");
    const auto mask = TraceMask(painter, kGyI);
    for (int y = 0; y < kPlotHeight; ++y) {
      for (int x = 0; x < kPlotWidth; ++x) {
        ASSERT_FALSE(mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
            << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(FrameDrawing, LaterChannelsAreDrawnOverEarlierOnes) {
  wendrix::testing::FontApplication();
  SampleHistory history;  // every channel at 0.0: all traces on the zero line
  GraphSettings settings;
  settings.channelOn.fill(true);
  FramePainter painter;
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 100, 180), ColourOf(kOutL));  // drawn last

  settings.channelOn[kOutL] = false;
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 100, 180), ColourOf(kOutR));  // 8 comes after 3 and 4

  settings.channelOn = {true, true, true, true, true, true, true, false, false};
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "");
  EXPECT_EQ(At(painter, 100, 180), ColourOf(kEncPR));  // 5 and 6 come before 3 and 4
}

// A painter that has drawn frame after frame, into images that go round as the live view passes
// them on, gives each frame the pixels a new painter draws from that frame's samples alone: what
// it keeps from frame to frame (the traces' runs, the rows each image was drawn on, the status
// line's pixels, the frame before's pixels moved on) follows the history and is worked out afresh
// where it does not, through steps, scales and channels that change, a paused history, values that
// are not numbers, rows far beyond the plot, status texts and write markers that come and go.
TEST(FrameDrawing, FrameAfterFrameEqualsEachFrameDrawnAfresh) {
  wendrix::testing::FontApplication();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  GraphSettings settings;
  settings.channelOn.fill(true);
  settings.scaleSelection = {5, 9, 0, 6, 3, 7, 9, 2, 4};
  SampleHistory history;
  SampleHistory paused;
  FramePainter painter;
  std::array<QImage, 2> others;
  for (QImage& other : others) other = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
  for (int n = 0; n < 480; ++n) {
    // From frame 200 on, the traces lie flat on the zero line once the 60 samples that step
    // "10" shows have been replaced, far from the status line's rows.
    const bool flat = n >= 200;
    ChannelRow row{};
    for (int k = 0; k < kChannelCount && !flat; ++k) {
      row[static_cast<std::size_t>(k)] = 400.0 * std::sin(0.07 * n * (k + 1) + k);
    }
    if (!flat && n % 97 == 13) row[2] = nan;
    if (!flat && n % 89 == 40) row[6] = inf;
    if (!flat && n % 83 == 5) row[3] = 3e18;  // far beyond the plot: rows apart from each other
    history.ShiftHistory(row);
    if (n == 149) settings.horizontalSelection = 1;
    if (n == 200) settings.horizontalSelection = 3;
    if (n == 60 || n == 180) settings.channelOn[kGyP] = !settings.channelOn[kGyP];
    if (n == 100) settings.scaleSelection[kEncPL] = 9;
    if (n % 7 == 3) history.ShiftHistory(row);  // a frame the painter never drew
    if (n == 150 || n == 420) paused = history;
    const SampleHistory& drawn = (n >= 150 && n < 180) || n >= 420 ? paused : history;
    if (n == 440) others[0].fill(Qt::blue);  // an image changed while the painter did not hold it
    const std::string status = n % 60 < 40 ? "OK" : Text(kStrNoData);
    const std::string notice = n >= 300 && n < 400 ? Text(kStrLiveWriteDone) : std::string();
    // Markers that move with the history, across the newest columns and a grid line, and one
    // that stays where it is.
    std::vector<int> markers;
    if (n % 100 < 20) markers = {n % 100, n % 100 + 22};
    if (n % 100 >= 20 && n % 100 < 25) markers = {50};
    painter.DrawLiveFrame(drawn, markers, settings, status, notice);
    FramePainter fresh;
    fresh.DrawGrid();
    fresh.DrawWriteMarkers(markers, settings);
    fresh.DrawTraces(drawn, settings, status, notice);
    ASSERT_EQ(painter.Image(), fresh.Image()) << "frame " << n;
    painter.SwapImage(others[static_cast<std::size_t>(n % 2)]);
  }
}

// The status line's pixels are those QPainter draws, over whatever lies beneath: drawing the same
// text over the finished frame once more changes nothing.
TEST(FrameDrawing, StatusLineAsQPainterDrawsItOverTheTraces) {
  wendrix::testing::FontApplication();
  GraphSettings settings;
  settings.channelOn.fill(true);
  settings.scaleSelection.fill(9);  // "10": the traces run through the status line's rows
  const SampleHistory history = HistoryOf(kGyI, [](int i) { return 16.0 - (i % 5); });
  FramePainter painter;
  painter.DrawGrid();
  painter.DrawTraces(history, settings, "OK", Text(kStrLogWriteFailed));
  QImage expected = painter.Image().copy();
  QFont font(QString::fromUtf8("ＭＳ ゴシック"));
  font.setPixelSize(11);
  QPainter over(&expected);
  over.setFont(font);
  over.setPen(Qt::black);
  over.setBackground(Qt::white);
  over.setBackgroundMode(Qt::OpaqueMode);
  over.drawText(10, 20 + QFontMetrics(font, &expected).ascent(),
                QString::fromStdString("[OK]  " + Text(kStrLogWriteFailed)));
  over.end();
  EXPECT_EQ(painter.Image(), expected);
  EXPECT_EQ(At(painter, 400, 22), ColourOf(kGyI));  // the trace runs through the line's rows
}

bool HasDarkPixel(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) return true;
    }
  }
  return false;
}

TEST(FrameDrawing, StatusTextBelowAndRightOfItsCorner) {
  wendrix::testing::FontApplication();
  FramePainter painter;
  GraphSettings settings;
  settings.channelOn.fill(false);
  painter.DrawGrid();
  painter.DrawTraces(SampleHistory(), settings, "OK");
  const QImage& image = painter.Image();
  EXPECT_TRUE(HasDarkPixel(image, QRect(10, 20, 30, 12)));
  EXPECT_FALSE(HasDarkPixel(image, QRect(1, 1, 28, 18)));   // nothing above the corner
  EXPECT_FALSE(HasDarkPixel(image, QRect(60, 21, 28, 8)));  // "[OK]" is short

  painter.DrawGrid();
  painter.DrawTraces(SampleHistory(), settings, "OK", "ログファイルに書き込めません");
  EXPECT_TRUE(HasDarkPixel(image, QRect(60, 21, 28, 8)));
}

// A frame: the shifted history takes the latest row, the log gets exactly that row, and a log
// that failed or is full shows its notice in the status line.
TEST(FrameSteps, ShiftDrawAndLog) {
  wendrix::testing::FontApplication();
  std::vector<std::string> lines;
  LiveViewShared shared;
  SampleHistory history;
  FramePainter painter;
  SampleLog log;
  log.Open(true, "run.csv", testing::RecordInto(lines));
  GraphSettings settings;
  settings.channelOn.fill(false);
  shared.SetSettings(settings);
  shared.SetStatus(PollerStatus::Ok);
  shared.SetLatestRow({0.5, 1, 2, 3, 4, 5, 6, 7, 8});
  WriteTrack writes;
  FrameContext context{shared, history, painter, log, writes};
  const std::atomic<bool> run{true};
  MakeFrame(context, run);
  EXPECT_EQ(history.Sample(0, 0), 0.5);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "0,0.500000,1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,"
            "7.000000,8.000000\n");
  EXPECT_FALSE(HasDarkPixel(painter.Image(), QRect(60, 21, 28, 8)));

  // A frame shows the notice of a stopped log exactly as the painter draws it.
  const auto expectNotice = [&](SampleLog& stopped, int noticeId) {
    FrameContext stoppedContext{shared, history, painter, stopped, writes};
    MakeFrame(stoppedContext, run);
    FramePainter expected;
    expected.DrawGrid();
    expected.DrawTraces(history, settings, "OK", Text(noticeId));
    EXPECT_EQ(painter.Image(), expected.Image()) << Text(noticeId);
  };
  SampleLog failed;
  failed.Open(true, "run.csv", [](const std::string&) { return nullptr; });
  expectNotice(failed, kStrLogWriteFailed);

  // The log reaches its row limit: from then on every frame says so.
  lines.clear();
  SampleLog full;
  full.Open(true, "run.csv", testing::RecordInto(lines));
  for (int i = 0; i < SampleLog::kMaxRows; ++i) full.AppendRow({});
  ASSERT_TRUE(full.Full());
  expectNotice(full, kStrLogRowLimit);
  expectNotice(full, kStrLogRowLimit);
  EXPECT_EQ(lines.size(), 1u + SampleLog::kMaxRows);
}

TEST(WriteMarkers, DashedLinesInTheirOwnColourWhereTheSamplesAre) {
  wendrix::testing::FontApplication();
  for (const Rgb c : kChannelColours) {
    EXPECT_FALSE(c.red == kWriteMarkerColour.red && c.green == kWriteMarkerColour.green &&
                 c.blue == kWriteMarkerColour.blue);
  }
  const QColor marker(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  GraphSettings settings;
  settings.horizontalSelection = 1;  // "2.5": two pixels a sample
  FramePainter painter;
  painter.DrawGrid();
  painter.DrawWriteMarkers({0, 7, 299, 300}, settings);
  for (const int x : {0, 14, 598}) {
    int drawn = 0;
    for (int y = 0; y < kPlotHeight; ++y) drawn += At(painter, x, y) == marker;
    EXPECT_GT(drawn, kPlotHeight / 2) << x;  // dashed: mostly drawn,
    EXPECT_LT(drawn, kPlotHeight) << x;      // but with gaps
    EXPECT_NE(At(painter, x + 1, 3), marker) << x;
  }
  EXPECT_NE(At(painter, 1, 3), marker);
}

// A write that ended puts its marker at the newest sample of the next frame, which the
// following frames move along with the traces; the gains row takes the Count of that frame's
// log row, and the status line says the write completed.
TEST(WriteMarkers, AFrameTakesTheWritesThatEnded) {
  wendrix::testing::FontApplication();
  std::vector<std::string> lines;
  std::vector<std::string> gainsLines;
  LiveViewShared shared;
  SampleHistory history;
  FramePainter painter;
  SampleLog log;
  log.Open(true, "run.csv", testing::RecordInto(lines));
  WriteTrack writes;
  writes.Open(true, "run.csv", testing::RecordInto(gainsLines), false);
  GraphSettings settings;
  settings.channelOn.fill(false);
  shared.SetSettings(settings);
  shared.SetStatus(PollerStatus::Ok);
  FrameContext context{shared, history, painter, log, writes};
  const std::atomic<bool> run{true};
  const QColor marker(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  for (int i = 0; i < 5; ++i) MakeFrame(context, run);
  EXPECT_NE(At(painter, 0, 100), marker);

  GainSet written;
  written.Gain_GY_P = 2.0;
  shared.PostWrite({true, written});
  MakeFrame(context, run);
  EXPECT_EQ(At(painter, 0, 100), marker);
  ASSERT_EQ(gainsLines.size(), 2u);
  EXPECT_EQ(gainsLines[1], GainsLogRow(5, written));
  EXPECT_EQ(lines.back().substr(0, 2), "5,");
  FramePainter expected;
  expected.DrawGrid();
  expected.DrawWriteMarkers({0}, settings);
  expected.DrawTraces(history, settings, "OK", Text(kStrLiveWriteDone));
  EXPECT_EQ(painter.Image(), expected.Image());

  MakeFrame(context, run);
  EXPECT_NE(At(painter, 0, 100), marker);
  EXPECT_EQ(At(painter, 1, 100), marker);
}

// The read-out of a frozen plot: the trace point nearest the column (the rightmost one beyond it),
// its time before the newest sample and the values of the channels that are on, as the log
// writes them.
TEST(PlotReadOutAt, ColumnToSampleTimeAndValuesAtTwoHorizontalSteps) {
  SampleHistory history;
  for (int n = SampleHistory::kSamples - 1; n >= 0; --n) {
    ChannelRow row{};
    for (int k = 0; k < kChannelCount; ++k) row[static_cast<std::size_t>(k)] = 100.0 * k + n;
    history.ShiftHistory(row);  // sample i of channel k: 100 k + i
  }
  GraphSettings settings;
  settings.channelOn = {true, false, false, false, false, false, false, false, true};
  const struct {
    int horizontalSelection, column, sample;
    const char* time;
  } cases[] = {
      {0, 0, 0, "0.00 s"},     {0, 62, 62, "-1.24 s"},  {0, 599, 599, "-11.98 s"},
      {1, 62, 31, "-0.62 s"},  {1, 63, 32, "-0.64 s"},  {1, 599, 299, "-5.98 s"},
      {3, 594, 59, "-1.18 s"}, {3, 596, 59, "-1.18 s"}, {3, 14, 1, "-0.02 s"},
  };
  for (const auto& c : cases) {
    settings.horizontalSelection = c.horizontalSelection;
    const PlotReadOut readOut = ReadOutAt(c.column, history, settings);
    SCOPED_TRACE(c.column);
    EXPECT_EQ(readOut.sample, c.sample);
    EXPECT_EQ(readOut.time, c.time);
    ASSERT_EQ(readOut.values.size(), 2u);
    EXPECT_EQ(readOut.values[0].channel, kGyI);
    EXPECT_EQ(readOut.values[0].text, FormatFixed(c.sample, 6));
    EXPECT_EQ(readOut.values[1].channel, kOutR);
    EXPECT_EQ(readOut.values[1].text, FormatFixed(800.0 + c.sample, 6));
  }
}

TEST(PlotImageName, PngCompletedUnlessTheNameEndsInIt) {
  EXPECT_EQ(CompletePngPath("plot"), "plot.png");
  EXPECT_EQ(CompletePngPath("plot.png"), "plot.png");
  EXPECT_EQ(CompletePngPath("plot.PNG"), "plot.PNG");
  EXPECT_EQ(CompletePngPath("plot.png.txt"), "plot.png.txt.png");
  EXPECT_EQ(CompletePngPath("dir.png/plot"), "dir.png/plot.png");
}

// A paused plot is drawn from its frozen samples with the pause in the status line, while the
// history takes every new row and the log writes it.
TEST(FrameSteps, APausedPlotKeepsItsSamplesWhileHistoryAndLogGoOn) {
  wendrix::testing::FontApplication();
  std::vector<std::string> lines;
  LiveViewShared shared;
  SampleHistory history;
  FramePainter painter;
  SampleLog log;
  log.Open(true, "run.csv", testing::RecordInto(lines));
  shared.SetStatus(PollerStatus::Ok);
  WriteTrack writes;
  FrameContext context{shared, history, painter, log, writes};
  const std::atomic<bool> run{true};
  for (int n = 0; n < 50; ++n) {
    shared.SetLatestRow({20.0 * (n % 7), 0, 0, 0, 0, 0, 0, 0, 0});
    MakeFrame(context, run);
  }
  const auto frozen = std::make_shared<const SampleHistory>(history);
  shared.SetFrozen(frozen);
  for (int n = 0; n < 5; ++n) {
    shared.SetLatestRow({-50.0 - n, 0, 0, 0, 0, 0, 0, 0, 0});
    const FrameSource source = MakeFrame(context, run);
    EXPECT_EQ(source.frozen, frozen);
  }
  EXPECT_EQ(history.Sample(kGyI, 0), -54.0);
  EXPECT_EQ(lines.size(), 1u + 55u);
  EXPECT_EQ(lines.back().substr(0, 13), "54,-54.000000");
  FramePainter expected;
  expected.DrawGrid();
  expected.DrawTraces(*frozen, GraphSettings{}, "OK", Text(kStrPlotPaused));
  EXPECT_EQ(painter.Image(), expected.Image());

  shared.SetFrozen(nullptr);
  EXPECT_EQ(MakeFrame(context, run).frozen, nullptr);
  expected.DrawGrid();
  expected.DrawTraces(history, GraphSettings{}, "OK");
  EXPECT_EQ(painter.Image(), expected.Image());
}

}  // namespace
}  // namespace kolvasko
