#pragma once

#include <string>
#include <vector>

#include "cli/CliEnvironment.h"
#include "cli/FlashCommand.h"
#include "terminal/files/ParameterText.h"

namespace wendrix::cli {

using kolvasko::ChangedKeys;
using kolvasko::KeyChange;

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

// `wendrix backup`: the robot's values saved as a parameter file, into `output` or, when that is
// empty, into the backup folder under the date and time; the path printed.
int BackupCommand(const std::string& port, const std::string& output, const CommonOptions& options,
                  CliEnvironment& env);
// `wendrix restore`: a whole parameter file written, read back and compared key by key.
int RestoreCommand(const std::string& port, const std::string& file, const CommonOptions& options,
                   CliEnvironment& env);
// `wendrix flash --keep-gains`: the gains backed up first, the flash, then (after the user
// restarted the robot, or once it answers with `yes` and no terminal) written back and verified.
// Without prompts it waits at most `robotWaitSeconds` for the robot after the write.
int KeepGainsFlashCommand(const FlashRequest& request, bool yes, double robotWaitSeconds,
                          const CommonOptions& options, CliEnvironment& env);

}  // namespace wendrix::cli
