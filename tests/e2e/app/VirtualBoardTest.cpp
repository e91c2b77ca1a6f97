// `Kolvasko --sim`: the virtual board runs as the wendrix-sim program beside the terminal, for as
// long as the terminal runs.
#include <signal.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <filesystem>
#include <string>

#include "terminal/app/VirtualBoardProcess.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"

namespace kolvasko {
namespace {

using wendrix::testing::WaitFor;
using namespace std::chrono_literals;

QString BinDir() { return qEnvironmentVariable("WENDRIX_BIN_DIR"); }

bool ProcessGone(qint64 pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

class VirtualBoard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "virtual-board-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
};

TEST_F(VirtualBoard, RunsAsAChildUntilItsOwnerEnds) {
  wendrix::testing::TempDir demo("demo");
  std::string device;
  qint64 pid = 0;
  {
    VirtualBoardProcess board;
    std::string error;
    ASSERT_TRUE(
        board.Start(BinDir() + "/wendrix-sim", QString::fromStdString(demo.Path().string()), error))
        << error;
    device = board.DevicePath();
    pid = board.ProcessId();
    EXPECT_TRUE(std::filesystem::exists(device)) << device;
    EXPECT_EQ(board.TransferProgram(), demo.File("write.mot"));
    EXPECT_EQ(board.DemoFirmware(), demo.File("demo-firmware.mot"));
    EXPECT_GT(std::filesystem::file_size(board.TransferProgram()), 0u);
    EXPECT_GT(std::filesystem::file_size(board.DemoFirmware()), 0u);
  }
  // Ended and waited for: no process is left, and its device has gone with it.
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_FALSE(std::filesystem::exists(device)) << device;
}

TEST_F(VirtualBoard, AProgramThatCannotStartIsReported) {
  wendrix::testing::TempDir empty("no-sim");
  VirtualBoardProcess board;
  std::string error;
  EXPECT_FALSE(board.Start(QString::fromStdString(empty.File("wendrix-sim")), {}, error));
  EXPECT_NE(error.find("wendrix-sim"), std::string::npos) << error;
}

// A terminal that is killed leaves no board behind: the board's input ends with the terminal.
TEST_F(VirtualBoard, EndsWhenTheTerminalIsKilled) {
  QProcess terminal;
  terminal.start(BinDir() + "/Kolvasko", {"--sim"});
  ASSERT_TRUE(terminal.waitForStarted());
  while (!terminal.canReadLine()) ASSERT_TRUE(terminal.waitForReadyRead(20000));
  const std::string line = terminal.readLine().toStdString();
  const std::string prefix = "virtual board on ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const std::string device = line.substr(prefix.size(), line.find(';') - prefix.size());
  ASSERT_TRUE(std::filesystem::exists(device)) << device;

  terminal.kill();
  ASSERT_TRUE(terminal.waitForFinished());
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(device); }, 10s)) << device;
}

// A link to the terminal elsewhere (as a desktop or a user's bin folder may hold) starts the
// programs beside the terminal's real file.
TEST_F(VirtualBoard, ALinkToTheTerminalFindsTheProgramsBesideItsRealFile) {
  wendrix::testing::TempDir folder("linked-terminal");
  const auto link = folder.Path() / "Kolvasko";
  std::filesystem::create_symlink((BinDir() + "/Kolvasko").toStdString(), link);
  QProcess terminal;
  terminal.start(QString::fromStdString(link.string()), {"--sim"});
  ASSERT_TRUE(terminal.waitForStarted());
  while (!terminal.canReadLine()) ASSERT_TRUE(terminal.waitForReadyRead(20000));
  EXPECT_TRUE(terminal.readLine().startsWith("virtual board on "));
  terminal.kill();
  ASSERT_TRUE(terminal.waitForFinished());
}

TEST_F(VirtualBoard, WithoutTheBoardProgramTheTerminalSaysSoAndEnds) {
  wendrix::testing::TempDir folder("lone-terminal");
  const auto copy = folder.Path() / "Kolvasko";
  std::filesystem::copy_file((BinDir() + "/Kolvasko").toStdString(), copy);
  QProcess terminal;
  terminal.start(QString::fromStdString(copy.string()), {"--sim"});
  ASSERT_TRUE(terminal.waitForFinished(20000));
  EXPECT_EQ(terminal.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(terminal.exitCode(), 0);
  EXPECT_TRUE(terminal.readAllStandardError().contains("Kolvasko: virtual board: cannot start"));
}

}  // namespace
}  // namespace kolvasko
