#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/VirtualBoard.h"
#include "terminal/link/SerialLink.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/WriteTrack.h"
#include "terminal/parameters/LiveWriteQueue.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/telemetry/TelemetryPoller.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "tests/support/TerminalRig.h"

namespace kolvasko {
namespace {

using wendrix::testing::FakeLine;
using wendrix::testing::FakePortOpener;

// The image of the defaults with 本体角速度 (Gain_GY_P) at 2.0: "w 0 0af00190089807d0".
LiveWriteRequest SlowRateRequest() {
  LiveWriteRequest request;
  request.gains.Gain_GY_P = 2.0;
  request.image = *EncodeParameterImage(request.gains);
  request.portName = "/dev/ttyUSB0";
  return request;
}

const std::vector<std::string> kWriteExchange = {
    "\r\n",
    "\r\n",
    "\r\nw 0 0af00190089807d0\r\n",
    "\r\nw 8 138800ff20050a0f\r\n",
    "\r\nw 10 050a0f1900ffffff\r\n",
    "\r\nw 18 ffffffffffffffff\r\n",
    "\r\n",
    "f M\r\n",
};

// A live view's poller on the virtual board, the port open without a handshake as a live view
// opens it, "角度" on. The board answers the telemetry requests and the connect handshakes
// always, and the other writes until `answered` of them have been answered (-1: all). Every
// telemetry request's time is kept as the time of its tick.
struct LiveWriteFixture : ::testing::Test {
  // The poller's port on the poller's own thread: what the live view's port does, minus the
  // hand-over of a reopen to the user-interface thread.
  class PollerThreadPort final : public PollerPort {
   public:
    explicit PollerThreadPort(LiveWriteFixture& f) : f_(f) {}
    wendrix::SerialPort* Port() override { return f_.rig.link.Port(); }
    void ClosePort() override { f_.rig.link.ClosePort(); }
    void ReopenPort() override { f_.rig.link.ReopenPort(); }
    LiveWriteOutcome WriteImage(const LiveWriteRequest& request,
                                const std::atomic<bool>& run) override {
      f_.writeStartedAt = f_.clock.NowMs();
      LiveWriteOutcome outcome = WriteDuringLiveView(f_.rig.link, request, run);
      f_.writeEndedAt = f_.clock.NowMs();
      return outcome;
    }

   private:
    LiveWriteFixture& f_;
  };

  LiveWriteFixture() : board({}), line(clock), opener(line), rig(opener, clock, "/dev/ttyUSB0") {
    rig.window.EnableOperationControls(false);  // as the live view's start leaves them
    rig.link.ReopenPort();
    GraphSettings settings;
    settings.channelOn.fill(false);
    settings.channelOn[kGyI] = true;
    shared.SetSettings(settings);
    clock.AdvanceTo(1007);
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      const std::string written(bytes.begin(), bytes.end());
      if (written == "g") {
        tickTimes.push_back(clock.NowMs());
        if (onTick) onTick(static_cast<int>(tickTimes.size()));
        if (clock.NowMs() < silentUntil) return;
      } else {
        exchange.push_back(written);
        if (onExchange) onExchange(written);
        if (clock.NowMs() < silentUntil) return;
        if (written != "\r\n\r\n") {
          if (answered == 0) return;
          if (answered > 0) --answered;
        }
      }
      std::vector<std::uint8_t> answer;
      board.Receive(115200, bytes, clock.NowMs(), answer);
      line.Send(answer);
    };
  }

  // Runs the poller until `ticks` ticks have been made or it ends by itself.
  void Poll(int ticks) {
    TelemetryPoller poller(port, shared.Telemetry(), latest, 0, writes, clock);
    running = &poller;
    auto previous = onTick;
    onTick = [&, previous](int n) {
      if (previous) previous(n);
      if (n == ticks) poller.RequestStop();
    };
    poller.Begin();
    poller.Join();
    onTick = previous;
    running = nullptr;
  }

  // The first tick of the 20 ms grid strictly after `ms`.
  static std::int64_t NextMark(std::int64_t ms) { return (ms / 20 + 1) * 20; }

