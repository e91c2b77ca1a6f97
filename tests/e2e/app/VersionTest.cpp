// Every program answers --version with the project's version and commit, without a display.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// The virtual board's own command line: help is no error, a number out of its range and a file
// it cannot write are, each with its reason.
TEST(WendrixSim, CommandLineOutcomes) {
  struct Case {
    std::string args;
    int status;
    std::string output;  // the start of what it prints
  };
  const std::vector<Case> cases = {
      {"--help", 0, "usage: wendrix-sim"},
      {"--latency 3000000000", 2, "--latency: 3000000000 is out of range (0 to 60000)\nusage:"},
      {"--corrupt -5", 2, "--corrupt: -5 is out of range (0 to 1000000)\nusage:"},
      {"--write-transfer-program /nonexistent-folder/write.mot", 1,
       "wendrix-sim: cannot write /nonexistent-folder/write.mot: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = RunWithoutDisplay(Program("wendrix-sim") + " " + c.args);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), c.status);
    EXPECT_EQ(run.output.substr(0, c.output.size()), c.output);
  }
  EXPECT_NE(RunWithoutDisplay(Program("wendrix-sim") + " --help").output.find("firmware-running"),
            std::string::npos);
}

}  // namespace
