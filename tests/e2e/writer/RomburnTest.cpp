// romburn as a program, on the real serial layer, against the virtual board on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "tests/support/Firmware.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "writer/ExitStatus.h"
#include "writer/MessageLog.h"
#include "writer/WriterStrings.h"

extern char** environ;

namespace romburn {
namespace {

using wendrix::testing::ReadLines;
using wendrix::testing::WaitFor;

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

std::string BinDir() {
  const char* dir = std::getenv("WENDRIX_BIN_DIR");
  return dir == nullptr ? "" : dir;
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit status of `pid`, or nothing when it has not ended within `limit` (it is then killed).
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd p{fd, POLLIN, 0};
  const bool ended = fd >= 0 && poll(&p, 1, static_cast<int>(limit.count())) == 1;
  if (fd >= 0) close(fd);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!ended || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::vector<std::uint32_t> DataBlocks(const Bytes& image) {
  std::vector<std::uint32_t> blocks;
  for (std::size_t a = 0; a < image.size(); a += 128) {
    if (!std::all_of(image.begin() + static_cast<long>(a),
                     image.begin() + static_cast<long>(a + 128),
                     [](auto b) { return b == 0xFF; })) {
      blocks.push_back(static_cast<std::uint32_t>(a));
    }
  }
  return blocks;
}

const std::string kBootModeLine =
    MessageLogLine(LoadResString(kStrEnterBootMode), MessageIcon::Warning, true);

// The virtual board on a pseudo-terminal in this process, and romburn's files in a fresh folder.
struct Board {
  explicit Board(wendrix::sim::SimOptions options = {})
      : board(options),
        host(board, options),
        firmware(wendrix::testing::RandomFirmware(7, 0x8000, {3, 4, 100, 101, 102, 200})),
        firmwarePath(
            dir.Write("firmware.mot", wendrix::sim::MakeSRecords(0, firmware, 3, 32, "fw"))),
        transferProgram(dir.Write("write.mot", wendrix::sim::SimTransferProgramMot())),
        log(dir.File("messages.txt")) {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    setenv(kMessageLogVariable, log.c_str(), 1);
  }
  ~Board() { unsetenv(kMessageLogVariable); }
  pid_t StartRomburn() {
    return Spawn({BinDir() + "/romburn", "-com", host.DevicePath(), "--file", firmwarePath,
                  "--transfer-program", transferProgram});
  }
  // Runs the writer to its end and checks that it said it completed and that every block of the
  // firmware, and only those, went into the flash.
  void ExpectAWholeWrite() {
    const pid_t pid = StartRomburn();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{
                                  kBootModeLine, MessageLogLine(LoadResString(kStrWriteFinished),
                                                                MessageIcon::None, false)}));
    const Bytes flash = board.Flash();
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), flash.begin()));
    EXPECT_EQ(board.BlockWrites(), DataBlocks(firmware));
  }

  wendrix::testing::TempDir dir{"romburn e2e"};
  wendrix::sim::VirtualBoard board;
  wendrix::sim::PtyHost host;
  Bytes firmware;
  std::string firmwarePath;
  std::string transferProgram;
  std::string log;
  bool started = false;
};

TEST(Romburn, WritesAFirmwareIntoTheVirtualBoard) {
  Board b;
  ASSERT_TRUE(b.started);
  b.ExpectAWholeWrite();
  const Bytes flash = b.board.Flash();
  EXPECT_TRUE(std::all_of(flash.begin() + 0x8000, flash.end(), [](auto v) { return v == 0xFF; }));
  // The writer has let the port go.
  EXPECT_NE(wendrix::OpenPosixSerialPort(b.host.DevicePath(), {}).port, nullptr);
}

TEST(Romburn, ClosingTheWindowMidWriteEndsAfterTheBlock) {
  Board b({.replyLatencyMs = 3});
  ASSERT_TRUE(b.started);
  const pid_t pid = b.StartRomburn();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([&] { return b.board.BlockWrites().size() >= 4; }, 30s));
  kill(pid, SIGTERM);  // the window system closes the window
  EXPECT_EQ(WaitExit(pid, 10s), kWriterAborted);

  EXPECT_EQ(ReadLines(b.log),
            (std::vector<std::string>{kBootModeLine, MessageLogLine(LoadResString(kStrWriteAborted),
                                                                    MessageIcon::Warning, false)}));
  // Whole blocks only, the first ones of the firmware, and not all of them.
  const std::vector<std::uint32_t> written = b.board.BlockWrites();
  const std::vector<std::uint32_t> all = DataBlocks(b.firmware);
  ASSERT_LT(written.size(), all.size());
  EXPECT_TRUE(std::equal(written.begin(), written.end(), all.begin()));
  const Bytes flash = b.board.Flash();
  for (const std::uint32_t a : written) {
    EXPECT_TRUE(std::equal(flash.begin() + a, flash.begin() + a + 128, b.firmware.begin() + a))
        << a;
  }
  EXPECT_NE(wendrix::OpenPosixSerialPort(b.host.DevicePath(), {}).port, nullptr);
}

