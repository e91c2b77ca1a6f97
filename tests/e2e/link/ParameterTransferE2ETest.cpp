// Parameter read and write through the real serial layer against the virtual board on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/TerminalRig.h"

namespace kolvasko {
namespace {

using wendrix::sim::FirmwareFault;
using wendrix::sim::PtyHost;
using wendrix::sim::SimOptions;
using wendrix::sim::VirtualBoard;

// Runs the terminal's parameter write and read over a pseudo-terminal against a simulated board,
// and checks the bytes sent, the board's memory, and what the form, the messages and the port show
// afterwards. A Session starts the board's host and then builds the terminal rig on the device
// path, with the default gains filled in. WriteParameters and ReadParameters are called directly
// on the rig's window and link, so their effects can be checked as soon as they return. Board
// faults are chosen through SimOptions before the Session exists, and the table of FaultCase rows
// runs one test body over several of them.
struct Session {
  explicit Session(SimOptions options) : board(options), host(board, options) {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
    rig = std::make_unique<testing::TerminalRig>(opener, clock, host.DevicePath());
    SetDefaultGains(rig->window);
  }
  // What the host received is what the terminal sent; the board's echoes and prompts are not in
  // it.
  std::string Wire() const {
    const auto bytes = host.BytesReceived();
    return std::string(bytes.begin(), bytes.end());
  }

  // Declaration order matters: the host is built on the board, and the rig on the opener and
  // clock. Destruction runs in reverse, so the rig goes first while everything it was built on
  // still exists.
  VirtualBoard board;
  PtyHost host;
  bool started = false;
  wendrix::PosixPortOpener opener;
  wendrix::SteadyClock clock;
  // A pointer, because the rig needs the device path and so can only be built once the host has
  // been started in the constructor body.
  std::unique_ptr<testing::TerminalRig> rig;
};

SimOptions WithFault(FirmwareFault fault) {
  SimOptions o;
  o.firmwareFault = fault;
  return o;
}

TEST(ParameterTransferOverPty, DefaultWritePutsExactlyItsCommandsOnTheWire) {
  SimOptions options;
  options.lineRate = true;
  Session s(options);
  WriteParameters(s.rig->window, s.rig->link);
  // Addresses are hexadecimal and step by 8, as 16 hex digits carry 8 bytes: 0, 8, 10 and 18 cover
  // 32 bytes, the last block being all ff. The "f M" goes out after the blocks.
  EXPECT_EQ(s.Wire(), std::string("\r\n\r\n") + "\r\n" + "\r\n" + "\r\nw 0 0af0019008982710\r\n" +
                          "\r\nw 8 138800ff20050a0f\r\n" + "\r\nw 10 050a0f1900ffffff\r\n" +
                          "\r\nw 18 ffffffffffffffff\r\n" + "\r\n" + "f M\r\n");
  // No step 8 is reported, and the closing 0 resets the progress.
  EXPECT_EQ(s.rig->form.progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 0}));
  EXPECT_TRUE(s.rig->ui.messages.empty());
  EXPECT_EQ(s.board.Parameters(), *EncodeParameterImage(GainSet{}));
  EXPECT_EQ(s.rig->window.Modified(), 0);
  EXPECT_EQ(s.rig->link.Port(), nullptr);
}

TEST(ParameterTransferOverPty, ReadShowsTheBoardsValuesAndAWriteComesBack) {
  Session s(SimOptions{});
  ReadParameters(s.rig->window, s.rig->link);
  EXPECT_TRUE(s.rig->ui.messages.empty());
  // The form held the default 10.0000 before, so 11.0000 can only have come from the board.
  EXPECT_EQ(s.rig->form.shown.Text(kIdGainGyP), "11.0000");
  EXPECT_EQ(s.rig->form.shown.Text(kIdPadSpeed), "32");
  EXPECT_EQ(s.rig->window.Modified(), 0);

  s.rig->form.shown.Text(kIdGainEnD) = "0.7770";
  s.rig->form.shown.Text(kIdLineP2) = "2.5";
  WriteParameters(s.rig->window, s.rig->link);
  // Puts the defaults back over the edited fields, so the values checked below must come from the
  // board and not from what was typed.
  SetDefaultGains(s.rig->window);
  ReadParameters(s.rig->window, s.rig->link);
  EXPECT_TRUE(s.rig->ui.messages.empty());
  EXPECT_EQ(s.rig->form.shown.Text(kIdGainEnD), "0.7770");
  EXPECT_EQ(s.rig->form.shown.Text(kIdLineP2), "2.5");
  // A field that was not edited keeps the board's value through the write, not the form's default.
  EXPECT_EQ(s.rig->form.shown.Text(kIdGainGyP), "11.0000");
  EXPECT_EQ(s.rig->link.Port(), nullptr);
}

