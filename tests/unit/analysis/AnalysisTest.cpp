#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "sim/BalanceModel.h"
#include "terminal/analysis/DominantOscillation.h"
#include "terminal/analysis/SegmentAnalysis.h"
#include "terminal/files/ParameterText.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/LoggedRun.h"
#include "terminal/telemetry/RunRecorder.h"
#include "terminal/telemetry/SampleLog.h"

namespace kolvasko {
namespace {

constexpr double kRate = 50.0;

struct Tone {
  double hertz;
  double amplitude;
  double seconds;
  double noise;  // standard deviation of white noise added
  int gapEvery;  // every n-th sample holds the one before (a tick without a reply); 0: none
  double trend;  // added per second
};

std::vector<double> Signal(const Tone& tone, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, tone.noise);
  std::vector<double> samples;
  const int count = static_cast<int>(tone.seconds * kRate);
  for (int i = 0; i < count; ++i) {
    const double t = i / kRate;
    double value = 3.0 + tone.trend * t +
                   tone.amplitude * std::sin(2 * std::numbers::pi * tone.hertz * t + 0.7) +
                   (tone.noise > 0 ? noise(random) : 0.0);
    if (tone.gapEvery > 0 && i > 0 && i % tone.gapEvery == 0) value = samples.back();
    samples.push_back(value);
  }
  return samples;
}

TEST(DominantOscillation, FindsAKnownToneWithinTwoPercentAndItsAmplitudeWithinFive) {
  const Tone tones[] = {
      {0.6, 2.0, 10.0, 0.0, 0, 0.0}, {1.0, 1.0, 4.0, 0.0, 0, 0.0}, {2.3, 0.5, 2.0, 0.0, 0, 0.0},
      {4.0, 3.0, 2.0, 0.3, 0, 0.0},  {7.5, 1.0, 3.0, 0.1, 0, 0.5}, {12.0, 2.0, 2.0, 0.2, 0, 0.0},
      {20.0, 1.0, 5.0, 0.1, 0, 0.0}, {1.7, 2.0, 6.0, 0.4, 7, 0.0}, {3.1, 1.5, 8.0, 0.2, 5, -0.3},
      {0.9, 4.0, 20.0, 1.0, 0, 0.1},
  };
  for (const Tone& tone : tones) {
    const std::optional<Oscillation> found = DominantOscillation(Signal(tone, 7), kRate);
    ASSERT_TRUE(found) << tone.hertz;
    EXPECT_NEAR(found->hertz, tone.hertz, 0.02 * tone.hertz) << tone.hertz << " Hz";
    EXPECT_NEAR(found->amplitude, tone.amplitude, 0.05 * tone.amplitude) << tone.hertz << " Hz";
  }
}

TEST(DominantOscillation, NoneInAFlatOrTooShortSignal) {
  EXPECT_FALSE(DominantOscillation(std::vector<double>(200, 4.0), kRate));
  std::vector<double> line(200);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = 0.25 * static_cast<double>(i);
  EXPECT_FALSE(DominantOscillation(line, kRate));
  EXPECT_FALSE(DominantOscillation(std::vector<double>{1, -1, 1, -1, 1, -1, 1}, kRate));
}

// A run whose body angle rocks with `amplitudes[i]` in the i-th `seconds[i]` long stretch, the
// wheel outputs following the angle.
std::vector<ChannelRow> Rocking(const std::vector<std::pair<double, double>>& stretches) {
  std::vector<ChannelRow> rows;
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 0.05);
  for (const auto& [seconds, amplitude] : stretches) {
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
      const double t = static_cast<double>(rows.size()) / kRate;
      ChannelRow row{};
      row[kGyI] = amplitude * std::sin(2 * std::numbers::pi * 1.5 * t) + noise(random);
      row[kOutL] = 10 * row[kGyI];
      row[kOutR] = -10 * row[kGyI];
      row[kEncPL] = t;
      row[kEncPR] = 2 * t;
      rows.push_back(row);
    }
  }
  return rows;
}

LoggedWrite WriteAt(int count, double rateGain) {
  GainSet gains;
  gains.Gain_GY_D = rateGain;
  LoggedWrite write;
  write.count = count;
  write.values = FormatParameterValues(gains);
  return write;
}