TEST(Romburn, FailuresAreReportedAndTheWriterEnds) {
  struct Case {
    const char* name;
    wendrix::sim::SimOptions options;
    std::string lastLine;
  };
  const std::vector<Case> cases = {
      {"flipped read-back byte",
       {.bootFault = wendrix::sim::BootFault::FlipReadBack, .faultAt = 5},
       "error|dialog|ファームウェアの書き換えに失敗しました。\\r\\nベリファイエラー "
       "Addr:0x000005 step:10 "},
      {"hang-up in the boot phase",
       {.hangUpAfterBytes = 1},
       MessageLogLine(LoadResString(kStrTransferFailed), MessageIcon::Error, true)},
      // The message as it always reads, and below it what to do.
      {"board not in boot mode",
       {.bootFault = wendrix::sim::BootFault::FirmwareRunning},
       MessageLogLine(LoadResString(kStrTransferFailed), MessageIcon::Error, true,
                      LoadResString(kStrHintNotInBootMode))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b(c.options);
    ASSERT_TRUE(b.started);
    const pid_t pid = b.StartRomburn();
    EXPECT_EQ(WaitExit(pid, 60s), kWriterFailed);
    const std::vector<std::string> lines = ReadLines(b.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, c.lastLine.size()), c.lastLine);
  }
}

// Writing the firmware needs the board in boot mode, which erases its flash: a file that cannot
// be written is refused before the user is asked for that, and not a byte reaches the board.
TEST(Romburn, ADamagedFirmwareIsRefusedBeforeTheBoardIsTouched) {
  Board b;
  ASSERT_TRUE(b.started);
  std::string text = wendrix::sim::MakeSRecords(0, b.firmware, 3, 32, "fw");
  text.insert(text.find("\r\nS3", text.size() / 2) + 12, "\r\n");  // a record cut in two
  b.firmwarePath = b.dir.Write("damaged.mot", text);
  const pid_t pid = b.StartRomburn();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 60s), kWriterFailed);
  EXPECT_EQ(ReadLines(b.log),
            std::vector<std::string>{
                MessageLogLine(LoadResString(kStrFirmwareLoadFailed), MessageIcon::Error, true)});
  EXPECT_TRUE(b.host.BytesReceived().empty());
  EXPECT_TRUE(b.board.BlockWrites().empty());
}

// Files as editors leave them are written whole, never reported as written while the flash
// holds only part of them.
TEST(Romburn, EditedFilesAreWrittenExactly) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> edit;
  };
  const auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::vector<Case> cases = {
      {"records indented by a blank",
       [&](const std::string& t) { return " " + replaceAll(t, "\r\n", "\r\n "); }},
      {"CR alone ends each line",
       [&](const std::string& t) { return replaceAll(t, "\r\n", "\r"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    ASSERT_TRUE(b.started);
    b.firmwarePath =
        b.dir.Write("edited.mot", c.edit(wendrix::sim::MakeSRecords(0, b.firmware, 3, 32, "fw")));
    b.ExpectAWholeWrite();
  }
}

TEST(Romburn, WithoutAPortItSaysSoAndEnds) {
  wendrix::testing::TempDir dir;
  const std::string log = dir.File("messages.txt");
  setenv(kMessageLogVariable, log.c_str(), 1);
  const pid_t pid = Spawn({BinDir() + "/romburn", "--file", "x.mot"});
  EXPECT_EQ(WaitExit(pid, 20s), kWriterUsage);
  unsetenv(kMessageLogVariable);
  EXPECT_EQ(ReadLines(log), std::vector<std::string>{"none|none|" + std::string(kNoPortText)});
}

TEST(Romburn, LangEnShowsTheEnglishTexts) {
  wendrix::testing::TempDir dir;
  const std::string log = dir.File("messages.txt");
  setenv(kMessageLogVariable, log.c_str(), 1);
  const pid_t pid = Spawn({BinDir() + "/romburn", "--lang", "en", "--file", "x.mot"});
  EXPECT_EQ(WaitExit(pid, 20s), kWriterUsage);
  unsetenv(kMessageLogVariable);
  EXPECT_EQ(ReadLines(log), std::vector<std::string>{"none|none|Please choose a COM port number."});
}

}  // namespace
}  // namespace romburn
