/*
 * Checks how the writer program is set up before it talks to a board: its command line, its own
 * folder and its two serial line settings. The parser cases show two kinds of options, the loosely
 * matched "-com" and the "--" options that each take the next argument as their value. The line
 * settings are followed one step further, into the termios structure built from them.
 */
#include "writer/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PosixSerialPort.h"
#include "writer/WriteWorker.h"
#include "writer/WriterPaths.h"

namespace romburn {
namespace {

// "-com" matches in either case, even inside one argument such as "-CoM 1". One separating
// character follows it, then a single digit: "12" gives port 1, "-com=5" gives 5, and "-com3"
// gives 0. Port n becomes /dev/ttyS(n-1). A value starting with "/" is taken as a path, spaces
// included, and leaves the number 0. hasCom is true even when no usable port follows.
TEST(WriterCommandLine, FindsThePort) {
  struct Case {
    std::vector<std::string> args;
    bool hasCom;
    int portNumber;
    std::string portPath;
  };
  const std::vector<Case> cases = {
      {{"-com", "3"}, true, 3, "/dev/ttyS2"},
      {{"-COM", "3"}, true, 3, "/dev/ttyS2"},
      {{"-CoM 1"}, true, 1, "/dev/ttyS0"},
      {{"-com", "7", "-view"}, true, 7, "/dev/ttyS6"},
      {{"-com", "12"}, true, 1, "/dev/ttyS0"},
      {{"\"C:\\fw.mot\"", "-com", "9"}, true, 9, "/dev/ttyS8"},
      {{"-com"}, true, 0, ""},
      {{"-com3"}, true, 0, ""},
      {{"-com", "x"}, true, 0, ""},
      {{"-com", "0"}, true, 0, ""},
      {{"-com=5"}, true, 5, "/dev/ttyS4"},
      {{"-com", "/dev/ttyUSB0"}, true, 0, "/dev/ttyUSB0"},
      {{"-COM", "/dev/pts/7", "-view"}, true, 0, "/dev/pts/7"},
      {{"-com", "/media/a folder/port"}, true, 0, "/media/a folder/port"},
      {{"-com", "/dev/ttyACM0"}, true, 0, "/dev/ttyACM0"},
      {{}, false, 0, ""},
      {{"-view"}, false, 0, ""},
      {{"com", "3"}, false, 0, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const WriterCommandLine parsed = ParseWriterCommandLine(c.args);
    EXPECT_EQ(parsed.hasCom, c.hasCom);
    EXPECT_EQ(parsed.portNumber, c.portNumber);
    EXPECT_EQ(parsed.portPath, c.portPath);
    // A bare file argument, as in the "C:\fw.mot" case, does not set the firmware path; only
    // --file does.
    EXPECT_FALSE(parsed.firmwarePath.has_value());
  }
}

// Values of the "--" options may contain "-com 4" or "-com 5" themselves; these must not be taken
// for the port, which here is still /dev/pts/2.
TEST(WriterCommandLine, OptionsNameTheFiles) {
  const WriterCommandLine parsed =
      ParseWriterCommandLine({"--file", "/home/u/my fw/-com 4.mot", "-com", "/dev/pts/2", "--lang",
                              "en", "--transfer-program", "/tmp/-com 5/write.mot"});
  EXPECT_EQ(parsed.firmwarePath, "/home/u/my fw/-com 4.mot");
  EXPECT_EQ(parsed.language, "en");
  EXPECT_EQ(parsed.transferProgramPath, "/tmp/-com 5/write.mot");
  EXPECT_EQ(parsed.portPath, "/dev/pts/2");
  EXPECT_FALSE(ParseWriterCommandLine({"--file", "a.mot"}).hasCom);
  EXPECT_FALSE(ParseWriterCommandLine({"--transfer-program", "w.mot"}).hasCom);
  EXPECT_FALSE(ParseWriterCommandLine({"-com", "3"}).transferProgramPath.has_value());
  EXPECT_EQ(ParseWriterCommandLine({"-com", "3"}).language, "ja");
  EXPECT_EQ(ParseWriterCommandLine({"--lang", "en", "-com", "3"}).portNumber, 3);
}

// The limit applies to the arguments joined by single spaces. With 4090 filler characters "-com"
// ends exactly at character 4095 and its digit is cut off; with 4088 the "5" is character 4095 and
// still counts.
TEST(WriterCommandLine, OnlyTheFirst4095CharactersAreRead) {
  const std::string filler(4090, 'x');
  EXPECT_EQ(ParseWriterCommandLine({filler, "-com", "5"}).portNumber, 0);
  EXPECT_EQ(ParseWriterCommandLine({std::string(4088, 'x'), "-com", "5"}).portNumber, 5);
}

TEST(WriterPaths, ModuleDirectoryIsTheProgramsFolder) {
  const char* bin = std::getenv("WENDRIX_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string dir = ModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  char resolved[4096];
  // The expected path is resolved first, since ModuleDirectory returns a path without symbolic
  // links; realpath adds no final slash, so it is appended below.
  ASSERT_NE(realpath(bin, resolved), nullptr);
  EXPECT_EQ(dir, std::string(resolved) + "/");
}

TEST(WriterLineSettings, BootAndWriteSettings) {
  const wendrix::LineSettings boot = WriterLineSettings(WriterSetting::Boot);
  const wendrix::LineSettings write = WriterLineSettings(WriterSetting::Write);
  EXPECT_EQ(boot.baudRate, 9600);
  EXPECT_EQ(boot.parity, wendrix::Parity::None);
  EXPECT_EQ(write.baudRate, 115200);
  EXPECT_EQ(write.parity, wendrix::Parity::Even);
  for (const auto& s : {boot, write}) {
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, 1);
    EXPECT_FALSE(s.dtr);
    EXPECT_FALSE(s.rts);
    EXPECT_EQ(s.timeouts.intervalMs, 200);
    EXPECT_EQ(s.timeouts.multiplierMs, 1);
    EXPECT_EQ(s.timeouts.constantMs, 200);
  }
  // What the device is given: raw 8-bit bytes, even parity only for the write setting, one stop
  // bit, no flow control of either kind.
  const termios raw{};
  // Starting from a zeroed termios, every bit found set was put there by BuildTermios.
  const termios b = wendrix::BuildTermios(raw, boot);
  const termios w = wendrix::BuildTermios(raw, write);
  // CSIZE is a mask over several bits, so the masked value is compared with CS8 rather than tested
  // for nonzero.
  EXPECT_EQ(b.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(w.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(b.c_cflag & PARENB, 0u);
  EXPECT_NE(w.c_cflag & PARENB, 0u);
  // PARENB set with PARODD clear is what makes the parity even.
  EXPECT_EQ(w.c_cflag & (PARODD | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(w.c_iflag & (IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(cfgetospeed(&b), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&w), static_cast<speed_t>(B115200));
}

}  // namespace
}  // namespace romburn
