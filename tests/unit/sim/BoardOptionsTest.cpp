// The virtual board as a board would behave: its options, a board left running its firmware,
// and a transfer program that refuses blocks it cannot write.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "boot/BootContract.h"
#include "sim/SimOptions.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimOptions, NumbersOutOfRangeAreRefusedAndHelpIsNoError) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {{"--latency", "3000000000"}, "--latency: 3000000000 is out of range (0 to 60000)"},
      {{"--latency", "60000"}, ""},
      {{"--latency", "-1"}, "--latency: -1 is out of range (0 to 60000)"},
      {{"--latency", "5ms"}, "--latency: 5ms is out of range (0 to 60000)"},
      {{"--corrupt", "1000001"}, "--corrupt: 1000001 is out of range (0 to 1000000)"},
      {{"--chunk", "99999999999999999999"},
       "--chunk: 99999999999999999999 is out of range (0 to 65536)"},
      {{"--seed", "4294967296"}, "--seed: 4294967296 is out of range (0 to 2147483647)"},
      {{"--line-fault-baud", "9601"},
       "--line-fault-baud: 9601 is out of range (9600, 19200, 38400, 57600 or 115200)"},
      {{"--line-fault-baud", "9600"}, ""},
      {{"--fault", "firmware-running"}, ""},
      {{"--fault", "no-restart"}, ""},
      {{"--latency"}, "unknown or incomplete option: --latency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ParseSimOptions(c.args).error, c.error);
  }
  const ParsedOptions help = ParseSimOptions({"--help"});
  EXPECT_TRUE(help.help);
  EXPECT_EQ(help.error, "");
  EXPECT_NE(SimUsage().find("firmware-running"), std::string::npos);
}

Bytes Answer(VirtualBoard& board, int baud, const Bytes& written) {
  Bytes answer;
  board.Receive(baud, written, 0, answer);
  return answer;
}

// Runs the boot ROM up to the started transfer program.
void StartTransferProgram(VirtualBoard& board) {
  ASSERT_EQ(Answer(board, 9600, Bytes(boot::kBurstLength, 0x00)), Bytes{0x00});
  ASSERT_EQ(Answer(board, 9600, {boot::kSync}), Bytes{boot::kSyncAnswer});
  const Bytes& program = SimTransferProgram();
  Answer(board, 9600, {static_cast<std::uint8_t>(program.size() >> 8)});
  Answer(board, 9600, {static_cast<std::uint8_t>(program.size() & 0xFF)});
  const Bytes echo = Answer(board, 9600, program);
  ASSERT_EQ(echo.back(), boot::kSyncAnswer);
  ASSERT_TRUE(board.TransferProgramRunning());
}

Bytes BlockCommand(std::uint32_t address, std::uint8_t fill) {
  Bytes b = {boot::kBlockCommand, static_cast<std::uint8_t>(address & 0xFF),
             static_cast<std::uint8_t>((address >> 8) & 0xFF),
             static_cast<std::uint8_t>((address >> 16) & 0xFF)};
  b.insert(b.end(), boot::kBlockSize, fill);
  return b;
}

// A block the flash cannot take is refused, never acknowledged unwritten; the flash is the
// board's own size.
TEST(TransferProgram, RefusesBlocksOutsideTheFlashOrOffABoundary) {
  VirtualBoard board(SimOptions{});
  StartTransferProgram(board);
  const std::uint32_t size = static_cast<std::uint32_t>(board.Flash().size());
  EXPECT_EQ(size, kFlashSize);
  struct Case {
    std::uint32_t address;
    std::uint8_t answer;
  };
  const std::vector<Case> cases = {
      {0x0000, boot::kAcknowledge}, {size - 128, boot::kAcknowledge}, {size, boot::kRefused},
      {0x0FFF80, boot::kRefused},   {0x000040, boot::kRefused},       {0x000081, boot::kRefused},
      {size - 64, boot::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Answer(board, 115200, BlockCommand(c.address, 0x5A)), Bytes{c.answer});
  }
  EXPECT_EQ(board.BlockWrites(), (std::vector<std::uint32_t>{0x0000, size - 128}));
}

// A board that was not put into boot mode keeps running the robot's firmware at every rate: its
// interpreter answers a burst of 0x00 with a fresh prompt, whatever rate the writer talks at.
TEST(FirmwareRunning, TheInterpreterAnswersTheBootModeBursts) {
  VirtualBoard board(SimOptions{.bootFault = BootFault::FirmwareRunning});
  const Bytes burst(boot::kBurstLength, 0x00);
  const Bytes prompt = {'\r', '\n', '>'};
  EXPECT_EQ(Answer(board, 9600, burst), prompt);
  EXPECT_EQ(Answer(board, 9600, {boot::kSync}), Bytes{});  // 'U' starts a command line
  EXPECT_EQ(board.AnswerBaud(9600), boot::kWriteBaudRate);
  EXPECT_FALSE(board.TransferProgramRunning());

  VirtualBoard inBootMode(SimOptions{});
  EXPECT_EQ(Answer(inBootMode, 9600, burst), Bytes{0x00});
  EXPECT_EQ(inBootMode.AnswerBaud(9600), 9600);
}

// After a write the board is restarted by the first program that talks to it as to the robot: the
// new firmware answers with its prompt and its parameters are the defaults. A board never
// restarted keeps its transfer program, which answers nothing of the robot's.
TEST(TransferProgram, AWrittenBoardRestartsIntoItsNewFirmware) {
  const Bytes handshake = {'\r', '\n'};
  const Bytes prompt = {'\r', '\n', '>'};
  struct Case {
    const char* name;
    SimOptions options;
    bool restarted;
  };
  const std::vector<Case> cases = {
      {"restarted", {}, true},
      {"never restarted", {.bootFault = BootFault::NoRestart}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualBoard board(c.options);
    const auto before = board.Parameters();
    ASSERT_NE(before, kFirmwareDefaultParameters);
    StartTransferProgram(board);
    // A byte of no command before any block is written is only passed over.
    EXPECT_EQ(Answer(board, 115200, handshake), Bytes{});
    ASSERT_EQ(Answer(board, 115200, BlockCommand(0, 0x5A)), Bytes{boot::kAcknowledge});
    const Bytes answer = Answer(board, 115200, handshake);
    EXPECT_EQ(board.TransferProgramRunning(), !c.restarted);
    EXPECT_EQ(answer, c.restarted ? prompt : Bytes{});
    EXPECT_EQ(board.Parameters(), c.restarted ? kFirmwareDefaultParameters : before);
    EXPECT_EQ(board.Flash()[0], 0x5A);
  }
}

}  // namespace
}  // namespace wendrix::sim