TEST(AnalyseRun, CutsAtTheWritesAndTellsWhatEachChanged) {
  const std::vector<ChannelRow> rows = Rocking({{4, 2.0}, {4, 0.5}, {1, 0.5}, {4, 0.5}});
  const std::vector<LoggedWrite> writes = {WriteAt(200, 1.0), WriteAt(400, 2.0), WriteAt(400, 5.0),
                                           WriteAt(450, 5.0)};
  const std::vector<SegmentMetrics> segments = AnalyseRun(rows, writes);
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].firstRow, 0);
  EXPECT_FALSE(segments[0].write);
  EXPECT_EQ(segments[1].firstRow, 200);
  EXPECT_FALSE(
      segments[1].gainsBeforeKnown);  // the run's first write: the log has no gains before it
  // Two writes at one Count open one segment; its change is counted from before the first.
  EXPECT_EQ(segments[2].firstRow, 400);
  EXPECT_DOUBLE_EQ(segments[2].seconds, 1.0);
  ASSERT_EQ(segments[2].changes.size(), 1u);
  EXPECT_EQ(segments[2].changes[0].key, "Gain_GY_D");
  EXPECT_EQ(segments[2].changes[0].before, FormatParameterValues(GainSet{.Gain_GY_D = 1.0})[1]);
  EXPECT_EQ(segments[2].changes[0].after, FormatParameterValues(GainSet{.Gain_GY_D = 5.0})[1]);
  EXPECT_FALSE(segments[2].measured);  // shorter than two seconds
  EXPECT_TRUE(segments[3].gainsBeforeKnown);
  EXPECT_TRUE(segments[3].changes.empty());  // the same gains written again
  EXPECT_EQ(segments[3].rows, 200);
}

TEST(AnalyseRun, MeasuresEachSegmentAndJudgesItAgainstTheOneBefore) {
  const std::vector<ChannelRow> rows = Rocking({{6, 2.0}, {6, 0.5}, {6, 0.5}, {6, 1.5}});
  const std::vector<LoggedWrite> writes = {WriteAt(300, 1.0), WriteAt(600, 1.1), WriteAt(900, 0.2)};
  const std::vector<SegmentMetrics> segments = AnalyseRun(rows, writes);
  ASSERT_EQ(segments.size(), 4u);
  const SegmentMetrics& rocking = segments[0];
  EXPECT_TRUE(rocking.measured);
  EXPECT_NEAR(rocking.angleRms, 2.0 / std::sqrt(2.0), 0.05);
  EXPECT_NEAR(rocking.anglePeakToPeak, 4.0, 0.3);
  ASSERT_TRUE(rocking.oscillation);
  EXPECT_NEAR(rocking.oscillation->hertz, 1.5, 0.03);
  EXPECT_NEAR(rocking.oscillation->amplitude, 2.0, 0.1);
  ASSERT_TRUE(rocking.effortRms && rocking.driftLeft && rocking.driftRight);
  EXPECT_NEAR(*rocking.effortRms, 10 * 2.0 / std::sqrt(2.0), 0.5);
  EXPECT_NEAR(*rocking.driftLeft, 299.0 / kRate, 1e-9);
  EXPECT_NEAR(*rocking.driftRight, 2 * 299.0 / kRate, 1e-9);
  EXPECT_EQ(rocking.verdict, Verdict::kNone);

  EXPECT_EQ(segments[1].verdict, Verdict::kBetter);
  EXPECT_EQ(segments[1].comparedWith, 0);
  EXPECT_EQ(segments[2].verdict, Verdict::kSame);
  EXPECT_GT(segments[2].angleNoise, 0.0);
  EXPECT_EQ(segments[3].verdict, Verdict::kWorse);
}

// The live view polls only the channels shown; the log holds the others at their last value, so
// a wheel channel that never changes in a segment gives no effort or drift, rather than 0, and
// the verdict goes by the angle alone.
TEST(AnalyseRun, WheelChannelsThatHeldOneValueGiveNoEffortOrDrift) {
  std::vector<ChannelRow> rows = Rocking({{3, 1.0}, {3, 1.0}});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i][kOutL] = rows[i][kOutR] = 7.0;  // polled once, then hidden
    if (i >= 150) rows[i][kEncPR] = 0.0;    // never polled in the second segment
  }
  const std::vector<SegmentMetrics> segments = AnalyseRun(rows, std::vector{WriteAt(150, 1.0)});
  ASSERT_EQ(segments.size(), 2u);
  for (const SegmentMetrics& segment : segments) {
    EXPECT_FALSE(segment.effortRms);
    EXPECT_TRUE(segment.driftLeft);
  }
  EXPECT_TRUE(segments[0].driftRight);
  EXPECT_FALSE(segments[1].driftRight);
  EXPECT_EQ(segments[1].verdict, Verdict::kSame);
  EXPECT_FALSE(segments[1].effortNoise);
}

