#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Interruption.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/link/PortDiscovery.h"

namespace wendrix::cli {

// What one run of a command told, for the one JSON object that --json prints at its end.
struct RunRecord {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();  // the command's results
  std::vector<std::string> messages;  // failures and notes, in the order told
};

// What the commands of `wendrix` run on: the program passes the real devices and streams, tests
// their own.
struct CliEnvironment {
  PortOpener& opener;
  Clock& clock;
  std::ostream& out;           // results: values, differences, CSV rows, JSON
  std::ostream& err;           // messages and progress
  bool errIsTerminal = false;  // progress redraws one line in place instead of printing lines
  // Ctrl-C, a termination or a hang-up: a flash stops after the block in progress, a log ends
  // with its file complete, an exchange with the robot ends at once.
  Interruption& interruption;
  std::function<std::vector<kolvasko::SerialPortDetails>()> listPorts;
  // The error (an errno value) of the first write to `out` that failed; 0 while none has.
  std::function<int()> outError = [] { return 0; };
  // Whether standard input is a terminal a user answers prompts on.
  bool inIsTerminal = false;
  // Waits for the user to press Enter; false when the input ended or the command was
  // interrupted.
  std::function<bool()> waitForEnter = [] { return false; };
  // Started afresh by every run.
  RunRecord record = {};
};

// The options every command shares.
struct CommonOptions {
  bool json = false;   // one JSON object on stdout instead of text
  bool quiet = false;  // no progress and no notes on stderr; failures are still told
};

// Tells a failure: one line on stderr, prefixed with the program's name, and the JSON message.
void Complain(CliEnvironment& env, const std::string& text);
// Tells how a command ended well: a line on stderr unless quiet or JSON, and the JSON message.
void Note(CliEnvironment& env, const CommonOptions& options, const std::string& text);

}  // namespace wendrix::cli
