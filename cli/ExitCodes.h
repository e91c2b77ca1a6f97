#pragma once

namespace wendrix::cli {

// What `wendrix` ends with; scripts tell the outcome by it. The help's footer and the README
// list the same table.
enum ExitCode : int {
  kExitDone = 0,
  kExitDifferences = 1,  // diff: the robot and the file differ
  kExitUsage = 2,        // the command line is not understood
  // The port cannot be opened, or the board does not answer as it should; a log that received
  // no telemetry at all.
  kExitLink = 3,
  kExitFile = 4,        // a file (or the output) cannot be read, written or used
  kExitVerify = 5,      // what was read back differs from what was written
  kExitIncomplete = 6,  // a log some of whose ticks brought no telemetry
  // The shell's codes for a process a signal ended: 128 and the signal's number.
  kExitHangUp = 129,        // SIGHUP, the terminal closed
  kExitInterrupted = 130,   // SIGINT, Ctrl-C
  kExitOutputClosed = 141,  // the output's reader went away (SIGPIPE), told nowhere
  kExitTerminated = 143,    // SIGTERM
};

}  // namespace wendrix::cli
