#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/BoardMode.h"

namespace wendrix::sim {

// The robot's live telemetry: a balance model of the robot driven by the gains in the parameter
// block, and the answers to the terminal's telemetry requests.
class TelemetrySource {
 public:
  explicit TelemetrySource(const BoardMemory& memory);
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
  std::unique_ptr<Model> model_;
};

}  // namespace wendrix::sim
