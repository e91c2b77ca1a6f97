#pragma once

#include <string>

namespace wendrix {

// The folder of the running program's file, ending in the path separator; empty when the
// system does not say.
std::string ProgramFolder();

}  // namespace wendrix
