// Every program answers --version with the project's version and commit, without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "version/Version.h"

namespace {

struct ProgramRun {
  std::string output;
  int status = -1;
};

// Runs `command` through the shell without a display or a Qt platform; standard output and
// error together.
ProgramRun RunWithoutDisplay(const std::string& command) {
  const std::string line =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + command + " 2>&1";
  ProgramRun run;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  run.status = pclose(pipe);
  return run;
}

std::string Program(const std::string& name) {
  const char* bin = std::getenv("WENDRIX_BIN_DIR");
  return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

TEST(Version, EveryProgramPrintsIt) {
  for (const char* name : {"Kolvasko", "romburn", "wendrix-sim", "wendrix"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunWithoutDisplay(Program(name) + " --version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, wendrix::VersionLine(name) + "\n");
  }
  EXPECT_NE(std::string(wendrix::kProjectCommit), "");
}

TEST(Version, AnUnknownLanguageIsAnError) {
  const ProgramRun run =
      RunWithoutDisplay("env QT_QPA_PLATFORM=offscreen " + Program("Kolvasko") + " --lang de");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("usage: Kolvasko"), std::string::npos) << run.output;
}

}  // namespace
