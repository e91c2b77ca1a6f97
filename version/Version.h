#pragma once

#include <string>

namespace wendrix {

// The project's version ("1.0.0") and the commit the build was configured from (what
// `git describe` said, "unknown" outside a checkout).
extern const char* const kProjectVersion;
extern const char* const kProjectCommit;

// What `PROGRAM --version` prints and the about box shows: "Kolvasko 1.0.0 (commit 5d14d06)".
inline std::string VersionLine(const std::string& program) {
  return program + " " + kProjectVersion + " (commit " + kProjectCommit + ")";
}

// True when one of the arguments after the program's name is "--version": the program then
// prints VersionLine and ends, before it needs a display or a device.
inline bool AsksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--version") return true;
  }
  return false;
}

}  // namespace wendrix
