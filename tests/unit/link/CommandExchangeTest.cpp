#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TerminalRig.h"

namespace kolvasko {
namespace {

using wendrix::OpenError;
using wendrix::VirtualClock;
using wendrix::testing::FakeLine;
using wendrix::testing::FakePortOpener;

constexpr const char* kPort = "/dev/ttyUSB0";

// A scripted robot: answers every handshake (unless told not to) and each command write with
// the next reply of its script, silence once the script is spent.
struct Reply {
  std::string text;
  std::int64_t gapMs = 0;  // between its bytes
};

struct Bench {
  Bench() : line(clock), opener(line), rig(opener, clock, kPort) {
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      const std::string written(bytes.begin(), bytes.end());
      if (written == "\r\n\r\n") {
        ++handshakes;
        if (answerHandshake) line.Send(handshakeAnswer);
        return;
      }
      if (commandWrites < replies.size()) {
        line.Send(replies[commandWrites].text, 0, replies[commandWrites].gapMs);
      }
      ++commandWrites;
    };
  }

  VirtualClock clock;
  FakeLine line;
  FakePortOpener opener;
  testing::TerminalRig rig;
  bool answerHandshake = true;
  std::string handshakeAnswer = "\r\n>\r\n>";
  std::vector<Reply> replies;
  std::size_t commandWrites = 0;
  int handshakes = 0;
};

struct SendCase {
  const char* name;
  std::string command;
  std::vector<Reply> replies;
  std::optional<std::string> result;
  std::size_t attempts;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendCommandTable : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendCommandTable, CompletesOnEchoAndPromptOnly) {
  const SendCase& c = GetParam();
  Bench b;
  b.rig.link.TogglePort();
  ASSERT_NE(b.rig.link.Port(), nullptr);
  b.replies = c.replies;

  EXPECT_EQ(b.rig.link.SendCommand(c.command), c.result);
  EXPECT_EQ(b.commandWrites, c.attempts);
  // Every attempt after the first is preceded by a reconnect with its handshake.
  EXPECT_EQ(b.line.opens, static_cast<int>(c.attempts));
  EXPECT_EQ(b.handshakes, static_cast<int>(c.attempts));
  EXPECT_TRUE(b.rig.ui.messages.empty());
  if (c.result == "Buffer over") {
    EXPECT_NE(b.rig.link.Port(), nullptr);
  }
}

const std::string kNulThenEcho("\0f M\r\n>", 7);

INSTANTIATE_TEST_SUITE_P(
    Replies, SendCommandTable,
    ::testing::Values(
        SendCase{"EmptyEchoEndsOnFirstPrompt", "\r\n", {{"garbage>more"}}, std::nullopt, 1},
        SendCase{"EchoThenPrompt", "f M\r\n", {{"f M\r\n>"}}, std::nullopt, 1},
        SendCase{"EchoInsideOtherText", "f M\r\n", {{"\r\n>xxf Myy\r\n>"}}, std::nullopt, 1},
        SendCase{"PromptBeforeEchoIsIgnored",
                 "f M\r\n",
                 {{">f M\r\n"}, {">f M"}, {">f M"}},
                 "TimeOut",
                 3},
        SendCase{
            "EchoWithoutPrompt", "f M\r\n", {{"f M\r\n"}, {"f M\r\n"}, {"f M\r\n"}}, "TimeOut", 3},
        SendCase{"SilentRobot", "\r\nw 0 0af0019008982710\r\n", {}, "TimeOut", 3},
        SendCase{"NulFirstHidesTheEcho",
                 "f M\r\n",
                 {{kNulThenEcho}, {kNulThenEcho}, {kNulThenEcho}},
                 "TimeOut",
                 3},
        SendCase{"NulFirstWithEmptyEcho", "\r\n", {{std::string("\0>", 2)}}, std::nullopt, 1},
        SendCase{"ThirdAttemptSucceeds", "f M\r\n", {{""}, {""}, {"f M\r\n>"}}, std::nullopt, 3},
        // "f " of a timed-out attempt must not join "M" of the next into the echo.
        SendCase{"BytesOfATimedOutAttemptAreDropped",
                 "f M\r\n",
                 {{"f "}, {"M\r\n>"}, {""}},
                 "TimeOut",
                 3},
        SendCase{"SlowBytesWithinTheSilenceLimit", "f M\r\n", {{"f M>", 1100}}, std::nullopt, 1},
        SendCase{"SilenceBeyondTheLimitEndsTheAttempt", "f M\r\n", {{"f M>", 1300}}, "TimeOut", 3},
        // An interpreter that refuses a command echoes it, answers "ERROR" and prompts: the
        // attempt has failed and the command is sent again, three times at most.
        SendCase{"ErrorBetweenEchoAndPromptFailsEveryAttempt",
                 "\r\nw 0 0af0019008982710\r\n",
                 {{"\r\n>w 0 0af0019008982710\r\nERROR\r\n>"},
                  {"\r\n>w 0 0af0019008982710\r\nERROR\r\n>"},
                  {"\r\n>w 0 0af0019008982710\r\nERROR\r\n>"}},
                 "ERROR",
                 3},
        SendCase{"ErrorAnswerThenAcceptedOnTheNextAttempt",
                 "\r\nw 0 0af0019008982710\r\n",
                 {{"\r\n>w 0 0af0019008982710\r\nERROR\r\n>"}, {"\r\n>w 0 0af0019008982710\r\n>"}},
                 std::nullopt,
                 2},
        SendCase{"ErrorBeforeTheEchoIsText", "f M\r\n", {{"ERROR\r\n>f M\r\n>"}}, std::nullopt, 1},
        SendCase{
            "ErrorAfterThePromptIsNotWaitedFor", "f M\r\n", {{"f M\r\n>ERROR"}}, std::nullopt, 1},
        SendCase{"ErrorToACommandWithoutEcho", "\r\n", {{"ERROR\r\n>"}}, std::nullopt, 1},
        SendCase{"MostBytesThatFit", "\r\n", {{std::string(1022, 'x') + ">"}}, std::nullopt, 1},
        SendCase{"OverflowOnByte1024", "\r\n", {{std::string(1023, 'x') + ">"}}, "Buffer over", 1},
        SendCase{"OverflowWithoutPrompt", "f M\r\n", {{std::string(2000, 'f')}}, "Buffer over", 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SendCommand, TimeOutTakesThreeSilencesTwoReconnectsAndTheFixedWaits) {
  Bench b;
  b.rig.link.TogglePort();
  const std::int64_t start = b.clock.NowMs();
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), "TimeOut");
  // Per attempt: 5 ms after the write and 301 empty one-byte reads of 4 ms. Per reconnect:
  // 10 ms, a handshake whose reply ends by the 2 ms gap, 10 ms and 2 ms. Then 1 ms.
  const std::int64_t attempt = 5 + 301 * 4;
  const std::int64_t reconnect = 10 + 2 + 10 + 2;
  EXPECT_EQ(b.clock.NowMs() - start, 3 * attempt + 2 * reconnect + 1);
  EXPECT_EQ(b.line.WrittenText(),
            std::string("\r\n\r\nf M\r\n") + "\r\n\r\nf M\r\n" + "\r\n\r\nf M\r\n");
}

TEST(SendCommand, SuccessWaitsFiveMillisecondsAfterTheWriteAndTwoAtTheEnd) {
  Bench b;
  b.rig.link.TogglePort();
  b.replies = {{"f M\r\n>"}};
  // The reply is already there when the reading starts, so only the fixed waits pass.
  const std::int64_t start = b.clock.NowMs();
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), std::nullopt);
  EXPECT_EQ(b.clock.NowMs() - start, 5 + 2);
}

