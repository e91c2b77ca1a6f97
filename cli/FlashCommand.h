#pragma once

#include <string>

#include "cli/CliEnvironment.h"

namespace wendrix::cli {

struct FlashRequest {
  std::string port;
  std::string firmware;
  std::string transferProgram;  // empty: "write.mot" beside the program
};

// `wendrix flash`: the writer's boot and write phases, with progress on stderr and the outcome
// in the exit code; Ctrl-C stops before the next block.
int FlashCommand(const FlashRequest& request, const CommonOptions& options, CliEnvironment& env);

}  // namespace wendrix::cli