  wendrix::sim::VirtualBoard board;
  wendrix::VirtualClock clock;
  FakeLine line;
  FakePortOpener opener;
  testing::TerminalRig rig;
  PollerThreadPort port{*this};
  LiveViewShared shared;
  LatestValues latest;
  LiveWriteQueue writes;
  TelemetryPoller* running = nullptr;
  std::vector<std::int64_t> tickTimes;
  std::vector<std::string> exchange;  // every write but the telemetry requests
  std::function<void(int)> onTick;
  std::function<void(const std::string&)> onExchange;
  int answered = -1;
  std::int64_t silentUntil = -1;  // the board answers nothing, handshakes included, until then
  std::int64_t writeStartedAt = -1;
  std::int64_t writeEndedAt = -1;
};

TEST_F(LiveWriteFixture, AQueuedWriteRunsBetweenTwoTicksOnTheOpenPortAndPollingGoesOn) {
  onTick = [&](int n) {
    if (n == 3) {
      EXPECT_TRUE(writes.Submit(SlowRateRequest()));
    }
  };
  Poll(8);

  // The write exchange of button 1000 without its connect handshake, after the third tick's
  // request had its reply.
  EXPECT_EQ(exchange, kWriteExchange);
  EXPECT_EQ(board.Parameters(), SlowRateRequest().image);
  EXPECT_EQ(line.opens, 1);  // the live view's port, never closed or reopened
  EXPECT_EQ(line.closes, 0);
  // Ticks on the grid before, then from the first mark after the write on: only the ticks
  // that fell within the write itself are lost.
  ASSERT_EQ(tickTimes.size(), 8u);
  EXPECT_EQ(std::vector<std::int64_t>(tickTimes.begin(), tickTimes.begin() + 3),
            (std::vector<std::int64_t>{1020, 1040, 1060}));
  EXPECT_GT(writeStartedAt, 1060);
  EXPECT_LT(writeStartedAt, 1080);
  EXPECT_EQ(tickTimes[3], NextMark(writeEndedAt));
  for (std::size_t i = 4; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 20);
  EXPECT_LT(writeEndedAt - writeStartedAt, 150);  // about 100 ms on the wire

  const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->written);
  EXPECT_TRUE(outcome->messages.empty());
  EXPECT_EQ(outcome->gains, SlowRateRequest().gains);
  EXPECT_FALSE(writes.TakeOutcome());  // once
  const std::vector<WriteEvent> events = shared.TakeWrites();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].written);
  EXPECT_EQ(events[0].gains.Gain_GY_P, 2.0);
  // Nothing of the window was touched from the poller's thread.
  EXPECT_TRUE(rig.ui.messages.empty());
  EXPECT_TRUE(rig.form.progress.empty());
  EXPECT_FALSE(rig.form.ControlEnabled(kIdRead));
  EXPECT_EQ(shared.Status(), "OK");
}

TEST_F(LiveWriteFixture, OneWriteAtATime) {
  EXPECT_TRUE(writes.Submit(SlowRateRequest()));
  EXPECT_FALSE(writes.Submit(SlowRateRequest()));  // queued
  Poll(2);
  EXPECT_FALSE(writes.Submit(SlowRateRequest()));  // its outcome not yet taken
  EXPECT_TRUE(writes.TakeOutcome());
  EXPECT_TRUE(writes.Submit(SlowRateRequest()));
}

// The stop comes during the tick after which the write would run: not a byte of it goes out.
TEST_F(LiveWriteFixture, AWriteNotBegunWhenTheStopComesIsDropped) {
  EXPECT_TRUE(writes.Submit(SlowRateRequest()));
  Poll(1);
  EXPECT_TRUE(exchange.empty());
  EXPECT_FALSE(writes.TakeOutcome());
  EXPECT_TRUE(shared.TakeWrites().empty());
}

// A robot that stops answering after the telemetry request: the wake-up read waits its whole
// time-out and the write ends with the message the button's write shows; the port stays open.
TEST_F(LiveWriteFixture, ASilentWakeUpFailsWithItsMessageAndPollingResumesAfterIt) {
  answered = 0;
  onTick = [&](int n) {
    if (n == 2) {
      EXPECT_TRUE(writes.Submit(SlowRateRequest()));
    }
  };
  Poll(4);
  EXPECT_EQ(exchange, std::vector<std::string>{"\r\n"});
  const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->written);
  EXPECT_EQ(outcome->messages, std::vector<std::string>{Text(kStrNoCommA)});
  EXPECT_EQ(writeEndedAt - writeStartedAt, 2 + 2 * 1024);  // one read's time-out
  EXPECT_EQ(tickTimes[2], NextMark(writeEndedAt));
  EXPECT_EQ(line.opens, 1);
  EXPECT_NE(board.Parameters(), SlowRateRequest().image);
  const std::vector<WriteEvent> events = shared.TakeWrites();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].written);
  EXPECT_TRUE(rig.ui.messages.empty());  // the messages are the user-interface thread's
}

