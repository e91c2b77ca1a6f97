// One frame of the live view's plot: history shift, grid, nine traces at horizontal step 1 and
// the status text, into the off-screen image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "look/Fonts.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/telemetry/SampleHistory.h"
#include "tests/support/FontApplication.h"

namespace {

void BM_Frame(benchmark::State& state) {
  wendrix::testing::FontApplication();
  using namespace kolvasko;
  SampleHistory history;
  FramePainter painter;
  GraphSettings settings;
  settings.channelOn.fill(true);
  settings.horizontalSelection = 0;
  // Traces that move over the whole plot, as a lively robot's would.
  int n = 0;
  ChannelRow row{};
  for (auto _ : state) {
    for (int k = 0; k < kChannelCount; ++k) {
      row[static_cast<std::size_t>(k)] = 300.0 * std::sin(0.05 * n + k);
    }
    ++n;
    history.ShiftHistory(row);
    painter.DrawGrid();
    painter.DrawTraces(history, settings, "OK");
    benchmark::DoNotOptimize(painter.Image().constBits());
  }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The frame's parts on their own.
void BM_ShiftHistory(benchmark::State& state) {
  kolvasko::SampleHistory history;
  kolvasko::ChannelRow row{};
  for (auto _ : state) {
    row[0] += 1.0;
    history.ShiftHistory(row);
    benchmark::DoNotOptimize(history.Sample(8, 599));
  }
}
BENCHMARK(BM_ShiftHistory)->Unit(benchmark::kMicrosecond);

// The whole background, into an image the painter has not drawn (an image it drew gets back only
// the pixels it was drawn on).
void BM_DrawGrid(benchmark::State& state) {
  wendrix::testing::FontApplication();
  kolvasko::FramePainter painter;
  QImage other(kolvasko::kPlotWidth, kolvasko::kPlotHeight, kolvasko::kFrameFormat);
  for (auto _ : state) {
    state.PauseTiming();
    other.fill(Qt::white);
    painter.SwapImage(other);
    state.ResumeTiming();
    painter.DrawGrid();
  }
}
BENCHMARK(BM_DrawGrid)->Unit(benchmark::kMicrosecond);

void BM_DrawTraces(benchmark::State& state) {
  wendrix::testing::FontApplication();
  using namespace kolvasko;
  SampleHistory history;
  for (int n = 0; n < SampleHistory::kSamples; ++n) {
    ChannelRow row{};
    for (int k = 0; k < kChannelCount; ++k) {
      row[static_cast<std::size_t>(k)] = 300.0 * std::sin(0.05 * n + k);
    }
    history.ShiftHistory(row);
  }
  FramePainter painter;
  GraphSettings settings;
  settings.channelOn.fill(true);
  for (auto _ : state) painter.DrawTraces(history, settings, "OK");
}
BENCHMARK(BM_DrawTraces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
