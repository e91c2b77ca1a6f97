/*
 * Declines every telemetry request: Answer returns false whatever the request or time, and leaves
 * the caller's answer bytes as they were.
 */
#include "sim/Telemetry.h"

namespace wendrix::sim {

// Being built: no telemetry yet.
struct TelemetrySource::Model {};

TelemetrySource::TelemetrySource(const BoardMemory&) : model_(std::make_unique<Model>()) {}
TelemetrySource::~TelemetrySource() = default;

bool TelemetrySource::Answer(std::span<const std::uint8_t>, std::int64_t,
                             std::vector<std::uint8_t>&) {
  return false;
}

}  // namespace wendrix::sim