// A command left without its prompt is retried as the button's write retries it, by
// reconnecting with a handshake. The reconnects happen on the poller's thread and show nothing:
// the message comes back with the outcome, and polling goes on on the port they left open.
TEST_F(LiveWriteFixture, CommandRetriesReconnectWithoutTouchingTheWindow) {
  answered = 1;  // the wake-up only
  writes.Submit(SlowRateRequest());
  Poll(3);
  EXPECT_EQ(exchange,
            (std::vector<std::string>{"\r\n", "\r\n", "\r\n\r\n", "\r\n", "\r\n\r\n", "\r\n"}));
  const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->written);
  EXPECT_EQ(outcome->messages, std::vector<std::string>{Text(kStrNoCommD) + "TimeOut"});
  EXPECT_EQ(line.opens, 3);  // the live view's open and two reconnects
  EXPECT_NE(rig.link.Port(), nullptr);
  EXPECT_EQ(tickTimes[1], NextMark(writeEndedAt));
  EXPECT_TRUE(rig.ui.messages.empty());
  EXPECT_FALSE(rig.form.ControlEnabled(kIdRead));  // the reconnects left the controls alone
  EXPECT_FALSE(rig.form.ControlEnabled(kIdWrite));
}

// The robot falls silent at the first block for 12 s. The write's reconnects meet its silence
// and leave the port closed; the live view reopens it as after a silent read and keeps asking,
// the status shows the silent robot meanwhile, and once it answers polling and writing resume.
// The status says that a write is under way while it is.
TEST_F(LiveWriteFixture, AWriteThatMeetsASilentRobotLeavesTheLiveViewPolling) {
  std::vector<std::string> statusInWrite;
  onExchange = [&](const std::string& written) {
    statusInWrite.push_back(shared.Status());
    if (written == kWriteExchange[2] && silentUntil < 0) silentUntil = clock.NowMs() + 12000;
  };
  std::vector<std::string> statusAtTick;
  bool resubmitted = false;
  onTick = [&](int n) {
    statusAtTick.push_back(shared.Status());
    if (n == 2) {
      EXPECT_TRUE(writes.Submit(SlowRateRequest()));
    }
    if (!resubmitted && silentUntil >= 0 && clock.NowMs() >= silentUntil + 100) {
      const std::optional<LiveWriteOutcome> first = writes.TakeOutcome();
      ASSERT_TRUE(first);
      EXPECT_FALSE(first->written);
      EXPECT_EQ(first->messages, (std::vector<std::string>{Text(kStrNoBoard), Text(kStrNoBoard),
                                                           Text(kStrNoCommB) + " 0 TimeOut"}));
      EXPECT_TRUE(writes.Submit(SlowRateRequest()));
      resubmitted = true;
    }
  };
  Poll(700);

  ASSERT_TRUE(resubmitted);  // the poller outlived the silence
  EXPECT_EQ(tickTimes.size(), 700u);
  EXPECT_GT(tickTimes.back(), silentUntil + 5000);
  for (const std::string& status : statusInWrite) EXPECT_EQ(status, Text(kStrLiveWriteRunning));
  // The tick after the write finds the port reopened and the status of a silent robot; no tick
  // ever finds the port closed.
  ASSERT_GE(statusAtTick.size(), 3u);
  EXPECT_EQ(statusAtTick[2], Text(kStrNoData));
  for (const std::string& status : statusAtTick) EXPECT_NE(status, Text(kStrPortClosed));
  EXPECT_EQ(shared.Status(), "OK");
  // The second write went through on the reopened port.
  const std::optional<LiveWriteOutcome> second = writes.TakeOutcome();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->written);
  EXPECT_EQ(board.Parameters(), SlowRateRequest().image);
  EXPECT_TRUE(rig.ui.messages.empty());
}

// When a write's reconnect finds the adapter gone, the reopen after the write fails too: the
// poller ends with status 119, and every later write fails with 110.
TEST_F(LiveWriteFixture, AWriteThatLosesTheAdapterEndsThePoller) {
  onExchange = [&](const std::string& written) {
    if (written != kWriteExchange[2] || silentUntil >= 0) return;
    silentUntil = clock.NowMs() + 60000;
    opener.refused["/dev/ttyUSB0"] = wendrix::OpenError::NotFound;
  };
  onTick = [&](int n) {
    if (n == 2) {
      EXPECT_TRUE(writes.Submit(SlowRateRequest()));
    }
  };
  Poll(100);
  EXPECT_EQ(tickTimes.size(), 2u);
  EXPECT_EQ(shared.Status(), Text(kStrPortClosed));
  const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->written);
  EXPECT_EQ(outcome->messages,
            (std::vector<std::string>{Text(kStrPortOpenFailed), Text(kStrPortOpenFailed),
                                      Text(kStrNoCommB) + " 0 TimeOut"}));
  EXPECT_TRUE(writes.Submit(SlowRateRequest()));
  const std::optional<LiveWriteOutcome> later = writes.TakeOutcome();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->messages, std::vector<std::string>{Text(kStrPortOpenFailed)});
}

