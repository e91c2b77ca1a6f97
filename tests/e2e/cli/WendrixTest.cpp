// wendrix against the virtual board on a pseudo-terminal: its commands run in this process on the
// real serial layer, and the program itself where its own start and end matter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/Wendrix.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "terminal/files/ParameterText.h"
#include "terminal/parameters/GainSet.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/telemetry/TelemetryReply.h"
#include "tests/support/Firmware.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "writer/WriterPaths.h"

extern char** environ;

namespace wendrix::cli {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing::ReadLines;
using testing::WaitFor;

// Every reply the program read, in order; `tamper`, when set, may change a reply before the
// program sees it.
struct ReplyRecord {
  std::mutex mutex;
  std::vector<Bytes> replies;
  std::function<void(std::span<std::uint8_t>)> tamper;
  // Set: every reply is taken off the line and lost, as if the board had said nothing.
  std::atomic<bool> lose{false};
};

class RecordingPort final : public SerialPort {
 public:
  RecordingPort(std::unique_ptr<SerialPort> port, ReplyRecord& record)
      : port_(std::move(port)), record_(record) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
  int Read(std::span<std::uint8_t> buffer) override {
    const int n = port_->Read(buffer);
    if (n > 0 && record_.lose) return 0;
    if (n > 0) {
      std::lock_guard lock(record_.mutex);
      if (record_.tamper) record_.tamper(buffer.first(static_cast<std::size_t>(n)));
      record_.replies.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    return n;
  }
  bool Drain() override { return port_->Drain(); }
  using SerialPort::Write;

 private:
  std::unique_ptr<SerialPort> port_;
  ReplyRecord& record_;
};

class RecordingOpener final : public PortOpener {
 public:
  OpenResult Open(const std::string& name, const LineSettings& settings) override {
    OpenResult result = OpenPosixSerialPort(name, settings);
    if (result.port) result.port = std::make_unique<RecordingPort>(std::move(result.port), record);
    return result;
  }
  ReplyRecord record;
};

using wendrix::testing::RandomFirmware;

// The virtual board on a pseudo-terminal, wendrix's environment and a folder for its files.
struct Wendrix {
  explicit Wendrix(sim::SimOptions options = {}) : board(options), host(board, options) {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
  }
  // Runs one command line; the output and messages are in `out` and `err`.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return RunWendrix(args, env);
  }
  std::string Port() const { return host.DevicePath(); }
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  sim::VirtualBoard board;
  sim::PtyHost host;
  bool started = false;
  testing::TempDir dir{"wendrix-cli"};
  RecordingOpener opener;
  SteadyClock clock;
  std::ostringstream out;
  std::ostringstream err;
  Interruption interruption;
  CliEnvironment env{opener, clock, out, err, false, interruption, [] {
                       return std::vector<kolvasko::SerialPortDetails>{};
                     }};
};

TEST(WendrixParameters, ReadWriteThenDiffFindsTheRobotEqualToTheFile) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.File("gains.txt");
  ASSERT_EQ(w.Run({"read", "--port", w.Port(), "-o", file}), kExitDone) << w.err.str();
  std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Gain_GY_P=11.000000\r");  // the board's own values, CR LF ended

  w.dir.Write("gains.txt", "Gain_GY_P=12.250000\r\nLine_Speed=44\r\n");
  ASSERT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitDone) << w.err.str();
  EXPECT_EQ(w.out.str(), "Gain_GY_P: 11.000000 -> 12.250000\nLine_Speed: 30 -> 44\n");
  kolvasko::GainSet robot = kolvasko::DecodeParameterImage(w.board.Parameters());
  EXPECT_EQ(robot.Gain_GY_P, 12.25);
  EXPECT_EQ(robot.Line_Speed, 44);
  EXPECT_EQ(robot.Gain_GY_D, 4.5);  // keys the file lacks keep the robot's values

  EXPECT_EQ(w.Run({"diff", "--port", w.Port(), file}), kExitDone) << w.err.str();
  EXPECT_EQ(w.out.str(), "");
  EXPECT_EQ(w.Run({"--json", "diff", "--port", w.Port(), file}), kExitDone);
  EXPECT_EQ(w.out.str(), "{\"command\":\"diff\",\"exit_status\":0,\"message\":\"\",\"port\":\"" +
                             w.Port() + "\",\"file\":\"" + file +
                             "\",\"equal\":true,\"differences\":[]}\n");
}

TEST(WendrixParameters, DiffAfterEditingTheFileNamesTheKey) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.File("gains.txt");
  ASSERT_EQ(w.Run({"read", "--port", w.Port(), "-o", file}), kExitDone);
  std::string text;
  for (const std::string& line : ReadLines(file)) {
    text += (line.rfind("Gain_EN_D=", 0) == 0 ? std::string("Gain_EN_D=0.777000\r") : line) + "\n";
  }
  w.dir.Write("gains.txt", text);
  const auto parametersBefore = w.board.Parameters();

  EXPECT_EQ(w.Run({"diff", "--port", w.Port(), file}), kExitDifferences);
  EXPECT_EQ(w.out.str(), "Gain_EN_D: robot 0.500000, file 0.777000\n");
  EXPECT_EQ(w.Run({"write", "--port", w.Port(), file, "--dry-run"}), kExitDone);
  EXPECT_EQ(w.out.str(), "Gain_EN_D: 0.500000 -> 0.777000\n");
  EXPECT_EQ(w.board.Parameters(), parametersBefore);  // a dry run writes nothing
}

TEST(WendrixParameters, AValueOutOfRangeIsRefusedBeforeAnythingIsWritten) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.Write("gains.txt", "Gain_GY_P=99999\r\nLine_Speed=20\r\n");
  const std::size_t wireBefore = w.host.BytesReceived().size();
  EXPECT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitFile);
  EXPECT_EQ(w.ErrLines(),
            std::vector<std::string>{"wendrix: " + file + ": Gain_GY_P is out of range"});
  const Bytes wire = w.host.BytesReceived();
  const std::string sent(wire.begin() + static_cast<long>(wireBefore), wire.end());
  EXPECT_EQ(sent.find("w "), std::string::npos);
  EXPECT_EQ(kolvasko::DecodeParameterImage(w.board.Parameters()).Line_Speed, 30);
}