// A live run is analysed again as it grows, reusing the segments that had ended: at every step the
// result is the whole analysis of the rows so far, a write that lands on the open segment's first
// row included.
TEST(AnalyseRun, AGrowingRunGivesWhatAWholeAnalysisGives) {
  const std::vector<ChannelRow> rows = Rocking({{4, 2.0}, {3, 0.5}, {5, 1.0}, {4, 1.5}});
  const std::vector<LoggedWrite> writes = {WriteAt(0, 1.0), WriteAt(200, 2.0), WriteAt(350, 0.5),
                                           WriteAt(350, 0.7), WriteAt(600, 1.0)};
  std::vector<SegmentMetrics> earlier;
  for (const std::size_t length : {40u, 150u, 200u, 201u, 349u, 350u, 420u, 599u, 600u, 800u}) {
    const std::span<const ChannelRow> grown(rows.data(), length);
    std::vector<LoggedWrite> written;
    for (const LoggedWrite& write : writes) {
      if (static_cast<std::size_t>(write.count) < length) written.push_back(write);
    }
    std::vector<SegmentMetrics> again = AnalyseRun(grown, written, earlier);
    EXPECT_EQ(again, AnalyseRun(grown, written)) << length << " rows";
    earlier = std::move(again);
  }
  EXPECT_EQ(earlier.size(), 4u);
}

TEST(AnalyseRun, CountsTicksWithoutDataAndHoldsValuesThatAreNoNumber) {
  std::vector<ChannelRow> rows = Rocking({{3, 1.0}});
  for (int i = 10; i < 20; ++i) rows[static_cast<std::size_t>(i)] = rows[9];
  rows[40][kGyI] = std::nan("");
  const std::vector<SegmentMetrics> segments = AnalyseRun(rows, {});
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].ticksWithoutData, 10);
  EXPECT_TRUE(std::isfinite(segments[0].angleRms));
  EXPECT_TRUE(AnalyseRun({}, {}).empty());
}

TEST(LoggedRun, ReadsWhatTheLogsWriteAndRefusesAnythingElseByLine) {
  std::string log = LogHeader();
  ChannelRow row{};
  for (int i = 0; i < 3; ++i) {
    row[kGyI] = 0.25 * i;
    row[kOutR] = -i;
    log += LogRow(i, row);
  }
  const SampleLogContent read = ReadSampleLog(log);
  ASSERT_FALSE(read.problem) << read.problem->reason;
  ASSERT_EQ(read.rows.size(), 3u);
  EXPECT_EQ(read.rows[2][kGyI], 0.5);
  EXPECT_EQ(read.rows[2][kOutR], -2.0);

  const struct {
    std::string content;
    int line;
  } refused[] = {
      {"", 0},
      {"a,b,c\n1,2,3\n", 1},
      {LogHeader() + LogRow(0, row) + LogRow(2, row), 3},
      {LogHeader() + "0,1,2\n", 2},
      {LogHeader() + "0,1,2,3,4,5,6,7,8,x\n", 2},
      {LogHeader() + "0;1;2;3;4;5;6;7;8;9\n", 2},
  };
  for (const auto& [content, line] : refused) {
    const SampleLogContent result = ReadSampleLog(content);
    ASSERT_TRUE(result.problem) << content;
    EXPECT_EQ(result.problem->line, line) << content;
  }

  std::string crlf = log;
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  EXPECT_EQ(ReadSampleLog(crlf).rows.size(), 3u);
}

TEST(LoggedRun, GainsRowsNameRowsOfTheLogInOrder) {
  GainSet gains;
  gains.Gain_GY_P = 12.5;
  const std::string file = GainsLogHeader() + GainsLogRow(1, GainSet{}) + GainsLogRow(2, gains);
  const GainsLogContent read = ReadGainsLog(file, 3);
  ASSERT_FALSE(read.problem) << read.problem->reason;
  ASSERT_EQ(read.writes.size(), 2u);
  EXPECT_EQ(read.writes[1].count, 2);
  EXPECT_EQ(read.writes[1].values, FormatParameterValues(gains));

  EXPECT_EQ(ReadGainsLog(file, 2).problem->line, 3);  // Count 2 is past a log of two rows
  EXPECT_EQ(ReadGainsLog(GainsLogHeader() + GainsLogRow(2, gains) + GainsLogRow(1, gains), 3)
                .problem->line,
            3);
  EXPECT_EQ(ReadGainsLog(LogHeader(), 3).problem->line, 1);
}

}  // namespace
}  // namespace kolvasko