TEST(SendCommand, FailedReconnectsShowTheirMessagesAndTheAttemptsGoOn) {
  Bench b;
  b.rig.link.TogglePort();
  b.opener.refused[kPort] = OpenError::NotFound;  // the adapter is gone after the first open
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), "TimeOut");
  EXPECT_EQ(b.rig.MessageTexts(),
            (std::vector<std::string>{Text(kStrPortOpenFailed), Text(kStrPortOpenFailed)}));
  EXPECT_EQ(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.commandWrites, 1u);  // nothing to write on without a port
}

TEST(SendCommand, HungUpDeviceTimesOutWithoutWaitingForSilence) {
  Bench b;
  b.rig.link.TogglePort();
  b.line.HangUp();
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), "TimeOut");
}

// A reply with a byte that came with a parity or framing error cannot be trusted, even when its
// echo and prompt look whole: the attempt ends at once and the command goes again after a
// reconnect, as for a garbled reply. A handshake answered by a damaged byte still connects.
TEST(SendCommand, ADamagedByteEndsTheAttemptAndTheCommandGoesAgain) {
  Bench b;
  b.rig.link.TogglePort();
  int attempts = 0;
  b.line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    const std::string written(bytes.begin(), bytes.end());
    if (written == "\r\n\r\n") {
      ++b.handshakes;
      b.line.SendDamaged('>');
      return;
    }
    if (++attempts == 1) {
      b.line.Send("f ");
      b.line.SendDamaged('M');
      b.line.Send("\r\n>");
    } else {
      b.line.Send("f M\r\n>");
    }
  };
  const std::int64_t start = b.clock.NowMs();
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), std::nullopt);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(b.handshakes, 2);  // the connect and the reconnect, answered by a damaged byte
  EXPECT_NE(b.rig.link.Port(), nullptr);
  EXPECT_TRUE(b.rig.ui.messages.empty());
  EXPECT_LT(b.clock.NowMs() - start, 100);  // no silence waited out
}