// write and diff go straight to the robot, so a file they cannot read whole is refused with the
// file, the line and the key, before the port is opened.
TEST(WendrixParameters, AFileTheTerminalWouldNotWriteIsRefusedAndNothingIsSent) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const struct {
    const char* name;
    std::string content;
    std::string message;  // after "wendrix: <file>"
  } cases[] = {
      {"UTF-16", std::string("\xFF\xFEG\0a\0i\0n\0", 10), ":1: not ASCII or UTF-8 text"},
      {"empty", "", ": no parameter key in the file (keys: Gain_GY_P, Gain_GY_D, "},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       ":1: not ASCII or UTF-8 text"},
      {"lower case", "gain_gy_p=3\r\n",
       ":1: unknown key \"gain_gy_p\" (keys are written exactly, as Gain_GY_P)"},
      {"blank before '='", "Line_Speed=3\r\nGain_GY_P =4\r\n",
       ":2: unknown key \"Gain_GY_P \" (keys are written exactly, as Gain_GY_P)"},
      {"letters", "Gain_GY_P=abc\r\n", ":1: Gain_GY_P: \"abc\" is not a decimal number"},
      {"negative byte", "Pad_Spd=-250\r\n",
       ":1: Pad_Spd: \"-250\" is not a whole number from 0 to 255"},
      {"exponent", "Line_Speed=1e2\r\n", ":1: Line_Speed: \"1e2\" is not a whole number"},
      {"decimal comma", "Gain_EN_P=1,5\r\n", ":1: Gain_EN_P: \"1,5\" is not a decimal number"},
      {"mode", "Mode=77\r\n", ":1: Mode: \"77\" is not one of 0, 2, 128, 130"},
      {"route", "Log_OutMode=200\r\n",
       ":1: Log_OutMode: \"200\" is not a whole number from 0 to 9"},
      {"repeated", "Gain_GY_D=1\r\nGain_GY_D=2\r\n", ":2: Gain_GY_D given again (first on line 1)"},
  };
  const auto parameters = w.board.Parameters();
  const std::size_t wireBefore = w.host.BytesReceived().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = w.dir.Write("gains.txt", c.content);
    for (const char* command : {"write", "diff"}) {
      EXPECT_EQ(w.Run({command, "--port", w.Port(), file}), kExitFile) << command;
      const std::vector<std::string> lines = w.ErrLines();
      ASSERT_EQ(lines.size(), 1u) << w.err.str();
      EXPECT_EQ(lines[0].rfind("wendrix: " + file + c.message, 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find("nothing written"), std::string::npos) << lines[0];
      EXPECT_EQ(w.out.str(), "");
    }
  }
  EXPECT_EQ(w.host.BytesReceived().size(), wireBefore);  // the port was never used
  EXPECT_EQ(w.board.Parameters(), parameters);
}

TEST(WendrixParameters, AByteOrderMarkBeforeTheFirstKeyIsPassedOver) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.Write("gains.txt", "\xEF\xBB\xBFGain_GY_P=3\r\nLine_Speed=44\r\n");
  ASSERT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitDone) << w.err.str();
  const kolvasko::GainSet robot = kolvasko::DecodeParameterImage(w.board.Parameters());
  EXPECT_EQ(robot.Gain_GY_P, 3.0);
  EXPECT_EQ(robot.Line_Speed, 44);
}

// The robot holds a game-pad speed it cannot have been given (image byte 12 of 0xFF decodes as
// 5): that is the robot's, not the file's. write refuses to pass it on; diff lists it.
TEST(WendrixParameters, AValueOutOfRangeInTheRobotIsNamedAsTheRobots) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  auto block = w.board.Parameters();
  block[12] = 0xFF;
  w.board.SetParameters(block);
  const std::string file = w.dir.Write("gains.txt", "Line_Speed=44\r\n");

  EXPECT_EQ(w.Run({"diff", "--port", w.Port(), file}), kExitDifferences) << w.err.str();
  EXPECT_EQ(w.out.str(),
            "Line_Speed: robot 30, file 44\nPad_Spd: robot 5 is out of range, file has none\n");
  EXPECT_EQ(w.err.str(), "");
  EXPECT_EQ(w.Run({"--json", "diff", "--port", w.Port(), file}), kExitDifferences);
  EXPECT_NE(w.out.str().find("{\"key\":\"Pad_Spd\",\"robot\":5,\"file\":null}"), std::string::npos)
      << w.out.str();

  EXPECT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitFile);
  EXPECT_EQ(w.ErrLines(),
            std::vector<std::string>{"wendrix: " + w.Port() +
                                     ": the robot holds Pad_Spd=5, which is out of range; give "
                                     "Pad_Spd in the file to write it"});
  EXPECT_EQ(w.board.Parameters(), block);

  // Given in the file, the value is the file's and the write goes through.
  w.dir.Write("gains.txt", "Line_Speed=44\r\nPad_Spd=40\r\n");
  EXPECT_EQ(w.Run({"diff", "--port", w.Port(), file}), kExitDifferences);
  EXPECT_EQ(w.out.str(), "Line_Speed: robot 30, file 44\nPad_Spd: robot 5, file 40\n");
  ASSERT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitDone) << w.err.str();
  EXPECT_EQ(kolvasko::DecodeParameterImage(w.board.Parameters()).Pad_Spd, 40);
}

TEST(WendrixParameters, AReadBackThatDiffersFromTheWrittenBlockFailsTheVerify) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string file = w.dir.Write("gains.txt", "Line_Speed=44\r\n");
  // The second read reply, the read-back after the write, comes with image byte 19 (Line_Speed)
  // changed on the way.
  int readReplies = 0;
  w.opener.record.tamper = [&](std::span<std::uint8_t> reply) {
    const std::string text(reply.begin(), reply.end());
    if (text.find("0 20") == std::string::npos || ++readReplies != 2) return;
    const std::size_t digit = text.find('\r') + 1 + 2 * 19 + 1;  // low digit of byte 19
    reply[digit] = reply[digit] == '0' ? '1' : '0';
  };
  EXPECT_EQ(w.Run({"write", "--port", w.Port(), file}), kExitVerify);
  EXPECT_EQ(readReplies, 2);
  const std::vector<std::string> lines = w.ErrLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("wendrix: " + w.Port() + ": verify failed: byte 0x13 reads back ", 0),
            0u);
}

