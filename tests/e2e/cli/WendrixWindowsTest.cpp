// wendrix.exe, the Windows build, under Wine against the virtual board: the board's
// pseudo-terminal is a COM port of the Wine prefix. The same command run by the Linux build
// against a second board must put the same bytes on the wire.
//
// Needs WENDRIX_WINDOWS_EXE (the program), WENDRIX_WINE (the Wine loader) and WINEPREFIX (an
// initialised prefix); without them the cases are skipped (scripts/test.sh sets them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/Wendrix.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "terminal/parameters/GainSet.h"
#include "tests/support/Firmware.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "tests/support/WineComPort.h"

extern char** environ;

namespace wendrix::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadLines;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What a Windows program writes to a file in text mode: CR LF for every line end.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

using wendrix::testing::RandomFirmware;
using wendrix::testing::WindowsPath;

// The virtual board on a pseudo-terminal mapped to a COM port of the Wine prefix.
struct WineBoard {
  explicit WineBoard(sim::SimOptions options = {}) : board(options), host(board, options) {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
    if (!started) return;
    com = std::make_unique<testing::WineComPort>(host.DevicePath());
    port = com->Name();
  }

  // Runs wendrix.exe under Wine; its output and messages, line ends as on Linux, land in `out`
  // and `err`.
  int Run(std::vector<std::string> args) {
    const pid_t pid = Start(std::move(args), "");
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    out = WithoutCarriageReturns(FileText(dir.File("stdout.txt")));
    err = WithoutCarriageReturns(FileText(dir.File("stderr.txt")));
    return WEXITSTATUS(status);
  }

  // Starts wendrix.exe under Wine with its output in files named after `tag`; -1 when it could
  // not be started.
  pid_t Start(std::vector<std::string> args, const std::string& tag) {
    const std::string outPath = dir.File(tag + "stdout.txt");
    const std::string errPath = dir.File(tag + "stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), {Environment("WENDRIX_WINE"), Environment("WENDRIX_WINDOWS_EXE")});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  // The bytes the Linux build sends for the same command (`args` with `{port}` for the port)
  // to a board of its own with the same options.
  static Bytes LinuxWire(const std::vector<std::string>& args, sim::SimOptions options = {}) {
    sim::VirtualBoard linuxBoard(options);
    sim::PtyHost linuxHost(linuxBoard, options);
    linuxHost.RecordReceivedBytes();
    std::string error;
    if (!linuxHost.Start(error)) return {};
    std::vector<std::string> linuxArgs = args;
    for (auto& a : linuxArgs) {
      if (a == "{port}") a = linuxHost.DevicePath();
    }
    PosixPortOpener opener;
    SteadyClock clock;
    std::ostringstream out;
    std::ostringstream err;
    Interruption interruption;
    CliEnvironment env{opener, clock, out, err, false, interruption, [] {
                         return std::vector<kolvasko::SerialPortDetails>{};
                       }};
    RunWendrix(linuxArgs, env);
    return linuxHost.BytesReceived();
  }

  sim::VirtualBoard board;
  sim::PtyHost host;
  bool started = false;
  std::unique_ptr<testing::WineComPort> com;
  std::string port;
  testing::TempDir dir{"wendrix-wine"};
  std::string out;
  std::string err;
};

class WendrixWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Environment("WENDRIX_WINDOWS_EXE").empty() || Environment("WENDRIX_WINE").empty() ||
        Environment("WINEPREFIX").empty()) {
      GTEST_SKIP() << "WENDRIX_WINDOWS_EXE, WENDRIX_WINE and WINEPREFIX are not all set";
    }
  }
};

TEST_F(WendrixWindows, ReadWriteAndDiffSendWhatTheLinuxBuildSends) {
  WineBoard w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.File("gains.txt");
  ASSERT_EQ(w.Run({"read", "--port", w.port, "-o", WindowsPath(file)}), kExitDone) << w.err;
  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Gain_GY_P=11.000000\r");  // the board's own values, CR LF ended
  const Bytes readWire = w.host.BytesReceived();
  EXPECT_EQ(readWire, WineBoard::LinuxWire({"read", "--port", "{port}", "-o", file + ".linux"}));

  w.dir.Write("gains.txt", "Gain_GY_P=12.250000\r\nLine_Speed=44\r\n");
  ASSERT_EQ(w.Run({"write", "--port", w.port, WindowsPath(file)}), kExitDone) << w.err;
  EXPECT_EQ(w.out, "Gain_GY_P: 11.000000 -> 12.250000\nLine_Speed: 30 -> 44\n");
  const kolvasko::GainSet robot = kolvasko::DecodeParameterImage(w.board.Parameters());
  EXPECT_EQ(robot.Gain_GY_P, 12.25);
  EXPECT_EQ(robot.Line_Speed, 44);
  EXPECT_EQ(robot.Gain_GY_D, 4.5);  // keys the file lacks keep the robot's values
  const Bytes all = w.host.BytesReceived();
  EXPECT_EQ(Bytes(all.begin() + static_cast<long>(readWire.size()), all.end()),
            WineBoard::LinuxWire({"write", "--port", "{port}", file}));

  EXPECT_EQ(w.Run({"diff", "--port", w.port, WindowsPath(file)}), kExitDone) << w.err;
  EXPECT_EQ(w.out, "");
  EXPECT_EQ(w.Run({"--json", "diff", "--port", w.port, WindowsPath(file)}), kExitDone);
  EXPECT_EQ(nlohmann::json::parse(w.out),
            (nlohmann::json{{"command", "diff"},
                            {"exit_status", 0},
                            {"message", ""},
                            {"port", w.port},
                            {"file", WindowsPath(file)},
                            {"equal", true},
                            {"differences", nlohmann::json::array()}}));

  w.dir.Write("gains.txt", "Gain_EN_D=0.777000\r\n");
  EXPECT_EQ(w.Run({"diff", "--port", "\\\\.\\" + w.port, WindowsPath(file)}), kExitDifferences);
  EXPECT_EQ(w.out, "Gain_EN_D: robot 0.500000, file 0.777000\n");
}