// A line that delivers a stray byte every second (a floating receive line, a wrong baud rate)
// never falls silent for 1.2 s. The attempts still end, as time-outs, and the command fails as
// against a silent robot, in seconds rather than after the buffer filled up.
TEST(SendCommand, AStrayByteEverySecondTimesOutAfterThreeAttempts) {
  Bench b;
  b.rig.link.TogglePort();
  b.answerHandshake = false;
  b.line.Send(std::string(10000, '~'), 1000, 1000);  // the trickle outlasts the test
  const std::int64_t start = b.clock.NowMs();
  EXPECT_EQ(b.rig.link.SendCommand("f M\r\n"), "TimeOut");
  EXPECT_EQ(b.commandWrites, 3u);
  EXPECT_EQ(b.handshakes, 3);  // the reconnects' handshakes are answered by stray bytes
  EXPECT_TRUE(b.rig.ui.messages.empty());
  EXPECT_LT(b.clock.NowMs() - start, 30000);
}

TEST(HandshakeFailures, FirstSilentConnectTriesFourTimesLaterOnesOnce) {
  Bench b;
  b.answerHandshake = false;
  b.rig.link.TogglePort();
  EXPECT_EQ(b.handshakes, 4);
  EXPECT_EQ(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.rig.MessageTexts(), std::vector<std::string>{Text(kStrNoBoard)});
  EXPECT_EQ(b.clock.NowMs(), 4 * 2050);  // four 1024-byte reads that meet silence

  b.rig.link.TogglePort();
  EXPECT_EQ(b.handshakes, 5);
  EXPECT_EQ(b.rig.ui.messages.size(), 2u);
}

TEST(HandshakeFailures, ASuccessfulHandshakeDoesNotResetTheCount) {
  Bench b;
  b.answerHandshake = false;
  b.line.onWrite = [&b, inner = b.line.onWrite](std::span<const std::uint8_t> bytes) {
    b.answerHandshake = b.handshakes == 2;  // the third handshake is answered
    inner(bytes);
  };
  b.rig.link.TogglePort();
  ASSERT_NE(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.rig.handshakeFailures.Count(), 2);
  b.rig.link.TogglePort();  // disconnect
  b.rig.link.TogglePort();  // two failures more are allowed: the 3rd, then the 4th fails
  EXPECT_EQ(b.handshakes, 3 + 2);
  EXPECT_EQ(b.rig.link.Port(), nullptr);
}