// Every row of the log is the whole set of latest values as it stood after some reply of the
// board, in the order of the replies, and the board's values move as a balancing robot sways.
TEST(WendrixLog, TwoSecondsOfTelemetryAreLoggedAsTheBoardSentThem) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string csv = w.dir.File("run.csv");
  ASSERT_EQ(w.Run({"log", "--port", w.Port(), "-o", csv, "--seconds", "2"}), kExitDone)
      << w.err.str();
  const std::vector<std::string> lines = ReadLines(csv);
  // One row a 20 ms tick at most; a loaded machine misses ticks, so the floor only asks for
  // enough rows to show the board's motion.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_LE(lines.size(), 102u);
  EXPECT_EQ(lines[0], "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R");

  std::vector<kolvasko::ChannelRow> states = {kolvasko::ChannelRow{}};
  kolvasko::LatestValues replay;
  for (const Bytes& reply : w.opener.record.replies) {
    kolvasko::ParseUsbReply(reply, replay);
    states.push_back(replay.values);
  }
  std::size_t state = 0;
  std::set<std::string> angles;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    while (state < states.size() &&
           kolvasko::LogRow(static_cast<int>(i - 1), states[state]) != lines[i] + "\n") {
      ++state;
    }
    ASSERT_LT(state, states.size()) << "row " << i - 1 << " is no state the board sent";
    angles.insert(lines[i].substr(0, lines[i].find(',', lines[i].find(',') + 1)));
  }
  EXPECT_GT(angles.size(), 10u);
  // The file's summary, then the link's health: a tick a row, and every reply came.
  const std::string summary = std::to_string(lines.size() - 1) + " rows in ";
  const std::vector<std::string> told = w.ErrLines();
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told[told.size() - 2].substr(0, summary.size()), summary);
  EXPECT_EQ(told.back().rfind("link: " + std::to_string(lines.size() - 1) + " ticks, 0 of ", 0), 0u)
      << told.back();
}

struct FlashBoard : Wendrix {
  explicit FlashBoard(sim::SimOptions options = {})
      : Wendrix(options),
        firmware(RandomFirmware(3)),
        firmwarePath(dir.Write("firmware.mot", sim::MakeSRecords(0, firmware, 3, 32, "fw"))),
        transferProgram(dir.Write("write.mot", sim::SimTransferProgramMot())) {}
  int Flash(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "flash", "--port", Port(), firmwarePath, "--transfer-program", transferProgram};
    args.insert(args.begin(), extra.begin(), extra.end());
    return Run(args);
  }

  Bytes firmware;
  std::string firmwarePath;
  std::string transferProgram;
};

TEST(WendrixFlash, ARandomFirmwareEndsUpInTheFlash) {
  FlashBoard b;
  ASSERT_TRUE(b.started);
  ASSERT_EQ(b.Flash({"--json"}), kExitDone) << b.err.str();
  const Bytes flash = b.board.Flash();
  EXPECT_TRUE(std::equal(b.firmware.begin(), b.firmware.end(), flash.begin()));
  EXPECT_EQ(b.board.BlockWrites().size(), 448u - 3u);
  const nlohmann::json json = nlohmann::json::parse(b.out.str());
  EXPECT_EQ(json["command"], "flash");
  EXPECT_EQ(json["exit_status"], 0);
  EXPECT_EQ(json["port"], b.Port());
  EXPECT_EQ(json["firmware"], b.firmwarePath);
  EXPECT_EQ(json["blocks_written"], 445);
  EXPECT_EQ(json["blocks_skipped"], 4);
  EXPECT_EQ(json["bytes_written"], 56960);
  EXPECT_EQ(json["result"], "done");
  EXPECT_EQ(
      json["message"].get<std::string>().rfind("firmware written and verified: 445 blocks", 0), 0u);
  EXPECT_EQ(b.err.str(), "");  // --json: nothing on stderr but failures
}

TEST(WendrixFlash, AFlippedReadBackByteFailsTheVerifyAndNamesItsAddress) {
  FlashBoard b({.bootFault = sim::BootFault::FlipReadBack, .faultAt = 300});
  ASSERT_TRUE(b.started);
  EXPECT_EQ(b.Flash({"--quiet"}), kExitVerify);
  // Read-back byte 300 of the write is byte 44 of the third block (0x100).
  char bytes[32];
  std::snprintf(bytes, sizeof bytes, "written %02x, read back %02x", b.firmware[0x12c],
                b.firmware[0x12c] ^ 1);
  EXPECT_EQ(b.ErrLines(),
            std::vector<std::string>{
                "wendrix: " + b.Port() + ": verify error at address 0x00012c, step 10: " + bytes +
                "; the board now holds part of a firmware: put it into boot mode again and write "
                "the firmware again"});
}

// S-record text with an S5 record counting its data records, as srec_cat writes it.
std::string WithCountRecord(const std::string& records) {
  std::size_t count = 0;
  std::size_t at = 0;
  while ((at = records.find("\r\nS3", at)) != std::string::npos) ++count, ++at;
  char s5[16];
  std::snprintf(s5, sizeof s5, "S503%04zX%02zX\r\n", count,
                ~(3 + (count >> 8) + (count & 0xFF)) & 0xFF);
  const std::size_t end = records.rfind("S7");
  return records.substr(0, end) + s5 + records.substr(end);
}

// A file that lost a record (an editor, a truncated copy) would be written with a hole of 0xFF;
// its S5 count tells, and it is refused before the board sees a byte.
TEST(WendrixFlash, AFileWhoseRecordCountDisagreesIsRefused) {
  FlashBoard b;
  ASSERT_TRUE(b.started);
  std::string text = WithCountRecord(sim::MakeSRecords(0, b.firmware, 3, 32, "fw"));
  const std::size_t lost = text.find("\r\nS3", text.size() / 2) + 2;
  text.erase(lost, text.find("\r\n", lost) + 2 - lost);
  b.firmwarePath = b.dir.Write("lost-a-line.mot", text);
  EXPECT_EQ(b.Flash(), kExitFile);
  const std::size_t records = b.firmware.size() / 32;
  const std::string line = std::to_string(records + 1);  // S0, the remaining records, S5
  EXPECT_EQ(b.ErrLines(), std::vector<std::string>{
                              "wendrix: " + b.firmwarePath + ": line " + line + " counts " +
                              std::to_string(records) + " data records, but the file holds " +
                              std::to_string(records - 1) + ": a record is missing or doubled"});
  EXPECT_TRUE(b.host.BytesReceived().empty());
}

