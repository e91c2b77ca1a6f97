/*
 * Runs whole parameter writes and reads against a simulated board on a fake serial line, with a
 * virtual clock instead of real waiting. Bytes sent by the terminal reach the line's write hook,
 * which lets the board answer, plays a scripted reply or stays silent. The tests then compare the
 * wire text, progress steps, messages, port state, modified mark and board memory. A transfer
 * opens the port itself and must leave it closed, and the mark may be cleared only once the form
 * and the robot are known to agree. The last tests check the reply parser and the write command on
 * their own.
 */
#include "terminal/parameters/ParameterTransfer.h"

#include <gtest/gtest.h>

#include "sim/VirtualBoard.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TerminalRig.h"

namespace kolvasko {
namespace {

using wendrix::VirtualClock;
using wendrix::sim::FirmwareFault;
using wendrix::sim::SimOptions;
using wendrix::sim::VirtualBoard;
using wendrix::testing::FakeLine;
using wendrix::testing::FakePortOpener;

// In order: handshake, wake-up, empty line, four blocks of eight bytes, empty line and closing
// command. The block addresses are hexadecimal, so 10 and 18 stand for bytes 16 and 24.
const std::string kDefaultWire = std::string("\r\n\r\n") + "\r\n" + "\r\n" +
                                 "\r\nw 0 0af0019008982710\r\n" + "\r\nw 8 138800ff20050a0f\r\n" +
                                 "\r\nw 10 050a0f1900ffffff\r\n" + "\r\nw 18 ffffffffffffffff\r\n" +
                                 "\r\n" + "f M\r\n";

// Gives two lower-case digits per byte, 64 for an image, without a line ending, so that callers
// can build both good and malformed replies.
std::string DataLine(const ParameterImage& image) {
  static const char* digits = "0123456789abcdef";
  std::string line;
  for (const auto b : image) {
    line += digits[b >> 4];
    line += digits[b & 15];
  }
  return line;
}

// The robot's interpreter of the virtual board on a fake line. From write number `deafFrom`
// on (0 is the connect's handshake) it answers nothing but further handshakes; `readReplies`,
// when set, answer the read requests in turn instead of the board.
struct Robot {
  // Members are built in declaration order, so the clock and line must stay declared before the
  // opener and rig that are given them. The hook captures this, so a Robot must not be copied or
  // moved.
  explicit Robot(SimOptions options = {})
      : board(options), line(clock), opener(line), rig(opener, clock, "/dev/ttyUSB0") {
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      const std::string written(bytes.begin(), bytes.end());
      const bool handshake = written == "\r\n\r\n";
      // Counts handshakes and scripted replies too, so deafFrom is an index into everything
      // written on the line.
      const int index = writes++;
      if (written == "r 0 20\r\n" && !readReplies.empty()) {
        line.Send(readReplies.front());
        // The last reply is kept, so a single entry answers every further request the same way.
        if (readReplies.size() > 1) readReplies.erase(readReplies.begin());
        return;
      }
      if (deafFrom >= 0 && index >= deafFrom && !handshake) return;
      std::vector<std::uint8_t> answer;
      board.Receive(115200, bytes, clock.NowMs(), answer);
      line.Send(answer);
    };
    SetDefaultGains(rig.window);  // shows the defaults and sets the modified mark
  }

  int RequestsSent() const {
    const std::string wire = line.WrittenText();
    int n = 0;
    for (auto at = wire.find("r 0 20\r\n"); at != std::string::npos;
         at = wire.find("r 0 20\r\n", at + 1))
      ++n;
    return n;
  }

  VirtualBoard board;
  VirtualClock clock;
  FakeLine line;
  FakePortOpener opener;
  testing::TerminalRig rig;
  int writes = 0;
  int deafFrom = -1;
  std::vector<std::string> readReplies;
};

// Step 1 comes before the connect, 2 before the wake-up and 3 before the first empty line. Each
// answered block adds one, from 4 to 7, the second empty line leads to 9 and the closing command
// to 10. There is no step 8, and the final 0 resets the bar.
TEST(WriteParameters, DefaultsGoOnTheWireInOrderWithTheirProgress) {
  Robot r;
  WriteParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.line.WrittenText(), kDefaultWire);
  EXPECT_EQ(r.line.writes.size(), 9u);  // each command is one write
  EXPECT_EQ(r.rig.form.progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 0}));
  EXPECT_EQ(r.rig.form.progressLow, 0);
  EXPECT_EQ(r.rig.form.progressHigh, 10);
  EXPECT_TRUE(r.rig.ui.messages.empty());
  EXPECT_EQ(r.rig.window.Modified(), 0);
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_TRUE(r.rig.form.ControlEnabled(kIdWrite));
  EXPECT_EQ(r.board.Parameters(), *EncodeParameterImage(GainSet{}));
}

