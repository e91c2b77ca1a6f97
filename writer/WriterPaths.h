#pragma once

#include <string>

namespace romburn {

// The folder of the writer's executable file, with its trailing "/".
std::string ModuleDirectory();

// The transfer program loaded for real boards: "write.mot" in ModuleDirectory().
std::string InstalledTransferProgramPath();

}  // namespace romburn