// A board that was not put into boot mode answers the bit-rate matching as the robot's firmware:
// the user is told so, and the matching is announced only once the port is open.
TEST(WendrixFlash, ABoardNotInBootModeIsToldApart) {
  FlashBoard b({.bootFault = sim::BootFault::FirmwareRunning});
  ASSERT_TRUE(b.started);
  EXPECT_EQ(b.Flash(), kExitLink);
  EXPECT_EQ(b.ErrLines(),
            (std::vector<std::string>{
                "boot mode: matching the bit rate",
                "wendrix: " + b.Port() +
                    ": boot mode: the board answers as the robot's own firmware: it is not in "
                    "boot mode; power it off, unplug the cable, plug it in again while holding "
                    "the robot's button, and keep the button pressed until the write ends"}));
  EXPECT_TRUE(b.board.BlockWrites().empty());

  const std::string absent = b.dir.File("no-such-port");
  EXPECT_EQ(
      b.Run({"flash", "--port", absent, b.firmwarePath, "--transfer-program", b.transferProgram}),
      kExitLink);
  EXPECT_EQ(b.ErrLines(), std::vector<std::string>{"wendrix: " + absent +
                                                   ": cannot open the port: no such device"});
}

TEST(WendrixFlash, ADamagedFirmwareIsRefusedBeforeTheBoardSeesAByte) {
  FlashBoard b;
  ASSERT_TRUE(b.started);
  std::string text = sim::MakeSRecords(0, b.firmware, 3, 32, "fw");
  text.insert(text.find("\r\nS3", text.size() / 2) + 12, "\r\n");  // a record cut in two
  b.firmwarePath = b.dir.Write("damaged.mot", text);
  EXPECT_EQ(b.Flash(), kExitFile);
  ASSERT_EQ(b.ErrLines().size(), 1u);
  EXPECT_EQ(b.ErrLines()[0].rfind("wendrix: " + b.firmwarePath + ": line ", 0), 0u);
  EXPECT_TRUE(b.host.BytesReceived().empty());
}

// No transfer program for real boards ships beside wendrix: the user learns how to name one.
TEST(WendrixFlash, WithoutATransferProgramTheUserLearnsHowToNameOne) {
  FlashBoard b;
  ASSERT_TRUE(b.started);
  const std::string beside = romburn::InstalledTransferProgramPath();
  ASSERT_FALSE(std::filesystem::exists(beside));
  EXPECT_EQ(b.Run({"flash", "--port", b.Port(), b.firmwarePath}), kExitFile);
  EXPECT_EQ(b.ErrLines(), std::vector<std::string>{
                              "wendrix: " + beside +
                              ": no transfer program: none ships for real boards; name the one "
                              "for your board with --transfer-program FILE"});
  EXPECT_TRUE(b.host.BytesReceived().empty());
}