TEST_F(WendrixWindows, AValueOutOfRangeIsRefusedBeforeAnythingIsWritten) {
  WineBoard w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.Write("gains.txt", "Gain_GY_P=99999\r\nLine_Speed=20\r\n");
  EXPECT_EQ(w.Run({"write", "--port", w.port, WindowsPath(file)}), kExitFile);
  EXPECT_EQ(w.err, "wendrix: " + WindowsPath(file) + ": Gain_GY_P is out of range\n");
  const Bytes wire = w.host.BytesReceived();
  EXPECT_EQ(std::string(wire.begin(), wire.end()).find("w "), std::string::npos);
  EXPECT_EQ(kolvasko::DecodeParameterImage(w.board.Parameters()).Line_Speed, 30);
}

TEST_F(WendrixWindows, AMissingPortIsOneLineAndTheLinkCode) {
  WineBoard w;
  ASSERT_TRUE(w.started);
  const std::string missing = "COM" + std::to_string(std::stoi(w.port.substr(3)) + 1000);
  EXPECT_EQ(w.Run({"read", "--port", missing}), kExitLink);
  EXPECT_EQ(w.err, "wendrix: " + missing + ": cannot open the port: no such device\n");
}

TEST_F(WendrixWindows, TwoSecondsOfTelemetryAreLogged) {
  WineBoard w;
  ASSERT_TRUE(w.started);
  const std::string csv = w.dir.File("run.csv");
  ASSERT_EQ(w.Run({"log", "--port", w.port, "-o", WindowsPath(csv), "--seconds", "2"}), kExitDone)
      << w.err;
  const std::vector<std::string> lines = ReadLines(csv);
  // One row a 20 ms tick at most; a loaded machine misses ticks, so the floor only asks for a
  // run of rows.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_LE(lines.size(), 102u);
  EXPECT_EQ(lines[0], "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R");
  EXPECT_EQ(lines[1].substr(0, 2), "0,");
  const std::string summary = std::to_string(lines.size() - 1) + " rows in ";
  EXPECT_EQ(w.err.substr(0, summary.size()), summary);
}

TEST_F(WendrixWindows, ARandomFirmwareEndsUpInTheFlash) {
  WineBoard w;
  ASSERT_TRUE(w.started);
  const Bytes firmware = RandomFirmware(3);
  const std::string firmwarePath =
      w.dir.Write("firmware.mot", sim::MakeSRecords(0, firmware, 3, 32, "fw"));
  const std::string transferProgram = w.dir.Write("write.mot", sim::SimTransferProgramMot());
  ASSERT_EQ(w.Run({"--json", "flash", "--port", w.port, WindowsPath(firmwarePath),
                   "--transfer-program", WindowsPath(transferProgram)}),
            kExitDone)
      << w.err;
  const Bytes flash = w.board.Flash();
  EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), flash.begin()));
  EXPECT_EQ(w.board.BlockWrites().size(), 448u - 3u);
  const nlohmann::json json = nlohmann::json::parse(w.out);
  EXPECT_EQ(json["command"], "flash");
  EXPECT_EQ(json["exit_status"], 0);
  EXPECT_EQ(json["port"], w.port);
  EXPECT_EQ(json["firmware"], WindowsPath(firmwarePath));
  EXPECT_EQ(json["blocks_written"], 445);
  EXPECT_EQ(json["blocks_skipped"], 4);
  EXPECT_EQ(json["bytes_written"], 56960);
  EXPECT_EQ(json["result"], "done");
  EXPECT_EQ(w.err, "");  // --json: nothing on stderr but failures
  EXPECT_EQ(w.host.BytesReceived(), WineBoard::LinuxWire({"flash", "--port", "{port}", firmwarePath,
                                                          "--transfer-program", transferProgram}));
}

TEST_F(WendrixWindows, AFlippedReadBackByteFailsTheVerify) {
  WineBoard w({.bootFault = sim::BootFault::FlipReadBack, .faultAt = 300});
  ASSERT_TRUE(w.started);
  const Bytes firmware = RandomFirmware(3);
  const std::string firmwarePath =
      w.dir.Write("firmware.mot", sim::MakeSRecords(0, firmware, 3, 32, "fw"));
  const std::string transferProgram = w.dir.Write("write.mot", sim::SimTransferProgramMot());
  EXPECT_EQ(w.Run({"flash", "--quiet", "--port", w.port, WindowsPath(firmwarePath),
                   "--transfer-program", WindowsPath(transferProgram)}),
            kExitVerify);
  char bytes[32];
  std::snprintf(bytes, sizeof bytes, "written %02x, read back %02x", firmware[0x12c],
                firmware[0x12c] ^ 1);
  EXPECT_EQ(w.err, "wendrix: " + w.port + ": verify error at address 0x00012c, step 10: " + bytes +
                       "; the board now holds part of a firmware: put it into boot mode again and "
                       "write the firmware again\n");
}

}  // namespace
}  // namespace wendrix::cli
