#pragma once

#include <string>

#include "cli/CliEnvironment.h"

namespace wendrix::cli {

struct LogRequest {
  std::string port;
  std::string output;            // the CSV file
  double seconds = 0;            // 0: until Ctrl-C
  std::string channels = "all";  // "all" or names joined by ","
  std::string route = "usb";     // "usb" or "ir"
};

// `wendrix log`: polls the robot's telemetry on the grid of kTickPeriodMs as the live view does and
// writes the live view's CSV log, one row a tick, until the time is up or Ctrl-C.
int LogCommand(const LogRequest& request, const CommonOptions& options, CliEnvironment& env);

}  // namespace wendrix::cli
