// The writer's "-com" on Windows: a digit names the numbered COM port, and a port's name as the
// terminal passes it (COM12, \\.\COM12) is taken whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer/CommandLine.h"

namespace romburn {
namespace {

TEST(WindowsWriterCommandLine, FindsThePort) {
  struct Case {
    std::vector<std::string> args;
    int portNumber;
    std::string portPath;
  };
  const std::vector<Case> cases = {
      {{"-com", "3"}, 3, "COM3"},
      {{"-COM=9"}, 9, "COM9"},
      {{"-com", "12"}, 1, "COM1"},
      {{"-com", "COM12"}, 0, "COM12"},
      {{"-com", "com5", "--lang", "en"}, 0, "com5"},
      {{"-com", "\\\\.\\COM12", "-view"}, 0, "\\\\.\\COM12"},
      {{"-com", "COMX"}, 0, ""},
      {{"-com", "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const WriterCommandLine parsed = ParseWriterCommandLine(c.args);
    EXPECT_TRUE(parsed.hasCom);
    EXPECT_EQ(parsed.portNumber, c.portNumber);
    EXPECT_EQ(parsed.portPath, c.portPath);
  }
}

}  // namespace
}  // namespace romburn
