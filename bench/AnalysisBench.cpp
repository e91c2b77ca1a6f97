// How long `wendrix analyze` takes over a one-hour log (180,000 rows, a write every five
// minutes): reading the files, and cutting and measuring the segments, apart and together; and
// what one refresh of the live analysis window costs in a run of a minute without writes.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "terminal/analysis/SegmentAnalysis.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/LoggedRun.h"
#include "terminal/telemetry/SampleLog.h"

namespace kolvasko {
namespace {

constexpr int kRows = 180000;
constexpr int kRowsBetweenWrites = 15000;

struct HourOfLogs {
  std::filesystem::path log;
  std::filesystem::path gains;

  HourOfLogs() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    log = dir / ("bench_analysis_" + std::to_string(::getpid()) + ".csv");
    gains = dir / ("bench_analysis_" + std::to_string(::getpid()) + ".gains.csv");
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::ofstream logFile(log);
    std::ofstream gainsFile(gains);
    logFile << LogHeader();
    gainsFile << GainsLogHeader();
    GainSet written;
    for (int i = 0; i < kRows; ++i) {
      const double t = i / 50.0;
      ChannelRow row{};
      row[kGyI] = 40.0 * std::sin(2 * std::numbers::pi * 1.3 * t) + noise(random);
      row[kGyP] = 30.0 * std::cos(2 * std::numbers::pi * 1.3 * t);
      row[kEncPL] = row[kEncPR] = t * 12.0;
      row[kOutL] = row[kOutR] = row[kGyI] * 0.8;
      logFile << LogRow(i, row);
      if (i > 0 && i % kRowsBetweenWrites == 0) {
        written.Gain_GY_P += 0.5;
        gainsFile << GainsLogRow(i, written);
      }
    }
  }
  ~HourOfLogs() {
    std::filesystem::remove(log);
    std::filesystem::remove(gains);
  }
};

const HourOfLogs& Logs() {
  static const HourOfLogs logs;
  return logs;
}

void ReadTheFiles(benchmark::State& state) {
  for (auto _ : state) {
    LoggedRunFile file = ReadLoggedRun(Logs().log.string(), Logs().gains.string());
    benchmark::DoNotOptimize(file.run.rows.data());
  }
}
BENCHMARK(ReadTheFiles)->Unit(benchmark::kMillisecond);

void AnalyseTheRun(benchmark::State& state) {
  const LoggedRunFile file = ReadLoggedRun(Logs().log.string(), Logs().gains.string());
  for (auto _ : state) {
    std::vector<SegmentMetrics> segments = AnalyseRun(file.run.rows, file.run.writes);
    benchmark::DoNotOptimize(segments.data());
  }
}
BENCHMARK(AnalyseTheRun)->Unit(benchmark::kMillisecond);

// One segment of the whole hour: the longest spectrum the analysis ever takes.
void AnalyseOneHourLongSegment(benchmark::State& state) {
  const LoggedRunFile file = ReadLoggedRun(Logs().log.string(), std::nullopt);
  for (auto _ : state) {
    std::vector<SegmentMetrics> segments = AnalyseRun(file.run.rows, {});
    benchmark::DoNotOptimize(segments.data());
  }
}
BENCHMARK(AnalyseOneHourLongSegment)->Unit(benchmark::kMillisecond);

// The live analysis window's refresh, once a second, of a run of `range(0)` rows without a write:
// its one open segment is measured again each time.
void RefreshOfALiveRun(benchmark::State& state) {
  const LoggedRunFile file = ReadLoggedRun(Logs().log.string(), std::nullopt);
  const std::span<const ChannelRow> rows(file.run.rows.data(),
                                         static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<SegmentMetrics> segments = AnalyseRun(rows, {});
    benchmark::DoNotOptimize(segments.data());
  }
}
BENCHMARK(RefreshOfALiveRun)->Arg(500)->Arg(3000)->Arg(15000)->Unit(benchmark::kMicrosecond);

void ReadAndAnalyse(benchmark::State& state) {
  for (auto _ : state) {
    const LoggedRunFile file = ReadLoggedRun(Logs().log.string(), Logs().gains.string());
    std::vector<SegmentMetrics> segments = AnalyseRun(file.run.rows, file.run.writes);
    benchmark::DoNotOptimize(segments.data());
  }
}
BENCHMARK(ReadAndAnalyse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvasko

BENCHMARK_MAIN();