TEST(HandshakeFailures, TheProcessCounterIsSharedByEveryLink) {
  // The only test of this program that counts on the process's own counter.
  VirtualClock clock;
  FakeLine line(clock);
  FakePortOpener opener(line);
  int handshakes = 0;
  line.onWrite = [&](std::span<const std::uint8_t>) { ++handshakes; };
  testing::FakeForm form;
  testing::RecordingUi ui;
  MainWindow window(form, ui);
  form.SetPortEntries({kPort});
  form.SelectPort(0);
  SerialLink first(window, opener, clock);
  first.TogglePort();
  EXPECT_EQ(handshakes, 4);
  SerialLink second(window, opener, clock);
  second.TogglePort();
  EXPECT_EQ(handshakes, 5);
  EXPECT_EQ(HandshakeFailureCounter::Process().Count(), 5);
}

TEST(TogglePort, AnySingleByteConnectsAndShowsTheForm) {
  Bench b;
  b.handshakeAnswer = "?";
  b.rig.form.shown.Text(kIdPadSpeed) = "33";  // typed, and taken by the connect
  b.rig.link.TogglePort();
  EXPECT_NE(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.rig.window.Values().Text(kIdPadSpeed), "33");
  EXPECT_TRUE(b.rig.form.ControlEnabled(kIdWrite));
  EXPECT_TRUE(b.rig.ui.messages.empty());
  EXPECT_EQ(b.line.WrittenText(), "\r\n\r\n");
}

TEST(TogglePort, WhenOpenOnlyCloses) {
  Bench b;
  b.rig.link.TogglePort();
  b.rig.link.TogglePort();
  EXPECT_EQ(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.line.closes, 1);
  EXPECT_EQ(b.line.WrittenText(), "\r\n\r\n");
  EXPECT_TRUE(b.rig.ui.messages.empty());
  EXPECT_TRUE(b.rig.form.ControlEnabled(kIdRead));
}

TEST(TogglePort, FailuresToConnect) {
  struct Case {
    int portIndex;
    OpenError refusal;
    std::string message;
  };
  for (const Case& c : {Case{-1, OpenError::None, Text(kStrSelectPort)},
                        Case{0, OpenError::NotFound, Text(kStrPortOpenFailed)},
                        Case{0, OpenError::Busy, Text(kStrPortOpenFailed)}}) {
    Bench b;
    b.rig.form.shown.portIndex = c.portIndex;
    if (c.refusal != OpenError::None) b.opener.refused[kPort] = c.refusal;
    b.rig.link.TogglePort();
    EXPECT_EQ(b.rig.link.Port(), nullptr);
    EXPECT_EQ(b.rig.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(b.rig.ui.messages[0].caption, Text(kStrErrorCaption));
    EXPECT_EQ(b.handshakes, 0);
    EXPECT_TRUE(b.rig.form.ControlEnabled(kIdPortCombo));
  }
}

// The group is named only when its members may read and write the device: joining the group
// of a device only its owner may use opens nothing.
TEST(TogglePort, PermissionRefusalNamesTheGroupThatMayOpenTheDevice) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("wendrix-link-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string device = (dir / "ttyACM7").string();
  std::ofstream(device).put('\0');
  const group* ownGroup = getgrgid(getegid());
  ASSERT_NE(ownGroup, nullptr);

  for (const mode_t mode : {0660, 0600, 0640}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(device.c_str(), mode), 0);
    VirtualClock clock;
    FakeLine line(clock);
    FakePortOpener opener(line);
    opener.refused[device] = OpenError::PermissionDenied;
    testing::TerminalRig rig(opener, clock, device);
    rig.link.TogglePort();
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    const std::string& text = rig.ui.messages[0].text;
    EXPECT_EQ(text.rfind(Text(kStrPortOpenFailed), 0), 0u) << text;
    if (mode == 0660) {
      EXPECT_NE(text.find(device), std::string::npos) << text;
      EXPECT_NE(text.find(std::string(" ") + ownGroup->gr_name + " "), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, Text(kStrPortOpenFailed));
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(ReopenPort, OpensWithoutHandshakeOrMessage) {
  Bench b;
  b.rig.link.ReopenPort();
  EXPECT_NE(b.rig.link.Port(), nullptr);
  EXPECT_EQ(b.handshakes, 0);
  b.opener.refused[kPort] = OpenError::Busy;
  b.rig.link.ReopenPort();
  EXPECT_EQ(b.rig.link.Port(), nullptr);
  EXPECT_TRUE(b.rig.ui.messages.empty());
}

}  // namespace
}  // namespace kolvasko
