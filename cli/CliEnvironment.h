#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/link/PortDiscovery.h"

namespace wendrix::cli {

// What the commands of `wendrix` run on: the program passes the real devices and streams, tests
// their own.
struct CliEnvironment {
  PortOpener& opener;
  Clock& clock;
  std::ostream& out;           // results: values, differences, JSON
  std::ostream& err;           // messages and progress
  bool errIsTerminal = false;  // progress redraws one line in place instead of printing lines
  // Set by Ctrl-C: a flash stops before its next block, a log ends with its file complete.
  const std::atomic<bool>& interrupted;
  std::function<std::vector<kolvasko::SerialPortDetails>()> listPorts;
};

// The options every command shares.
struct CommonOptions {
  bool json = false;   // one JSON object on stdout instead of text
  bool quiet = false;  // no progress and no notes on stderr; failures are still told
};

}  // namespace wendrix::cli
