#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/BoardMode.h"

namespace wendrix::sim {

// The robot's live telemetry: a balance model of the robot driven by the gains in the parameter
// block, or a logged run played back, and the answers to the terminal's telemetry requests.
class TelemetrySource {
 public:
  using Replay = std::vector<std::array<float, 9>>;
  // With `replay`, its rows are the telemetry, one per 20 ms from the first request; the last
  // row stays once the run has been played.
  explicit TelemetrySource(const BoardMemory& memory, Replay replay = {});
  ~TelemetrySource();
  TelemetrySource(const TelemetrySource&) = delete;
  TelemetrySource& operator=(const TelemetrySource&) = delete;

  // Answers `request` when it is a telemetry request: a one-letter USB request ("g", "l", "m",
  // "o", no line end) or an infrared request line ("g0" … "o1", without its CR LF). False, and
  // nothing appended, for anything else.
  bool Answer(std::span<const std::uint8_t> request, std::int64_t nowMs,
              std::vector<std::uint8_t>& answer);

 private:
  struct Model;
  struct Playback;
  // The values of the telemetry at `nowMs` for the request `tag`.
  const std::array<float, 9>& ValuesFor(std::span<const std::uint8_t> tag, std::int64_t nowMs);
  std::unique_ptr<Model> model_;
  std::unique_ptr<Playback> playback_;
};

}  // namespace wendrix::sim