TEST(WendrixFlash, CtrlCStopsAfterTheBlockInProgress) {
  FlashBoard b({.replyLatencyMs = 3});
  ASSERT_TRUE(b.started);
  auto flash = std::async(std::launch::async, [&] { return b.Flash({"--quiet"}); });
  ASSERT_TRUE(WaitFor([&] { return b.board.BlockWrites().size() >= 4; }, 60s));
  b.interruption.Request(kExitInterrupted);
  ASSERT_EQ(flash.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(flash.get(), kExitInterrupted);
  const std::vector<std::uint32_t> written = b.board.BlockWrites();
  ASSERT_LT(written.size(), 445u);
  const Bytes memory = b.board.Flash();
  for (const std::uint32_t a : written) {
    EXPECT_TRUE(std::equal(memory.begin() + a, memory.begin() + a + 128, b.firmware.begin() + a))
        << a;
  }
  ASSERT_EQ(b.ErrLines().size(), 1u);
  EXPECT_NE(b.ErrLines()[0].find("interrupted after the block at 0x"), std::string::npos);
}

// Each case: the command line and the start of the one line it tells (empty: CLI11's own text).
// The backups go into the data folder the environment names, here one of the test's own.
struct KeepGainsBoard : FlashBoard {
  explicit KeepGainsBoard(sim::SimOptions options = {}) : FlashBoard(options) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  }
  ~KeepGainsBoard() {
    if (oldDataHome) {
      setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  std::string Backups() const { return dir.File("data") + "/wendrix/backups"; }
  std::vector<std::string> BackupFiles() const {
    std::vector<std::string> files;
    if (!std::filesystem::exists(Backups())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(Backups()))
      files.push_back(entry.path().string());
    return files;
  }
  int FlashKeepingGains(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--json",        "flash",       "--port",
                                     Port(),          firmwarePath,  "--transfer-program",
                                     transferProgram, "--keep-gains"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // From the robot's restart on, its read replies come back with the first data digit changed.
  void TamperAfterRestart() {
    opener.record.tamper = [this](std::span<std::uint8_t> reply) {
      const std::string text(reply.begin(), reply.end());
      const auto cr = text.find('\r');
      if (board.BlockWrites().empty() || board.TransferProgramRunning() ||
          text.find("0 20") == std::string::npos || cr == std::string::npos ||
          cr + 1 >= text.size())
        return;
      reply[cr + 1] = reply[cr + 1] == '0' ? '1' : '0';
    };
  }
  std::optional<std::string> oldDataHome;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WendrixGains, BackupSavesTheRobotsGainsAndRestorePutsThemBack) {
  KeepGainsBoard b;
  ASSERT_TRUE(b.started);
  const auto original = b.board.Parameters();
  const std::string originalText =
      kolvasko::FormatParameterText(kolvasko::DecodeParameterImage(original));
  ASSERT_EQ(b.Run({"backup", "--port", b.Port()}), kExitDone) << b.err.str();
  const std::vector<std::string> files = b.BackupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(b.out.str(), files[0] + "\n");
  EXPECT_EQ(FileText(files[0]), originalText);
  EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind("gains-", 0), 0u);
  const std::string file = b.dir.File("kept.txt");
  ASSERT_EQ(b.Run({"backup", "--port", b.Port(), "-o", file}), kExitDone);
  EXPECT_EQ(b.out.str(), file + "\n");

  b.board.SetParameters(sim::kFirmwareDefaultParameters);
  ASSERT_EQ(b.Run({"--json", "restore", "--port", b.Port(), files[0]}), kExitDone) << b.out.str();
  const nlohmann::json json = nlohmann::json::parse(b.out.str());
  EXPECT_EQ(json["result"], "restored");
  EXPECT_EQ(json["message"], "gains restored and verified");
  EXPECT_EQ(kolvasko::FormatParameterText(kolvasko::DecodeParameterImage(b.board.Parameters())),
            originalText);

  // A file that lacks keys is no whole set; a robot that keeps other values fails the verify.
  b.dir.Write("part.txt", "Gain_GY_P=12.250000\r\n");
  EXPECT_EQ(b.Run({"restore", "--port", b.Port(), b.dir.File("part.txt")}), kExitFile);
  EXPECT_EQ(b.ErrLines()[0].rfind("wendrix: " + b.dir.File("part.txt") +
                                      ": a restore needs every key; the file lacks Gain_GY_D, ",
                                  0),
            0u);
  b.board.SetParameters(sim::kFirmwareDefaultParameters);
  b.opener.record.tamper = [](std::span<std::uint8_t> reply) {
    const std::string text(reply.begin(), reply.end());
    const auto cr = text.find('\r');
    if (text.find("0 20") != std::string::npos && cr != std::string::npos && cr + 1 < text.size())
      reply[cr + 1] = '1';
  };
  EXPECT_EQ(b.Run({"restore", "--port", b.Port(), files[0]}), kExitVerify);
  ASSERT_EQ(b.ErrLines().size(), 1u);
  EXPECT_EQ(b.ErrLines()[0].rfind("wendrix: " + b.Port() + ": Gain_EN_P reads back ", 0), 0u);
}

// The firmware is rewritten (its gains back at the defaults) and the gains the board had are
// back and verified.
TEST(WendrixGains, FlashKeepingGainsRewritesTheFirmwareAndRestoresTheGains) {
  KeepGainsBoard b;
  ASSERT_TRUE(b.started);
  const auto original = b.board.Parameters();
  ASSERT_NE(original, sim::kFirmwareDefaultParameters);
  ASSERT_EQ(b.FlashKeepingGains({"--yes"}), kExitDone) << b.out.str();
  const Bytes flash = b.board.Flash();
  EXPECT_TRUE(std::equal(b.firmware.begin(), b.firmware.end(), flash.begin()));
  EXPECT_EQ(kolvasko::DecodeParameterImage(b.board.Parameters()),
            kolvasko::DecodeParameterImage(original));
  const nlohmann::json json = nlohmann::json::parse(b.out.str());
  EXPECT_EQ(json["command"], "flash");
  EXPECT_EQ(json["result"], "restored");
  EXPECT_EQ(json["differences"], nlohmann::json::array());
  ASSERT_EQ(b.BackupFiles().size(), 1u);
  EXPECT_EQ(json["backup"], b.BackupFiles()[0]);
  // Without a terminal on stdin the command asks nothing, so it wants --yes.
  EXPECT_EQ(b.FlashKeepingGains({}), kExitUsage);
}

// Each failure on the way ends with its message; from the save on, the backup stays and the
// last message names it.
TEST(WendrixGains, EachFailureOfTheFlashKeepingGainsLeavesTheBackup) {
  struct Case {
    const char* name;
    sim::SimOptions options;
    bool tamper;
    int code;
    bool backup;
    std::string message;  // the start of the first failure's message
  };
  const std::vector<Case> cases = {
      {"robot silent before",
       {.firmwareFault = sim::FirmwareFault::Silent},
       false,
       kExitLink,
       false,
       "the CPU board does not answer"},
      {"writer fails", {.bootFault = sim::BootFault::AckFF}, false, kExitLink, true, "step"},
      {"robot silent after",
       {.bootFault = sim::BootFault::NoRestart},
       false,
       kExitLink,
       true,
       "the robot did not answer after the write"},
      {"read-back differs", {}, true, kExitVerify, true, "Gain_EN_P reads back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeepGainsBoard b(c.options);
    ASSERT_TRUE(b.started);
    if (c.tamper) b.TamperAfterRestart();
    const std::string originalText =
        kolvasko::FormatParameterText(kolvasko::DecodeParameterImage(b.board.Parameters()));
    EXPECT_EQ(b.FlashKeepingGains({"--yes", "--robot-wait", "1"}), c.code);
    const nlohmann::json json = nlohmann::json::parse(b.out.str());
    const std::string message = json["message"];
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    ASSERT_EQ(b.BackupFiles().size(), c.backup ? 1u : 0u);
    if (!c.backup) {
      EXPECT_TRUE(b.board.BlockWrites().empty());
      continue;
    }
    EXPECT_EQ(FileText(b.BackupFiles()[0]), originalText);
    EXPECT_NE(message.substr(message.rfind('\n') + 1).find(b.BackupFiles()[0]), std::string::npos)
        << message;
  }
}

TEST(WendrixUsage, CommandLinesItDoesNotUnderstandEndWithTheUsageCodeInTextAndJson) {
  Wendrix w;
  unsetenv("WENDRIX_PORT");
  const std::string seconds =
      "--seconds: give a number of seconds above 0 and at most 31536000 (a year)";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"bogus", "--port", "x"}, "unknown command 'bogus'"},
      {{"read"}, ""},
      {{"read", "--port", ""}, "--port: give a serial device"},
      {{"write", "--port", "/dev/null"}, ""},
      {{"log", "--port", "/dev/null", "-o", "x.csv", "--route", "radio"}, ""},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--route", "ir", "--channels", "gy_I,gy_P"},
       "--route ir polls one channel"},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--channels", "gy_I,speed"},
       "--channels: unknown channel speed"},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--seconds", "nan"}, seconds},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--seconds", "0"}, seconds},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--seconds", "-3"}, seconds},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--seconds", "inf"}, seconds},
      {{"log", "--port", w.Port(), "-o", "x.csv", "--seconds", "1e300"}, seconds},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(w.Run(args), kExitUsage);
    const std::vector<std::string> lines = w.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << w.err.str();
    EXPECT_EQ(lines[0].rfind("wendrix: " + message, 0), 0u) << lines[0];
    EXPECT_LT(lines[0].size(), 200u);  // a short message, not a list of ranges
    EXPECT_EQ(w.out.str(), "");

    std::vector<std::string> json = args;
    json.insert(json.begin(), "--json");
    EXPECT_EQ(w.Run(json), kExitUsage);
    const std::string out = w.out.str();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    const nlohmann::json object = nlohmann::json::parse(out);
    EXPECT_EQ(object["exit_status"], kExitUsage);
    EXPECT_EQ(object["message"], lines[0].substr(std::string("wendrix: ").size()));
  }
  EXPECT_TRUE(w.host.BytesReceived().empty());
  EXPECT_EQ(w.Run({"flash", "--help"}), kExitDone);
  EXPECT_NE(w.out.str().find("5    verify"), std::string::npos);
}

