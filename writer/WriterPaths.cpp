/*
 * Derives the writer's default file locations from the folder holding its executable.
 */
#include "writer/WriterPaths.h"

#include "platform/ProgramFolder.h"

namespace romburn {

std::string ModuleDirectory() { return wendrix::ProgramFolder(); }

std::string InstalledTransferProgramPath() { return ModuleDirectory() + "write.mot"; }

}  // namespace romburn
