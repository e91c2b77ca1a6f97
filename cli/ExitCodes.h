#pragma once

namespace wendrix::cli {

// What `wendrix` ends with; scripts tell the outcome by it.
enum ExitCode : int {
  kExitDone = 0,
  kExitDifferences = 1,    // diff: the robot and the file differ
  kExitUsage = 2,          // the command line is not understood
  kExitLink = 3,           // the port cannot be opened, or the board does not answer as it should
  kExitFile = 4,           // a file cannot be read, written or used
  kExitVerify = 5,         // what was read back differs from what was written
  kExitInterrupted = 130,  // Ctrl-C (the shell's code for an interrupt)
};

}  // namespace wendrix::cli