struct WriteFailure {
  const char* name;
  FirmwareFault fault;
  // -1 keeps the robot listening, so that the firmware fault alone causes the failure.
  int deafFrom;
  std::string message;
  std::vector<int> progress;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is printed by its name
// instead of as raw bytes.
void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class WriteFailures : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(WriteFailures, ShowTheirMessageCloseThePortAndKeepTheMark) {
  const WriteFailure& c = GetParam();
  SimOptions options;
  // The board takes its options when constructed, so the fault has to be set before the Robot is
  // made. deafFrom is read at each write and can be set afterwards.
  options.firmwareFault = c.fault;
  Robot r(options);
  r.deafFrom = c.deafFrom;
  WriteParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{c.message});
  EXPECT_EQ(r.rig.form.progress, c.progress);
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_EQ(r.rig.window.Modified(), 1);  // nothing (or not everything) reached the robot
  EXPECT_TRUE(r.rig.form.ControlEnabled(kIdRead));
  // The closing command must not follow an incomplete write.
  EXPECT_EQ(r.line.WrittenText().find("f M"), std::string::npos);
}

// The progress list shows how far a case got. ThirdBlock goes deaf at write 5, which is block 5 -
// 3 = 2, so the message names 2 and the steps end at 5 before the reset. The faults other than
// Silent get past the connect and wake-up and fail at the first empty line or at block 0. Silent
// also leaves the handshake unanswered, which deafFrom cannot do, so it alone ends at step 1 with
// the message for a missing board.
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteFailures,
    ::testing::Values(
        // Writes: 0 handshake, 1 wake-up, 2 empty line, 3 to 6 blocks, 7 empty line, 8 "f M".
        WriteFailure{"WakeUp", FirmwareFault::None, 1, Text(kStrNoCommA), {0, 1, 2, 0}},
        WriteFailure{"EmptyLineBefore",
                     FirmwareFault::None,
                     2,
                     Text(kStrNoCommD) + "TimeOut",
                     {0, 1, 2, 3, 0}},
        WriteFailure{"FirstBlock",
                     FirmwareFault::None,
                     3,
                     Text(kStrNoCommB) + " 0 TimeOut",
                     {0, 1, 2, 3, 0}},
        WriteFailure{"ThirdBlock",
                     FirmwareFault::None,
                     5,
                     Text(kStrNoCommB) + " 2 TimeOut",
                     {0, 1, 2, 3, 4, 5, 0}},
        WriteFailure{"EmptyLineAfter",
                     FirmwareFault::None,
                     7,
                     Text(kStrNoCommD) + "TimeOut",
                     {0, 1, 2, 3, 4, 5, 6, 7, 0}},
        WriteFailure{"EchoWithoutPrompt",
                     FirmwareFault::EchoWithoutPrompt,
                     -1,
                     Text(kStrNoCommD) + "TimeOut",
                     {0, 1, 2, 3, 0}},
        WriteFailure{"PromptBeforeEcho",
                     FirmwareFault::PromptBeforeEcho,
                     -1,
                     Text(kStrNoCommB) + " 0 TimeOut",
                     {0, 1, 2, 3, 0}},
        WriteFailure{"NulFirst",
                     FirmwareFault::NulFirst,
                     -1,
                     Text(kStrNoCommB) + " 0 TimeOut",
                     {0, 1, 2, 3, 0}},
        WriteFailure{"ErrorToEverything",
                     FirmwareFault::ErrorToEverything,
                     -1,
                     Text(kStrNoCommB) + " 0 TimeOut",
                     {0, 1, 2, 3, 0}},
        // Echo, "ERROR" and the prompt for every memory write: refused three times, it fails.
        WriteFailure{"RefuseWrites",
                     FirmwareFault::RefuseWrites,
                     -1,
                     Text(kStrNoCommB) + " 0 ERROR",
                     {0, 1, 2, 3, 0}},
        WriteFailure{
            "Garbage", FirmwareFault::Garbage, -1, Text(kStrNoCommD) + "TimeOut", {0, 1, 2, 3, 0}},
        WriteFailure{"Silent", FirmwareFault::Silent, -1, Text(kStrNoBoard), {0, 1, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WriteParameters, ClosingCommandFailureAfterAllBlocks) {
  Robot r;
  // Write 8 is the closing command, so all four blocks have been answered by then. The mark still
  // stays set, because a write counts as done only when this command is answered too.
  r.deafFrom = 8;
  WriteParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{Text(kStrNoCommF) + "TimeOut"});
  EXPECT_EQ(r.rig.form.progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 0}));
  EXPECT_EQ(r.board.Parameters(), *EncodeParameterImage(GainSet{}));  // the blocks stay written
  EXPECT_EQ(r.rig.window.Modified(), 1);
}