// The status before a write comes back after it when the port stays open, even with no channel
// asked for (no reply sets it again then).
TEST_F(LiveWriteFixture, TheStatusBeforeTheWriteComesBackAfterIt) {
  shared.SetStatus(PollerStatus::Ok);
  GraphSettings none;
  none.channelOn.fill(false);
  shared.SetSettings(none);
  writes.Submit(SlowRateRequest());
  std::string during;
  onExchange = [&](const std::string& written) {
    during = shared.Status();
    if (written == "f M\r\n") running->RequestStop();  // the write still ends as usual
  };
  Poll(100);
  EXPECT_EQ(during, Text(kStrLiveWriteRunning));
  EXPECT_EQ(shared.Status(), "OK");
  const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->written);
}

// A write that succeeds just before the window closes: no frame takes its event, yet the stop's
// end of the logs puts its row into the gains file, with the Count of the log's last row.
TEST_F(LiveWriteFixture, AWriteThatEndsJustBeforeTheStopIsInTheGainsFile) {
  wendrix::testing::TempDir dir;
  const std::string logPath = dir.File("run.csv");
  SampleLog log;
  WriteTrack track;
  log.Open(true, logPath, CreateLogFile);
  track.Open(true, logPath, CreateLogFile, true);
  onTick = [&](int n) {
    log.AppendRow(shared.LatestRow());  // the log rows of the frames between the ticks
    if (n == 2) writes.Submit(SlowRateRequest());
  };
  onExchange = [&](const std::string& written) {
    if (written == "f M\r\n") running->RequestStop();  // the window closes as the write ends
  };
  Poll(100);
  ASSERT_EQ(tickTimes.size(), 2u);
  ASSERT_TRUE(writes.TakeOutcome()->written);

  CloseLogs(shared, log, track);
  std::string row = GainsLogRow(1, SlowRateRequest().gains);
  row.pop_back();
  std::string header = GainsLogHeader();
  header.pop_back();
  EXPECT_EQ(wendrix::testing::ReadLines(GainsLogPath(logPath)),
            (std::vector<std::string>{header, row}));
  EXPECT_EQ(wendrix::testing::ReadLines(logPath).size(), 3u);  // header and Count 0, 1
}

// The live view stops while the write waits for the robot: the read ends at once, nothing
// reconnects (a handshake would hold the stop for seconds) and nothing is reported.
TEST_F(LiveWriteFixture, AStopDuringTheWriteEndsItAtOnceWithoutReconnecting) {
  for (const int stopAt : {0, 1}) {  // at the wake-up, at the first command
    SCOPED_TRACE(stopAt);
    exchange.clear();
    answered = stopAt;
    int seen = 0;
    onExchange = [&](const std::string&) {
      if (seen++ != stopAt) return;
      running->RequestStop();
      rig.link.CancelReads();
    };
    writes.Submit(SlowRateRequest());
    const int opens = line.opens;
    Poll(100);
    EXPECT_EQ(line.opens, opens);
    EXPECT_LT(writeEndedAt - writeStartedAt, 100);
    const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->written);
    EXPECT_TRUE(outcome->messages.empty());
    rig.link.ResumeReads();
    rig.link.ReopenPort();
  }
}

// With the port gone the poller ends; a write then queued, or queued later, fails as a write
// through a port that cannot be opened.
TEST_F(LiveWriteFixture, APollerThatEndedFailsEveryWrite) {
  writes.Submit(SlowRateRequest());
  rig.link.ClosePort();
  Poll(100);
  EXPECT_TRUE(exchange.empty());
  for (int i = 0; i < 2; ++i) {
    const std::optional<LiveWriteOutcome> outcome = writes.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->written);
    EXPECT_EQ(outcome->messages, std::vector<std::string>{Text(kStrPortOpenFailed)});
    EXPECT_TRUE(writes.Submit(SlowRateRequest()));
  }
}

}  // namespace
}  // namespace kolvasko
