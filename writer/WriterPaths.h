#pragma once

#include <string>

namespace romburn {

// The folder of the writer's executable file, with its trailing "/".
std::string ModuleDirectory();

// The environment variable that points the writer at another transfer program than the
// "write.mot" beside it: the virtual board's demo and the tests set it, real installs do not.
inline constexpr const char* kTransferProgramVariable = "ROMBURN_TRANSFER_PROGRAM";

// The transfer program to load: the file the variable above names when it is set, else
// "write.mot" in ModuleDirectory().
std::string TransferProgramPath();

}  // namespace romburn