namespace kolvasko {
namespace {

// What a live view keeps for its analysis is what its CSV log and gains file give back, so the
// window's table and `wendrix analyze` of the files agree to the last digit.
TEST(RunRecorder, HoldsWhatTheLogFilesGiveBack) {
  RunRecorder recorder;
  std::string log = LogHeader();
  std::string gainsFile = GainsLogHeader();
  GainSet slow;
  slow.Gain_GY_P = 2.0;
  const std::vector<ChannelRow> rows = Rocking({{3, 1.7}});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ChannelRow row = rows[i];
    row[kEncDL] = 1.0 / 3.0 + static_cast<double>(i) * 1e-7;  // digits beyond the log's six
    std::vector<GainSet> writes;
    if (i == 40) writes = {slow, GainSet{}};
    recorder.Append(row, writes);
    log += LogRow(static_cast<int>(i), row);
    for (const GainSet& gains : writes) gainsFile += GainsLogRow(static_cast<int>(i), gains);
  }
  LoggedRun live;
  recorder.CopyNew(live);
  const SampleLogContent fromLog = ReadSampleLog(log);
  const GainsLogContent fromGains = ReadGainsLog(gainsFile, fromLog.rows.size());
  ASSERT_FALSE(fromLog.problem);
  ASSERT_FALSE(fromGains.problem);
  EXPECT_EQ(live.rows, fromLog.rows);
  ASSERT_EQ(live.writes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(live.writes[i].count, fromGains.writes[i].count);
    EXPECT_EQ(live.writes[i].values, fromGains.writes[i].values);
  }
  // Only what is new is copied; a cleared recorder starts a new run.
  recorder.Append(rows[0], {});
  recorder.CopyNew(live);
  EXPECT_EQ(live.rows.size(), rows.size() + 1);
  recorder.Clear();
  recorder.Append(rows[1], {});
  recorder.CopyNew(live);
  EXPECT_EQ(live.rows.size(), 1u);
}

// The virtual board's balance model run as the firmware runs it, its telemetry taken every tick
// as the live view takes it, while a live-tuning write changes its gains.
struct ModelRun {
  std::vector<ChannelRow> rows;
  std::vector<double> tilt;  // the model's own body tilt at each row
};

void RunModel(wendrix::sim::BalanceModel& model, const wendrix::sim::BalanceGains& gains,
              double seconds, ModelRun& run) {
  constexpr int kStepsPerTick = wendrix::sim::BalanceModel::kStepsPerSecond / 50;
  for (int tick = 0; tick < static_cast<int>(seconds * kRate); ++tick) {
    for (int step = 0; step < kStepsPerTick; ++step) model.Step(gains);
    ChannelRow row{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
      row[channel] = model.Telemetry()[static_cast<std::size_t>(channel)];
    }
    run.rows.push_back(row);
    run.tilt.push_back(model.Tilt());
  }
}

// The model's own rocking frequency: whole periods between its first and last upward crossing
// of the mean tilt, timed by linear interpolation between ticks.
double CrossingFrequency(std::span<const double> tilt) {
  double mean = 0;
  for (const double value : tilt) mean += value;
  mean /= static_cast<double>(tilt.size());
  std::vector<double> upward;
  for (std::size_t i = 1; i < tilt.size(); ++i) {
    if (tilt[i - 1] < mean && tilt[i] >= mean) {
      const double fraction = (mean - tilt[i - 1]) / (tilt[i] - tilt[i - 1]);
      upward.push_back((static_cast<double>(i) - 1 + fraction) / kRate);
    }
  }
  if (upward.size() < 3) return 0.0;
  return static_cast<double>(upward.size() - 1) / (upward.back() - upward.front());
}

TEST(AnalyseRun, TheBalanceModelsRockingIsFoundAndTheDefaultsJudgedBetter) {
  const wendrix::sim::BalanceGains defaults = {2.8, 0.4, 2.2, 10.0, 5.0};
  wendrix::sim::BalanceGains rocking = defaults;
  rocking.rateGain = 2.0;

  wendrix::sim::BalanceModel model(11);
  ModelRun run;
  RunModel(model, defaults, 3, run);  // balancing before the tuning starts
  RunModel(model, rocking, 20, run);
  RunModel(model, defaults, 20, run);
  ASSERT_FALSE(model.Fallen());

  GainSet slow;
  slow.Gain_GY_P = 2.0;
  LoggedWrite toRocking{150, FormatParameterValues(slow)};
  LoggedWrite toDefaults{1150, FormatParameterValues(GainSet{})};
  const std::vector<SegmentMetrics> segments =
      AnalyseRun(run.rows, std::vector{toRocking, toDefaults});
  ASSERT_EQ(segments.size(), 3u);
  const SegmentMetrics& rockingSegment = segments[1];
  ASSERT_TRUE(rockingSegment.oscillation);
  // The rocking once it has built up, from the model's own tilt, not from its telemetry.
  const double ownHertz = CrossingFrequency(std::span(run.tilt).subspan(150 + 100, 900));
  ASSERT_GT(ownHertz, 0.0);
  EXPECT_NEAR(rockingSegment.oscillation->hertz, ownHertz, 0.03 * ownHertz);

  EXPECT_EQ(segments[2].verdict, Verdict::kBetter);
  ASSERT_EQ(segments[2].changes.size(), 1u);
  EXPECT_EQ(segments[2].changes[0].key, "Gain_GY_P");
  EXPECT_LT(segments[2].angleRms, rockingSegment.angleRms / 2);
}

}  // namespace
}  // namespace kolvasko
