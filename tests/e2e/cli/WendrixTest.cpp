// wendrix against the virtual board on a pseudo-terminal: its commands run in this process on the
// real serial layer, and the program itself where its own start and end matter.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/Wendrix.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "terminal/graph/SampleLog.h"
#include "terminal/graph/TelemetryReply.h"
#include "terminal/parameters/GainSet.h"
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
};

class RecordingPort final : public SerialPort {
 public:
  RecordingPort(std::unique_ptr<SerialPort> port, ReplyRecord& record)
      : port_(std::move(port)), record_(record) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
  int Read(std::span<std::uint8_t> buffer) override {
    const int n = port_->Read(buffer);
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
  std::atomic<bool> interrupted{false};
  CliEnvironment env{opener, clock, out, err, false, interrupted, [] {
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
  EXPECT_EQ(w.out.str(), "{\"port\":\"" + w.Port() + "\",\"file\":\"" + file +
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
  ASSERT_GE(lines.size(), 51u);
  EXPECT_LE(lines.size(), 102u);  // one row a 20 ms tick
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
  const std::string summary = std::to_string(lines.size() - 1) + " rows in ";
  EXPECT_EQ(w.ErrLines().back().substr(0, summary.size()), summary);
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
  const std::string json = b.out.str();
  EXPECT_EQ(json.substr(0, json.find(",\"write_seconds\"")),
            "{\"port\":\"" + b.Port() + "\",\"firmware\":\"" + b.firmwarePath +
                "\",\"blocks_written\":445,\"blocks_skipped\":4,\"bytes_written\":56960,"
                "\"result\":\"done\"");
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
  b.interrupted = true;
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

TEST(WendrixUsage, CommandLinesItDoesNotUnderstandEndWithTheUsageCode) {
  Wendrix w;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"read"},
      {"write", "--port", "/dev/null"},
      {"log", "--port", "/dev/null", "-o", "x.csv", "--route", "radio"},
      {"log", "--port", w.Port(), "-o", "x.csv", "--route", "ir", "--channels", "gy_I,gy_P"},
      {"log", "--port", w.Port(), "-o", "x.csv", "--channels", "gy_I,speed"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(w.Run(args), kExitUsage);
    EXPECT_FALSE(w.err.str().empty());
  }
  EXPECT_TRUE(w.host.BytesReceived().empty());
  EXPECT_EQ(w.Run({"flash", "--help"}), kExitDone);
  EXPECT_NE(w.out.str().find("5 verify failure"), std::string::npos);
}

// The program itself: a port that is not there ends it with the link code and one line.
TEST(WendrixProgram, AMissingPortIsOneLineAndTheLinkCode) {
  testing::TempDir dir;
  const std::string errPath = dir.File("err.txt");
  const std::string program = std::string(std::getenv("WENDRIX_BIN_DIR")) + "/wendrix";
  const std::string missing = dir.File("ttyUSB9");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {program, "read", "--port", missing};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitLink);
  EXPECT_EQ(ReadLines(errPath), std::vector<std::string>{"wendrix: " + missing +
                                                         ": cannot open the port: no such device"});
}

}  // namespace
}  // namespace wendrix::cli