// Text that is no UTF-8 (here a file name in Latin-1) reaches the JSON replaced, so the object
// stays valid UTF-8.
TEST(WendrixJson, TextThatIsNoUtf8IsReplacedNotPassedThrough) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string latin1 = w.dir.File("gr\xfc\xdf.txt");
  EXPECT_EQ(w.Run({"--json", "diff", "--port", w.Port(), latin1}), kExitFile);
  const std::string out = w.out.str();
  const nlohmann::json object = nlohmann::json::parse(out);  // throws on invalid UTF-8
  EXPECT_EQ(object["exit_status"], kExitFile);
  EXPECT_EQ(object["file"], w.dir.File("gr\xef\xbf\xbd\xef\xbf\xbd.txt"));
  EXPECT_EQ(out.find('\xfc'), std::string::npos);
}

// `analyze` reads a log and its gains file strictly: a log that is not there, a foreign CSV, a
// damaged row or a damaged gains file ends with the file code, naming the file and the line, in
// text and as one JSON object; a whole log gives its table.
TEST(WendrixAnalyze, ALogThatCannotBeReadEndsWithTheFileCodeNamingFileAndLine) {
  Wendrix w;
  std::string log = kolvasko::LogHeader();
  for (int i = 0; i < 150; ++i) log += kolvasko::LogRow(i, kolvasko::ChannelRow{});
  const std::string whole = w.dir.Write("run.csv", log);
  ASSERT_EQ(w.Run({"analyze", whole}), kExitDone) << w.err.str();
  const std::string table = w.out.str();
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;  // titles and one segment

  const std::string damagedRow = w.dir.Write("damaged.csv", log + "150,1,2,x,4,5,6,7,8,9\n");
  const std::string withGains = w.dir.Write("gains.csv", log);
  w.dir.Write("gains.gains.csv", kolvasko::GainsLogHeader() + "7,not gains\n");
  const struct {
    std::string path;
    std::string told;
  } cases[] = {
      {w.dir.File("none.csv"), w.dir.File("none.csv") + ": "},
      {w.dir.Write("foreign.csv", "time,value\n0,1\n"), w.dir.File("foreign.csv") + ": line 1: "},
      {damagedRow, damagedRow + ": line 152: "},
      {withGains, w.dir.File("gains.gains.csv") + ": line 2: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w.Run({"analyze", c.path}), kExitFile) << c.path;
    EXPECT_NE(w.err.str().find(c.told), std::string::npos) << w.err.str();
    EXPECT_EQ(w.out.str(), "");
    EXPECT_EQ(w.Run({"analyze", c.path, "--json"}), kExitFile);
    const nlohmann::json object = nlohmann::json::parse(w.out.str());
    EXPECT_EQ(object["exit_status"], kExitFile);
    EXPECT_NE(object["message"].get<std::string>().find(c.told), std::string::npos)
        << object["message"];
  }
}

// Every command's failures and successes: one JSON object with the status and the message.
TEST(WendrixJson, EveryOutcomeIsOneObjectWithItsStatusAndMessage) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string missing = w.dir.File("ttyUSB9");
  const std::string gains = w.dir.Write("gains.txt", "Line_Speed=44\r\n");
  const std::string far = w.dir.Write("far.txt", "Gain_GY_P=99999\r\n");
  w.env.listPorts = [] {
    return std::vector<kolvasko::SerialPortDetails>{
        {"/dev/ttyUSB0", "FT232R USB UART", "0403:6001"}};
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"ports"}, kExitDone, ""},
      {{"read", "--port", missing}, kExitLink, missing + ": cannot open the port: no such device"},
      {{"read", "--port", w.Port(), "-o", w.dir.File("no/such/dir/x.txt")},
       kExitFile,
       w.dir.File("no/such/dir/x.txt") + ": cannot write the file"},
      {{"diff", "--port", w.Port(), gains}, kExitDifferences, ""},
      {{"write", "--port", w.Port(), far}, kExitFile, far + ": Gain_GY_P is out of range"},
      {{"write", "--port", w.Port(), gains}, kExitDone, "written and verified"},
      {{"write", "--port", w.Port(), gains},
       kExitDone,
       "no changes: the robot already holds these values"},
      {{"log", "--port", missing, "-o", w.dir.File("x.csv"), "--seconds", "1"},
       kExitLink,
       missing + ": cannot open the port: no such device"},
      {{"flash", "--port", w.Port(), w.dir.File("none.mot"), "--transfer-program",
        w.dir.File("none.mot")},
       kExitFile,
       w.dir.File("none.mot") + ": cannot read the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--json");
    EXPECT_EQ(w.Run(args), c.status) << w.err.str();
    const std::string out = w.out.str();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    const nlohmann::json object = nlohmann::json::parse(out);
    EXPECT_EQ(object["command"], c.args[0]);
    EXPECT_EQ(object["exit_status"], c.status);
    EXPECT_EQ(object["message"], c.message);
  }
  ASSERT_EQ(w.Run({"--json", "ports"}), kExitDone);
  EXPECT_EQ(nlohmann::json::parse(w.out.str())["ports"],
            nlohmann::json::parse(R"([{"path":"/dev/ttyUSB0","description":"FT232R USB UART",)"
                                  R"("usb_id":"0403:6001"}])"));
}

// Stdout is for pipes: LF-ended lines, `-o -` for stdout, the port from WENDRIX_PORT.
TEST(WendrixOutput, LinesEndWithLineFeedsDashIsStdoutAndThePortComesFromTheEnvironment) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  ASSERT_EQ(w.Run({"read", "--port", w.Port()}), kExitDone) << w.err.str();
  const std::string values = w.out.str();
  EXPECT_EQ(values.find('\r'), std::string::npos);
  EXPECT_EQ(values.rfind("Gain_GY_P=11.000000\nGain_GY_D=", 0), 0u) << values;
  EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 15);

  ASSERT_EQ(w.Run({"read", "--port", w.Port(), "-o", "-"}), kExitDone);
  EXPECT_EQ(w.out.str(), values);
  EXPECT_FALSE(std::filesystem::exists("-"));

  setenv("WENDRIX_PORT", w.Port().c_str(), 1);
  EXPECT_EQ(w.Run({"read"}), kExitDone) << w.err.str();
  unsetenv("WENDRIX_PORT");
  EXPECT_EQ(w.out.str(), values);

  ASSERT_EQ(w.Run({"log", "--port", w.Port(), "-o", "-", "--seconds", "0.5"}), kExitDone)
      << w.err.str();
  std::istringstream csv(w.out.str());
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  EXPECT_EQ(line, "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R");
  ASSERT_TRUE(std::getline(csv, line));
  EXPECT_EQ(line.rfind("0,", 0), 0u);
}

