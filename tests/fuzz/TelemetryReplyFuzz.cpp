// The telemetry reply decoders of both routes (USB and infrared) on arbitrary replies.
#include <bit>
#include <cmath>

#include "terminal/telemetry/TelemetryReply.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"

WENDRIX_FUZZ_TARGET(telemetry_reply) {
  wendrix::fuzz::FuzzInput input(data, size);
  const bool infrared = input.Byte() & 1;
  kolvasko::LatestValues latest;
  const auto reply = input.Rest();
  if (infrared) {
    kolvasko::ParseInfraredReply(reply, latest);
  } else {
    kolvasko::ParseUsbReply(reply, latest);
  }
  // Every value stored is a received single-precision float (or the 0.0 it started as).
  for (const double v : latest.values) {
    FUZZ_CHECK(std::isnan(v) || static_cast<double>(static_cast<float>(v)) == v);
  }
  return 0;
}