TEST(WriteParameters, OutOfRangeSendsNothingAfterTheHandshake) {
  Robot r;
  const auto before = r.board.Parameters();
  // 1280 / 5 is 256, which does not fit the pad speed's byte, so encoding fails. The port is
  // already open at that point, hence the handshake on the wire and the need to close it again.
  r.rig.form.shown.Text(kIdPadSpeed) = "5";
  WriteParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{Text(kStrOutOfRange)});
  EXPECT_EQ(r.line.WrittenText(), "\r\n\r\n");
  EXPECT_EQ(r.rig.form.progress, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(r.board.Parameters(), before);
  EXPECT_EQ(r.rig.window.Modified(), 1);
  EXPECT_EQ(r.rig.link.Port(), nullptr);
}

TEST(WriteParameters, WithThePortOpenOnlyClosesIt) {
  Robot r;
  // The connect step toggles the port, so opening it beforehand makes the write close it and stop.
  // The progress matches that of a failed connect, but no message is shown and the mark stays.
  r.rig.link.TogglePort();
  const std::size_t sent = r.line.written.size();
  WriteParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.line.written.size(), sent);
  EXPECT_TRUE(r.rig.ui.messages.empty());
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_EQ(r.rig.form.progress, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(r.rig.window.Modified(), 1);
}

TEST(ReadParameters, ShowsTheBoardsValuesAndClearsTheMark) {
  Robot r;
  ReadParameters(r.rig.window, r.rig.link);
  // The board starts with values other than the form's defaults, 11 instead of 10 for this P gain
  // for example, so these texts can only come from the reply.
  const StoredValues& shown = r.rig.form.shown;
  EXPECT_EQ(shown.Text(kIdGainEnP), "3.0000");
  EXPECT_EQ(shown.Text(kIdGainEnD), "0.5000");
  EXPECT_EQ(shown.Text(kIdGainGyI), "2.0000");
  EXPECT_EQ(shown.Text(kIdGainGyP), "11.0000");
  EXPECT_EQ(shown.Text(kIdGainGyD), "4.5000");
  EXPECT_EQ(shown.Text(kIdPadSpeed), "32");
  EXPECT_EQ(shown.Text(kIdLineP1), "0.4");
  EXPECT_EQ(shown.Text(kIdLineD3), "1.8");
  EXPECT_EQ(shown.Text(kIdLineSpeed), "30");
  EXPECT_EQ(shown.graphDisplayCheck, 1);
  EXPECT_EQ(shown.modeRadio, 0);
  EXPECT_EQ(r.rig.window.Modified(), 0);
  // A read sends no wake-up or empty line. The 20 is hexadecimal: 32 bytes from address 0.
  EXPECT_EQ(r.line.WrittenText(), "\r\n\r\nr 0 20\r\n");
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_TRUE(r.rig.ui.messages.empty());
  EXPECT_TRUE(r.rig.form.ControlEnabled(kIdRead));
  EXPECT_TRUE(r.rig.form.ControlEnabled(kIdGraphButton));
}

TEST(ReadParameters, InvalidRepliesAreRequestedAgain) {
  const ParameterImage defaults = *EncodeParameterImage(GainSet{});
  const std::string good = "r 0 20\r" + DataLine(defaults) + "\r\n>";
  struct Case {
    std::string first;
    int requests;
  };
  // The first reply is either good or broken in one way: an extra LF, only a prompt, or a leading
  // NUL. The NUL needs an explicit length, as a plain literal would end there. The second reply is
  // good, so a broken first one costs exactly one more request.
  for (const Case& c : {Case{good, 1}, Case{"r 0 20\r\n" + DataLine(defaults) + "\r\n>", 2},
                        Case{">", 2}, Case{std::string("\0", 1) + good, 2}}) {
    Robot r;
    r.readReplies = {c.first, good};
    // A value that differs from the reply's 10.0000, so the check below proves that the form was
    // really filled.
    r.rig.form.shown.Text(kIdGainGyP) = "1.0000";
    ReadParameters(r.rig.window, r.rig.link);
    EXPECT_EQ(r.RequestsSent(), c.requests);
    EXPECT_EQ(r.rig.form.shown.Text(kIdGainGyP), "10.0000");
    EXPECT_TRUE(r.rig.ui.messages.empty());
    EXPECT_EQ(r.rig.window.Modified(), 0);
  }
}

