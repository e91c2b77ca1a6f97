#pragma once

#include <optional>
#include <string>

#include "cli/CliEnvironment.h"

namespace wendrix::cli {

struct AnalyzeRequest {
  std::string log;                   // the CSV log of a run
  std::optional<std::string> gains;  // its gains file; else the one beside the log, if any
};

// `wendrix analyze`: the run cut at its writes into segments, one table row (or JSON object)
// per segment: body angle, its rocking, effort, wheel drift and the verdict against the
// segment before.
int AnalyzeCommand(const AnalyzeRequest& request, const CommonOptions& options,
                   CliEnvironment& env);

}  // namespace wendrix::cli