// A port that is no serial device is named as such; no "line settings" about a file.
TEST(WendrixMessages, ANameThatIsNoSerialDeviceIsToldSo) {
  Wendrix w;
  const std::string file = w.dir.Write("gains.txt", "Line_Speed=44\r\n");
  const std::string fifo = w.dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& port : {file, fifo, w.dir.File(""), std::string("/dev/null")}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(w.Run({"read", "--port", port}), kExitLink);
    EXPECT_EQ(w.ErrLines(),
              std::vector<std::string>{"wendrix: " + port +
                                       ": not a serial device; name the robot's port, for "
                                       "example /dev/ttyUSB0 ('wendrix ports' lists them)"});
  }
}

// The log ends with a status that says whether telemetry came: none at all, or not every tick.
TEST(WendrixLog, TicksWithoutTelemetryAreCountedAndEndTheLogNonZero) {
  {
    Wendrix silent({.firmwareFault = sim::FirmwareFault::Silent});
    ASSERT_TRUE(silent.started);
    const std::string csv = silent.dir.File("run.csv");
    EXPECT_EQ(silent.Run({"--json", "--quiet", "log", "--port", silent.Port(), "-o", csv,
                          "--seconds", "3"}),
              kExitLink);
    const nlohmann::json object = nlohmann::json::parse(silent.out.str());
    EXPECT_EQ(object["exit_status"], kExitLink);
    EXPECT_EQ(object["ticks_without_data"], object["rows"]);
    EXPECT_GE(object["rows"], 1);
    EXPECT_NE(object["message"].get<std::string>().find(": no telemetry came from the robot in "),
              std::string::npos);
    EXPECT_EQ(silent.ErrLines().back().rfind("wendrix: " + silent.Port() + ": no telemetry", 0),
              0u);
    // Each tick's first request times out, which ends the tick; no reply came to time.
    const nlohmann::json& link = object["link"];
    EXPECT_EQ(link["ticks"], object["rows"]);
    EXPECT_EQ(link["requests"], link["ticks"]);
    EXPECT_EQ(link["replies_missing"], link["requests"]);
    EXPECT_GE(link["longest_gap_ms"], 2000);  // at least one read's whole time-out
    EXPECT_TRUE(link["mean_reply_ms"].is_null());
  }
  Wendrix w;
  ASSERT_TRUE(w.started);
  const std::string csv = w.dir.File("run.csv");
  // Replies are lost for a while once the log has ten rows.
  auto log = std::async(std::launch::async, [&] {
    return w.Run({"--json", "log", "--port", w.Port(), "-o", csv, "--seconds", "4"});
  });
  ASSERT_TRUE(WaitFor([&] { return ReadLines(csv).size() > 10; }, 60s));
  w.opener.record.lose = true;
  const std::size_t rowsAtLoss = ReadLines(csv).size();
  ASSERT_TRUE(WaitFor([&] { return ReadLines(csv).size() > rowsAtLoss + 1; }, 60s));
  w.opener.record.lose = false;
  ASSERT_EQ(log.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(log.get(), kExitIncomplete);
  const nlohmann::json object = nlohmann::json::parse(w.out.str());
  EXPECT_EQ(object["exit_status"], kExitIncomplete);
  const long long missing = object["ticks_without_data"];
  EXPECT_GE(missing, 1);
  EXPECT_LT(missing, object["rows"].get<long long>());
  EXPECT_EQ(ReadLines(csv).size(), object["rows"].get<std::size_t>() + 1);  // the file is whole
  // A tick without data lost at least its first reply; the others came and were timed.
  const nlohmann::json& link = object["link"];
  EXPECT_EQ(link["ticks"], object["rows"]);
  EXPECT_GE(link["replies_missing"].get<long long>(), missing);
  EXPECT_LT(link["replies_missing"].get<long long>(), link["requests"].get<long long>());
  EXPECT_GT(link["mean_reply_ms"].get<double>(), 0.0);
  EXPECT_NE(object["message"].get<std::string>().find("link: " + link["ticks"].dump() + " ticks, " +
                                                      link["replies_missing"].dump() + " of " +
                                                      link["requests"].dump() + " replies missing"),
            std::string::npos);
  EXPECT_NE(
      object["message"].get<std::string>().find(
          std::to_string(missing) + " of " + object["rows"].dump() + " ticks brought no telemetry"),
      std::string::npos);
}

// A robot on virtual time that answers every telemetry request at once.
class InstantRobotPort final : public SerialPort {
 public:
  bool Write(std::span<const std::uint8_t>) override {
    asked_ = true;
    return true;
  }
  int Read(std::span<std::uint8_t> buffer) override {
    if (!asked_) return 0;
    asked_ = false;
    static constexpr std::uint8_t kReply[] = {'g', ':', 0x3f, 0x80, 0x10, 0x01};
    std::copy(std::begin(kReply), std::end(kReply), buffer.begin());
    return static_cast<int>(sizeof kReply);
  }

 private:
  bool asked_ = false;
};

class InstantRobotOpener final : public PortOpener {
 public:
  OpenResult Open(const std::string&, const LineSettings&) override {
    return {std::make_unique<InstantRobotPort>(), OpenError::None};
  }
};

// The command line logs past the terminal's 65,533 rows: 1,400 s are 70,000 ticks, and Count
// goes on.
TEST(WendrixLog, LongerThanTheTerminalsRowLimitCountKeepsCounting) {
  testing::TempDir dir{"wendrix-long-log"};
  InstantRobotOpener opener;
  VirtualClock clock;
  std::ostringstream out;
  std::ostringstream err;
  Interruption interruption;
  CliEnvironment env{opener, clock, out, err, false, interruption, {}};
  const std::string csv = dir.File("long.csv");
  ASSERT_EQ(RunWendrix({"--quiet", "log", "--port", "robot", "-o", csv, "--seconds", "1400"}, env),
            kExitDone)
      << err.str();
  const std::vector<std::string> lines = ReadLines(csv);
  ASSERT_EQ(lines.size(), 70001u);
  EXPECT_EQ(lines.back().rfind("69999,", 0), 0u) << lines.back();
  EXPECT_EQ(err.str(), "");
}

// The program itself, started as a process: its stdout goes to `outFd` (a file of its folder
// when -1), its stderr to a file.
struct Program {
  Program(std::vector<std::string> args, int outFd = -1) {
    const std::string program = std::string(std::getenv("WENDRIX_BIN_DIR")) + "/wendrix";
    args.insert(args.begin(), program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (started && !status) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // The exit status once the program has ended (-1 when a signal ended it); nothing when it
  // still runs after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit = 60s) {
    WaitFor(
        [&] {
          int raw = 0;
          if (waitpid(pid, &raw, WNOHANG) != pid) return false;
          status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
          return true;
        },
        limit);
    return status;
  }
  std::vector<std::string> ErrLines() const { return ReadLines(errPath); }
  std::vector<std::string> OutLines() const { return ReadLines(outPath); }

  testing::TempDir dir{"wendrix-program"};
  std::string outPath = dir.File("out.txt");
  std::string errPath = dir.File("err.txt");
  pid_t pid = -1;
  bool started = false;
  std::optional<int> status;
};

// Whether anybody may open the device now: not held exclusively, not locked.
void ExpectPortFree(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << device << ": " << std::strerror(errno);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

// A port that is not there ends the program with the link code and one line.
TEST(WendrixProgram, AMissingPortIsOneLineAndTheLinkCode) {
  testing::TempDir dir;
  const std::string missing = dir.File("ttyUSB9");
  Program p({"read", "--port", missing});
  ASSERT_TRUE(p.started);
  EXPECT_EQ(p.Wait(), kExitLink);
  EXPECT_EQ(p.ErrLines(), std::vector<std::string>{"wendrix: " + missing +
                                                   ": cannot open the port: no such device"});
}

// SIGINT, SIGTERM and SIGHUP end every command at once, with the shell's status for the
// signal and the port given back. The board answers only after 1.9 s, within the read's
// time-out: a read that were not cut short would succeed.
TEST(WendrixProgram, SignalsEndEveryCommandAtOnceAndGiveThePortBack) {
  struct Case {
    std::string command;
    int signal;
    int status;
  };
  const std::vector<Case> cases = {
      {"read", SIGINT, kExitInterrupted}, {"read", SIGTERM, kExitTerminated},
      {"read", SIGHUP, kExitHangUp},      {"write", SIGINT, kExitInterrupted},
      {"diff", SIGTERM, kExitTerminated}, {"log", SIGINT, kExitInterrupted},
      {"log", SIGTERM, kExitTerminated},  {"log", SIGHUP, kExitHangUp},
      {"flash", SIGHUP, kExitHangUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + std::to_string(c.signal));
    const bool slow = c.command != "log" && c.command != "flash";
    FlashBoard b({.replyLatencyMs = slow ? 1900 : 0});
    ASSERT_TRUE(b.started);
    const auto parametersBefore = b.board.Parameters();
    const std::string gains = b.dir.Write("gains.txt", "Line_Speed=44\r\n");
    const std::string csv = b.dir.File("run.csv");
    std::vector<std::string> args = {c.command, "--port", b.Port()};
    std::function<bool()> working = [&] {
      const Bytes wire = b.host.BytesReceived();
      return std::string(wire.begin(), wire.end()).find("\r\n\r\n") != std::string::npos;
    };
    if (c.command == "write" || c.command == "diff") args.push_back(gains);
    if (c.command == "log") {
      args.insert(args.end(), {"-o", csv, "--seconds", "3600"});
      working = [&] { return ReadLines(csv).size() >= 3; };
    }
    if (c.command == "flash") {
      args.insert(args.end(), {b.firmwarePath, "--transfer-program", b.transferProgram});
      working = [&] { return b.board.BlockWrites().size() >= 2; };
    }
    Program p(args);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(WaitFor(working, 60s));
    ASSERT_EQ(kill(p.pid, c.signal), 0);
    ASSERT_EQ(p.Wait(), c.status) << ::testing::PrintToString(p.ErrLines());
    ExpectPortFree(b.Port());
    EXPECT_EQ(b.board.Parameters(), parametersBefore);
    EXPECT_NE(p.ErrLines().back().find("interrupted"), std::string::npos)
        << ::testing::PrintToString(p.ErrLines());
    if (slow) {
      EXPECT_TRUE(p.OutLines().empty());
    }
    if (c.command == "log") {
      const std::vector<std::string> rows = ReadLines(csv);
      EXPECT_EQ(rows.back().rfind(std::to_string(rows.size() - 2) + ",", 0), 0u);
    }
  }
}

// Output that cannot be written is a failure told on stderr; a reader that went away ends the
// program quietly.
TEST(WendrixProgram, AFailedOutputIsAnErrorAndAClosedPipeEndsQuietly) {
  Wendrix w;
  ASSERT_TRUE(w.started);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> read = {"read", "--port", w.Port()};
    if (json) read.insert(read.begin(), "--json");

    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Program toFull(read, full);
    close(full);
    ASSERT_TRUE(toFull.started);
    EXPECT_EQ(toFull.Wait(), kExitFile);
    EXPECT_EQ(toFull.ErrLines(), std::vector<std::string>{
                                     "wendrix: cannot write the output: No space left on device"});
    ExpectPortFree(w.Port());

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    Program toClosedPipe(read, pipeEnds[1]);
    close(pipeEnds[1]);
    ASSERT_TRUE(toClosedPipe.started);
    EXPECT_EQ(toClosedPipe.Wait(), kExitOutputClosed);
    EXPECT_TRUE(toClosedPipe.ErrLines().empty());
    ExpectPortFree(w.Port());
  }
  // A log on stdout whose reader goes away after the first rows ends quietly too. The program
  // must not inherit the reading end, or the pipe would never close.
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  Program log({"--quiet", "log", "--port", w.Port(), "-o", "-", "--seconds", "3600"}, pipeEnds[1]);
  close(pipeEnds[1]);
  ASSERT_TRUE(log.started);
  char first[64];
  ASSERT_GT(::read(pipeEnds[0], first, sizeof first), 0);
  close(pipeEnds[0]);
  EXPECT_EQ(log.Wait(), kExitOutputClosed);
  EXPECT_TRUE(log.ErrLines().empty());
  ExpectPortFree(w.Port());
}

}  // namespace
}  // namespace wendrix::cli
