// The review window's work on a run of one hour (180,000 rows, nine channels): opening its log
// (reading and checking every line, laying the run out, the first frame of the whole run) and a
// frame while scrolling at several zoom levels, alone and with a second run compared.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "look/Fonts.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/RunReview.h"
#include "terminal/telemetry/LoggedRun.h"
#include "terminal/telemetry/SampleLog.h"
#include "tests/support/FontApplication.h"

namespace {

using namespace kolvasko;

constexpr int kHourRows = 180000;

ChannelRow Row(int i) {
  ChannelRow row{};
  for (int k = 0; k < kChannelCount; ++k) {
    row[static_cast<std::size_t>(k)] =
        static_cast<float>(200.0 * std::sin(0.05 * i + k) + 20.0 * std::sin(0.9 * i));
  }
  return row;
}

// The hour's log as a live view writes it, in the system's temporary folder.
const std::string& HourLog() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "bench_review_hour.csv").string();
    std::ofstream out(file, std::ios::binary);
    out << LogHeader();
    for (int i = 0; i < kHourRows; ++i) out << LogRow(i, Row(i));
    return file;
  }();
  return path;
}

LoggedRun HourRun() {
  LoggedRun run;
  for (int i = 0; i < kHourRows; ++i) run.rows.push_back(Row(i));
  return run;
}

GraphSettings AllChannels() {
  GraphSettings settings;
  settings.channelOn.fill(true);
  return settings;
}

void BM_OpenHourLog(benchmark::State& state) {
  wendrix::testing::FontApplication();
  const std::string& path = HourLog();
  for (auto _ : state) {
    LoggedRunFile file = ReadLoggedRun(path, std::nullopt);
    if (file.problem) state.SkipWithError(file.problem->reason.c_str());
    RunReview review(std::move(file.run));
    FramePainter painter;
    review.Draw(painter, AllChannels(), "run.csv");
    benchmark::DoNotOptimize(painter.Image().constBits());
  }
}
BENCHMARK(BM_OpenHourLog)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame while scrolling by a division at a time at zoom level `range(0)` (counted from the
// widest, the whole run, where nothing scrolls), with a compared run when `range(1)` is 1.
void BM_ScrollFrame(benchmark::State& state) {
  wendrix::testing::FontApplication();
  RunReview review(HourRun());
  if (state.range(1) == 1) review.Compare(HourRun());
  const int level = static_cast<int>(review.Levels().size()) - 1 - static_cast<int>(state.range(0));
  review.SetLevel(level, 0);
  const TraceLayout layout = review.Layout();
  state.SetLabel(std::to_string(layout.step) + " px/sample, " + std::to_string(layout.perColumn) +
                 " samples/column" + (state.range(1) == 1 ? ", compared" : ""));
  FramePainter painter;
  const GraphSettings settings = AllChannels();
  const int division =
      std::max(1, static_cast<int>(std::lround(kGridPitch * review.RowsPerPixel())));
  for (auto _ : state) {
    int newest = review.Newest() - division;
    if (newest < 0) newest = review.Rows() - 1;
    review.SetNewest(newest);
    review.Draw(painter, settings, "run.csv");
    benchmark::DoNotOptimize(painter.Image().constBits());
  }
}
BENCHMARK(BM_ScrollFrame)->ArgsProduct({{0, 1, 3, 8, 12}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
