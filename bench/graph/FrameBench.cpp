// Frames of the live view's plot: history shift, grid, nine traces at horizontal step 1 and the
// status text, into the off-screen image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "look/Fonts.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/telemetry/SampleHistory.h"
#include "tests/support/FontApplication.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Frames of nine channels, drawn as the live view draws them (the frame each image holds moved
// on, in images that go round between the painter, the mailbox and the plot) or from scratch.
// With `everyTick` one frame per tick, the processor idle in between as in the live view, so
// that a frame finds its data wherever the machine left it; timed as the thread's processor time.
void Frames(benchmark::State& state, bool live, bool everyTick) {
  wendrix::testing::FontApplication();
  using namespace kolvasko;
  SampleHistory history;
  FramePainter painter;
  GraphSettings settings;
  settings.channelOn.fill(true);
  settings.horizontalSelection = 0;
  std::array<QImage, 2> others;
  for (QImage& image : others) {
    image = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
    image.fill(Qt::white);
  }
  // Traces that move over the whole plot, as a lively robot's would.
  int n = 0;
  ChannelRow row{};
  for (auto _ : state) {
    if (everyTick) std::this_thread::sleep_for(std::chrono::milliseconds(kTickPeriodMs));
    const double start = ThreadCpuSeconds();
    for (int k = 0; k < kChannelCount; ++k) {
      row[static_cast<std::size_t>(k)] = 300.0 * std::sin(0.05 * n + k);
    }
    history.ShiftHistory(row);
    if (live) {
      painter.DrawLiveFrame(history, {}, settings, "OK", {});
    } else {
      painter.DrawGrid();
      painter.DrawTraces(history, settings, "OK");
    }
    painter.SwapImage(others[static_cast<std::size_t>(n % 2)]);
    benchmark::DoNotOptimize(others[static_cast<std::size_t>(n % 2)].constBits());
    ++n;
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
}
BENCHMARK_CAPTURE(Frames, live, true, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Frames, from_scratch, false, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Frames, live_every_tick, true, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(500);
BENCHMARK_CAPTURE(Frames, from_scratch_every_tick, false, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(500);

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
