#pragma once

#include <string>
#include <vector>

#include "cli/CliEnvironment.h"

namespace wendrix::cli {

// Runs `wendrix` with the arguments after the program's name; returns the exit code.
int RunWendrix(const std::vector<std::string>& args, CliEnvironment& env);

}  // namespace wendrix::cli