// A board that echoes each memory write, answers "ERROR" and prompts, keeping its memory: the
// write fails with its message after three attempts and the mark stays; a read shows the values
// the board still holds.
TEST(ParameterTransferOverPty, ABoardThatRefusesTheWritesFailsTheWrite) {
  Session s(WithFault(FirmwareFault::RefuseWrites));
  s.rig->form.shown.Text(kIdGainEnD) = "0.7770";
  WriteParameters(s.rig->window, s.rig->link);
  EXPECT_EQ(s.rig->MessageTexts(), std::vector<std::string>{Text(kStrNoCommB) + " 0 ERROR"});
  EXPECT_EQ(s.rig->window.Modified(), 1);
  // The command that closes a successful write must not follow a refused block.
  EXPECT_EQ(s.Wire().find("f M"), std::string::npos);

  s.rig->ui.messages.clear();
  ReadParameters(s.rig->window, s.rig->link);
  EXPECT_TRUE(s.rig->ui.messages.empty());
  EXPECT_EQ(s.rig->form.shown.Text(kIdGainEnD), "0.5000");  // the board's own value
}

struct FaultCase {
  const char* name;
  FirmwareFault fault;
  std::string writeMessage;
  std::string readMessage;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FaultCase's namespace;
// failures then print the case name instead of raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class BoardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BoardFaults, GiveTheirMessageAndLeaveThePortClosed) {
  const FaultCase& c = GetParam();
  Session s(WithFault(c.fault));
  // The budget of silent handshakes is spent, as after an earlier silent connect, so a silent
  // board costs one handshake here.
  for (int i = 0; i < 3; ++i) s.rig->handshakeFailures.Add();
  WriteParameters(s.rig->window, s.rig->link);
  EXPECT_EQ(s.rig->MessageTexts(), std::vector<std::string>{c.writeMessage});
  EXPECT_EQ(s.rig->link.Port(), nullptr);
  EXPECT_EQ(s.rig->window.Modified(), 1);
  EXPECT_EQ(s.rig->form.progress.back(), 0);

  // Cleared so that the comparison below sees the read's message alone.
  s.rig->ui.messages.clear();
  ReadParameters(s.rig->window, s.rig->link);
  EXPECT_EQ(s.rig->MessageTexts(), std::vector<std::string>{c.readMessage});
  EXPECT_EQ(s.rig->link.Port(), nullptr);
  // A failed read leaves the form as it was: still the Session's default, where a successful read
  // from a fresh board gives 11.0000.
  EXPECT_EQ(s.rig->form.shown.Text(kIdGainGyP), "10.0000");
}

// The write's text depends on how it failed and, except for the silent board, ends in the cause,
// "TimeOut" or "Buffer over". The read has one text for all these faults but silence. The lambda
// turns the name into the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Firmware, BoardFaults,
    ::testing::Values(FaultCase{"Silent", FirmwareFault::Silent, Text(kStrNoBoard),
                                Text(kStrNoBoard)},
                      FaultCase{"EchoWithoutPrompt", FirmwareFault::EchoWithoutPrompt,
                                Text(kStrNoCommD) + "TimeOut", Text(kStrNoComm)},
                      FaultCase{"PromptBeforeEcho", FirmwareFault::PromptBeforeEcho,
                                Text(kStrNoCommB) + " 0 TimeOut", Text(kStrNoComm)},
                      FaultCase{"NulFirst", FirmwareFault::NulFirst,
                                Text(kStrNoCommB) + " 0 TimeOut", Text(kStrNoComm)},
                      FaultCase{"EndlessOutput", FirmwareFault::EndlessOutput,
                                Text(kStrNoCommD) + "Buffer over", Text(kStrNoComm)},
                      FaultCase{"ErrorToEverything", FirmwareFault::ErrorToEverything,
                                Text(kStrNoCommB) + " 0 TimeOut", Text(kStrNoComm)},
                      FaultCase{"Garbage", FirmwareFault::Garbage, Text(kStrNoCommD) + "TimeOut",
                                Text(kStrNoComm)}),
    [](const auto& param) { return std::string(param.param.name); });

// The hang-up comes after 22 bytes. The first block's command, "w 0 0af0019008982710", is 20
// characters long, so 10 bytes into its echo the line breaks with the block unconfirmed.
TEST(ParameterTransferOverPty, HangUpInTheMiddleOfAWriteEndsWithAMessage) {
  SimOptions options;
  options.lineRate = true;
  // Handshake, wake-up and empty line are answered with 12 bytes; the board is pulled out in
  // the middle of the first block's echo.
  options.hangUpAfterBytes = 12 + 10;
  Session s(options);
  WriteParameters(s.rig->window, s.rig->link);
  // Each reconnect finds no device; the block then fails as after three silent attempts.
  EXPECT_EQ(s.rig->MessageTexts(),
            (std::vector<std::string>{Text(kStrPortOpenFailed), Text(kStrPortOpenFailed),
                                      Text(kStrNoCommB) + " 0 TimeOut"}));
  EXPECT_EQ(s.rig->link.Port(), nullptr);
  EXPECT_EQ(s.rig->form.progress.back(), 0);
  EXPECT_EQ(s.rig->window.Modified(), 1);
  // The controls must come back even after the device is gone, so the user can try again.
  EXPECT_TRUE(s.rig->form.ControlEnabled(kIdWrite));
}

}  // namespace
}  // namespace kolvasko