TEST(ReadParameters, GivesUpAfterTenRepeatsAsForASilentRobot) {
  Robot r;
  // As the only entry it is never used up, so every repeat gets the same refusal.
  r.readReplies = {"ERROR\r\n>"};
  const std::int64_t start = r.clock.NowMs();
  ReadParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.RequestsSent(), 1 + 10);
  EXPECT_GE(r.clock.NowMs() - start, 11 * 100);  // each reply is looked at 100 ms later
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{Text(kStrNoComm)});
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_EQ(r.rig.window.Modified(), 1);
  EXPECT_EQ(r.rig.form.shown.Text(kIdGainGyP), "10.0000");
}

TEST(ReadParameters, SilentAfterTheConnectKeepsTheMark) {
  Robot r;
  // The handshake is write 0 and is still answered. The read request is write 1 and gets nothing,
  // which ends in the same message as unusable replies.
  r.deafFrom = 1;
  ReadParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{Text(kStrNoComm)});
  EXPECT_EQ(r.rig.link.Port(), nullptr);
  EXPECT_EQ(r.rig.window.Modified(), 1);
  EXPECT_TRUE(r.rig.form.ControlEnabled(kIdWrite));
}

// Regression: a read that never connected used to clear the mark, so the live view no longer
// warned about values that were never written.
TEST(ReadParameters, FailedConnectShowsOnlyItsOwnMessageAndKeepsTheMark) {
  Robot r;
  r.rig.window.SetModified(1);
  // With no port selected the connect fails before anything is opened or sent, and the read must
  // not add its own message to the one already shown.
  r.rig.form.shown.portIndex = -1;
  ReadParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.MessageTexts(), std::vector<std::string>{Text(kStrSelectPort)});
  EXPECT_EQ(r.rig.window.Modified(), 1);
  EXPECT_TRUE(r.line.written.empty());
}

TEST(ReadParameters, RoundTripsAWrite) {
  Robot r;
  r.rig.form.shown.Text(kIdGainGyP) = "12.3450";
  r.rig.form.shown.Text(kIdLineSpeed) = "200";
  WriteParameters(r.rig.window, r.rig.link);
  // Puts the defaults back in the form, so the values checked below must have come from the
  // board's memory. 12.3450 travels as 12345, or 0x3039, and returns without loss.
  SetDefaultGains(r.rig.window);
  ReadParameters(r.rig.window, r.rig.link);
  EXPECT_EQ(r.rig.form.shown.Text(kIdGainGyP), "12.3450");
  EXPECT_EQ(r.rig.form.shown.Text(kIdLineSpeed), "200");
  EXPECT_TRUE(r.rig.ui.messages.empty());
}

TEST(ParseReadReply, AcceptsOnlyTheOneFormat) {
  ParameterImage image{};
  // Runs from 3 to 220 in steps of 7, so no two bytes are equal and a swapped or shifted byte
  // would show. The values also contain hex letters, which the upper-case variant needs.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::string data = DataLine(image);
  std::string upper = data;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string reply;
    bool valid;
  };
  // The first line only has to contain "0 20", and the data line must hold exactly 64 digits of
  // either case between two CRs. What follows the second CR is not needed, as the third case shows
  // by ending there.
  for (const Case& c : {
           Case{"r 0 20\r" + data + "\r\n>", true},
           Case{"r 0 20\r" + upper + "\r\n>", true},
           Case{"xx0 20yy\r" + data + "\r", true},
           Case{"r 0 20\r\n" + data + "\r\n>", false},          // LF makes the line 65 long
           Case{"r 0 2\r" + data + "\r\n>", false},             // no "0 20"
           Case{"r 0 20\r" + data.substr(2) + "\r\n>", false},  // 62 digits
           Case{"r 0 20\r" + data + "0\r\n>", false},           // 66 digits
           Case{"r 0 20\r" + data, false},                      // no second CR
           Case{std::string("r 0 20\r\0", 8) + data + "\r", false},
       }) {
    const auto parsed = ParseReadReply(c.reply);
    // PrintToString escapes the CR, LF and NUL characters, which would garble the failure message
    // if printed raw.
    EXPECT_EQ(parsed.has_value(), c.valid) << ::testing::PrintToString(c.reply);
    if (parsed) {
      EXPECT_EQ(*parsed, image);
    }
  }
}

TEST(MemoryWriteCommand, LowerCaseHexAddressAndZeroPaddedBytes) {
  const ParameterImage image = *EncodeParameterImage(GainSet{});
  // The second argument is a byte offset into the image, and eight bytes are taken from there. The
  // address has no leading zeros, but each byte keeps two digits, so 5 is sent as 05.
  EXPECT_EQ(MemoryWriteCommand(image, 0), "\r\nw 0 0af0019008982710\r\n");
  EXPECT_EQ(MemoryWriteCommand(image, 16), "\r\nw 10 050a0f1900ffffff\r\n");
}

}  // namespace
}  // namespace kolvasko
