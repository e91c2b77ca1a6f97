#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "terminal/analysis/DominantOscillation.h"
#include "terminal/telemetry/LoggedRun.h"

namespace kolvasko {

// A gain that a write changed.
struct GainChange {
  std::string key;
  std::string before;
  std::string after;
  bool operator==(const GainChange&) const = default;
};

// How a segment compares with the analysed segment before it: by the body angle's RMS, and
// where that differs less than its noise band, by the wheels' effort.
enum class Verdict { kNone, kBetter, kWorse, kSame };

// One stretch of a run between write markers (the whole run when there is none).
struct SegmentMetrics {
  int firstRow = 0;  // the row (Count) the segment starts at
  int rows = 0;
  double startSeconds = 0.0;
  double seconds = 0.0;
  // Ticks whose row repeats the one before in every channel: the poller held the last values
  // because no reply came (or a value was no number).
  int ticksWithoutData = 0;

  // The write that opened the segment, if one did: the gains it wrote, and what it changed
  // against the write before it (unknown for a run's first write: the log does not hold the
  // gains the robot had before).
  std::optional<LoggedWrite> write;
  bool gainsBeforeKnown = false;
  std::vector<GainChange> changes;

  // Segments shorter than kMinSeconds are listed but not measured.
  bool measured = false;
  double angleMean = 0.0;
  double angleRms = 0.0;  // about the mean
  double anglePeakToPeak = 0.0;
  std::optional<Oscillation> oscillation;  // of the body angle
  // The wheels' figures are unknown where their channels held one value through the segment:
  // the live view polls only the channels shown, and the log holds the last value of the others.
  std::optional<double> effortRms;  // of both wheel outputs together
  std::optional<double> driftLeft;  // change of the wheel positions over the segment
  std::optional<double> driftRight;

  Verdict verdict = Verdict::kNone;
  int comparedWith = -1;    // index of the segment the verdict is against
  double angleNoise = 0.0;  // the band within which two angle RMS values count as the same
  std::optional<double> effortNoise;  // the same for the effort, where both segments have one

  bool operator==(const SegmentMetrics&) const = default;
};

// Segments shorter than this are not measured.
inline constexpr double kMinSegmentSeconds = 2.0;

// Cuts `rows` (one per tick) at the writes' Counts and measures each segment. The live view's
// history and a logged run give the same numbers for the same rows and writes.
std::vector<SegmentMetrics> AnalyseRun(std::span<const ChannelRow> rows,
                                       std::span<const LoggedWrite> writes);
// The same for a run that grows: `earlier` is its analysis when it had fewer rows. A segment that
// had ended then (a later one had begun) and covers the same rows now is taken from it as it
// stands, so a live run measures again only its open segment and those since.
std::vector<SegmentMetrics> AnalyseRun(std::span<const ChannelRow> rows,
                                       std::span<const LoggedWrite> writes,
                                       std::span<const SegmentMetrics> earlier);

}  // namespace kolvasko
