#include "writer/WriterPaths.h"

#include <unistd.h>

namespace romburn {

std::string ModuleDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string full(path, static_cast<std::size_t>(n));
  return full.substr(0, full.rfind('/') + 1);
}

std::string InstalledTransferProgramPath() { return ModuleDirectory() + "write.mot"; }

}  // namespace romburn
