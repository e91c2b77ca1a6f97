#pragma once

#include <string>
#include <vector>

#include "cli/CliEnvironment.h"
#include "terminal/parameters/GainSet.h"

namespace wendrix::cli {

// One key whose value differs between two sets, as the parameter file writes the values.
struct KeyChange {
  std::string key;
  std::string before;
  std::string after;
  bool operator==(const KeyChange&) const = default;
};

// The keys whose values differ in the parameter file's format, in the file's order.
std::vector<KeyChange> ChangedKeys(const kolvasko::GainSet& before, const kolvasko::GainSet& after);

// The keys of `gains` whose values the robot's parameter block cannot hold.
std::vector<std::string> OutOfRangeKeys(const kolvasko::GainSet& gains);

// `wendrix read`: the robot's values in the parameter file's format, on stdout or into `output`.
int ReadCommand(const std::string& port, const std::string& output, const CommonOptions& options,
                CliEnvironment& env);
// `wendrix write`: the file over the robot's values, the changes shown, written, read back and
// compared; with `dryRun` nothing is written.
int WriteCommand(const std::string& port, const std::string& file, bool dryRun,
                 const CommonOptions& options, CliEnvironment& env);
// `wendrix diff`: one line per key whose value in the file differs from the robot's.
int DiffCommand(const std::string& port, const std::string& file, const CommonOptions& options,
                CliEnvironment& env);

}  // namespace wendrix::cli
