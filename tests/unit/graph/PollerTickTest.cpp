#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "terminal/link/SerialLink.h"
#include "terminal/telemetry/TelemetryPoller.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/FakeSerialPort.h"

namespace kolvasko {
namespace {

using wendrix::testing::FakeLine;
using wendrix::testing::FakePortOpener;

std::string Be(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
          static_cast<char>(bits >> 8), static_cast<char>(bits)};
}

// The poller's port on the same thread: the main window's link itself.
class DirectPort final : public PollerPort {
 public:
  explicit DirectPort(SerialLink& link) : link_(link) {}
  wendrix::SerialPort* Port() override { return link_.Port(); }
  void ClosePort() override { link_.ClosePort(); }
  void ReopenPort() override { link_.ReopenPort(); }
  LiveWriteOutcome WriteImage(const LiveWriteRequest& request,
                              const std::atomic<bool>& run) override {
    return WriteDuringLiveView(link_, request, run);
  }

 private:
  SerialLink& link_;
};

// Floats whose bytes hold no 0x00 or 0x3A, which would end or split a reply's tokens.
constexpr std::array<float, 9> kValues = {1.1f, 1.4f, 1.8f, 2.2f, 3.3f, 4.4f, 5.6f, 6.7f, 7.8f};
double V(int i) { return static_cast<double>(kValues[static_cast<std::size_t>(i)]); }

// A terminal with port "com3" open on a scripted board that answers every telemetry request:
// reply n carries kValues 3n, 3n + 1 and 3n + 2 (modulo 9), so each reply is recognisable.
struct PollerRig {
  PollerRig()
      : line(clock), opener(line), window(form, ui), link(window, opener, clock), port(link) {
    form.portEntries = {"com3"};
    window.Values().portIndex = 0;
    link.ReopenPort();
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      if (!answering) return;
      const std::string request(bytes.begin(), bytes.end());
      const auto value = [&](int i) { return Be(kValues[static_cast<std::size_t>(i % 9)]); };
      const int n = 3 * replyNumber++;
      if (request.size() == 1) {
        line.Send(request + ":" + value(n) + ":" + value(n + 1) + ":" + value(n + 2), 1);
      } else {
        line.Send(request.substr(0, 2) + ":" + value(n), 1);
      }
    };
  }

  TickOutcome Tick() {
    PollerContext context{port, shared, latest, capturedChannel, run, clock};
    return PollTick(context);
  }

  void SetChannels(std::initializer_list<int> channels) {
    PollerSettings settings;
    settings.channelOn.fill(false);
    for (const int k : channels) settings.channelOn[static_cast<std::size_t>(k)] = true;
    shared.SetChannels(settings.channelOn);
  }

  std::vector<std::string> Writes() const {
    std::vector<std::string> result;
    for (const auto& w : line.writes) result.emplace_back(w.begin(), w.end());
    return result;
  }

  wendrix::VirtualClock clock;
  FakeLine line;
  FakePortOpener opener;
  testing::FakeForm form;
  testing::RecordingUi ui;
  MainWindow window;
  SerialLink link;
  DirectPort port;
  TelemetryShared shared;
  LatestValues latest;
  int capturedChannel = 0;
  std::atomic<bool> run{true};
  bool answering = true;
  int replyNumber = 0;
};

struct PollerFixture : PollerRig, ::testing::Test {};

TEST_F(PollerFixture, UsbRequestsFollowTheGroupsOfTheChannelsThatAreOn) {
  const std::vector<std::pair<std::vector<int>, std::vector<std::string>>> cases = {
      {{}, {}},
      {{kGyI}, {"g"}},
      {{kGyD, kGyP}, {"g"}},
      {{kEncDL}, {"l"}},
      {{kEncPL}, {"l"}},
      {{kEncPR}, {"m"}},
      {{kEncDR}, {"m"}},
      {{kOutR}, {"o"}},
      {{kOutL, kEncPR}, {"m", "o"}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {"g", "l", "m", "o"}},
  };
  for (const auto& [channels, expected] : cases) {
    line.writes.clear();
    PollerSettings settings;
    settings.channelOn.fill(false);
    for (const int k : channels) settings.channelOn[static_cast<std::size_t>(k)] = true;
    shared.SetChannels(settings.channelOn);
    EXPECT_EQ(Tick(), TickOutcome::Continue);
    EXPECT_EQ(Writes(), expected) << "channels on: " << channels.size();
  }
}

TEST_F(PollerFixture, RepliesReachTheLatestRowAndStatus) {
  latest.values.fill(7.0);
  SetChannels({kGyI, kOutL});
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  // Reply 0 ("g") carries values 0, 1, 2 for channels 2, 1, 0; reply 1 ("o") values 3, 4.
  const ChannelRow expected = {V(2), V(1), V(0), 7.0, 7.0, 7.0, 7.0, V(3), V(4)};
  EXPECT_EQ(latest.values, expected);
  EXPECT_EQ(shared.LatestRow(), expected);
  EXPECT_EQ(shared.Status(), PollerStatus::Ok);
}

TEST_F(PollerFixture, NoRequestStillHandsOverTheUnchangedValues) {
  latest.values.fill(4.5);
  SetChannels({});
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_TRUE(line.writes.empty());
  EXPECT_EQ(shared.LatestRow()[8], 4.5);
}

TEST_F(PollerFixture, SilenceSkipsTheRestOfTheTickAndReopensThePort) {
  answering = false;
  latest.values.fill(3.0);
  SetChannels({0, 1, 2, 3, 4, 5, 6, 7, 8});
  const std::int64_t started = clock.NowMs();
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(clock.NowMs() - started, 2 + 2 * kReceiveBufferSize);  // one whole read time-out
  EXPECT_EQ(Writes(), std::vector<std::string>{"g"});
  EXPECT_EQ(shared.Status(), PollerStatus::NoData);
  EXPECT_EQ(line.closes, 1);
  EXPECT_EQ(line.opens, 2);
  EXPECT_NE(link.Port(), nullptr);
  EXPECT_EQ(shared.LatestRow()[0], 3.0);

  answering = true;  // the reopened port lets the next tick ask again
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(shared.Status(), PollerStatus::Ok);
}

// A reply with a byte that came with a parity or framing error is dropped whole: its values
// would be decoded from wrong bytes. The port is not at fault, so it stays open and the tick's
// other requests go on.
TEST_F(PollerFixture, ADamagedReplyIsDroppedAndThePortStays) {
  const auto answer = line.onWrite;
  line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    if (bytes.size() == 1 && bytes[0] == 'g') {
      line.Send("g:" + Be(9.5f), 1);
      line.SendDamaged(0x41);
      line.Send(Be(9.5f));
      return;
    }
    answer(bytes);
  };
  latest.values.fill(7.0);
  SetChannels({kGyI, kOutL});
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"g", "o"}));
  const ChannelRow expected = {7.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0, V(0), V(1)};
  EXPECT_EQ(shared.LatestRow(), expected);
  EXPECT_EQ(line.opens, 1);
  EXPECT_EQ(line.closes, 0);

  // Over the infrared link too.
  shared.SetRouteRadio(1);
  line.writes.clear();
  line.onWrite = [&](std::span<const std::uint8_t>) {
    line.Send("g0:", 1);
    line.SendDamaged(0x3F);
    line.Send(Be(1.0f).substr(1));
  };
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(shared.LatestRow()[0], 7.0);
  EXPECT_EQ(line.opens, 1);
}

TEST_F(PollerFixture, AFailedReopenEndsThePollerAtTheNextTick) {
  line.HangUp();  // the adapter is pulled out: reads fail, the device is gone
  opener.refused["com3"] = wendrix::OpenError::NotFound;
  SetChannels({kGyI});
  latest.values.fill(1.5);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(shared.Status(), PollerStatus::NoData);
  EXPECT_EQ(link.Port(), nullptr);

  latest.values.fill(9.0);
  EXPECT_EQ(Tick(), TickOutcome::PollerEnds);
  EXPECT_EQ(shared.Status(), PollerStatus::PortClosed);
  EXPECT_EQ(shared.LatestRow()[0], 1.5);  // the ending tick hands nothing over
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PollerFixture, NoPortSelectedOnReopenAsksForAPortThenEndsThePoller) {
  answering = false;
  window.Values().portIndex = -1;
  capturedChannel = 2;
  shared.SetRouteRadio(1);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, Text(kStrSelectPort));
  EXPECT_EQ(Tick(), TickOutcome::PollerEnds);
}

TEST_F(PollerFixture, InfraredAsksForTheCapturedChannelOnly) {
  shared.SetRouteRadio(1);
  SetChannels({0, 1, 2, 3, 4, 5, 6, 7, 8});
  capturedChannel = 7;
  latest.values.fill(0.0);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(Writes(), std::vector<std::string>{"o0\r\n"});
  EXPECT_EQ(latest.values[kOutL], V(0));
  EXPECT_EQ(latest.values[kOutR], 0.0);
  EXPECT_EQ(shared.Status(), PollerStatus::Ok);
}

TEST_F(PollerFixture, InfraredWithAChannelBeyondTheListSendsNothingAndTimesOut) {
  shared.SetRouteRadio(1);
  capturedChannel = 9;
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_TRUE(line.writes.empty());
  EXPECT_EQ(shared.Status(), PollerStatus::NoData);
  EXPECT_EQ(line.opens, 2);
}

TEST_F(PollerFixture, TheRouteIsReadAtEveryTick) {
  SetChannels({kGyI});
  capturedChannel = 4;
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  shared.SetRouteRadio(1);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  shared.SetRouteRadio(0);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"g", "l0\r\n", "g"}));
}

TEST_F(PollerFixture, AFailureDuringTheStopNeverReopensThePort) {
  answering = false;
  run = false;
  SetChannels({kGyI});
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(line.opens, 1);  // USB: the port is left to the stop
  EXPECT_NE(link.Port(), nullptr);

  shared.SetRouteRadio(1);
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(link.Port(), nullptr);  // infrared always closes, but nothing reopens
  EXPECT_EQ(line.opens, 1);
}

// The live-view stop wakes the poller's read rather than waiting out its time-out. The read it
// cuts short says nothing about the robot: the status stays as the last reply left it.
TEST_F(PollerFixture, AReadCutShortByTheStopEndsAtOnceAndKeepsTheStatus) {
  SetChannels({kGyI});
  shared.SetStatus(PollerStatus::Ok);
  line.onWrite = [this](std::span<const std::uint8_t>) {
    run = false;  // the stop comes while the request is on the wire
    link.Port()->CancelReads();
  };
  const std::int64_t start = clock.NowMs();
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(clock.NowMs(), start);  // no virtual time passed: not the read's 2050 ms
  EXPECT_EQ(shared.Status(), PollerStatus::Ok);
  EXPECT_EQ(line.opens, 1);
}

TEST_F(PollerFixture, NullPortEndsThePoller) {
  link.ClosePort();
  EXPECT_EQ(Tick(), TickOutcome::PollerEnds);
  EXPECT_EQ(shared.Status(), PollerStatus::PortClosed);
  EXPECT_TRUE(line.writes.empty());
}

TEST_F(PollerFixture, ThePollerThreadTicksOnThe20msGrid) {
  SetChannels({kGyI});
  clock.AdvanceTo(1007);
  std::vector<std::int64_t> tickTimes;
  TelemetryPoller* pollerPtr = nullptr;
  line.onWrite = [&](std::span<const std::uint8_t>) {
    tickTimes.push_back(clock.NowMs());
    line.Send("g:" + Be(1.5f), 3);  // the reply takes a few ms of the tick
    if (tickTimes.size() == 5) pollerPtr->RequestStop();
  };
  LiveWriteQueue writes;
  TelemetryPoller poller(port, shared, latest, 0, writes, clock);
  pollerPtr = &poller;
  poller.Begin();
  poller.Join();
  EXPECT_EQ(tickTimes, (std::vector<std::int64_t>{1020, 1040, 1060, 1080, 1100}));
  EXPECT_EQ(shared.Status(), PollerStatus::Ok);
  // The thread times its exchanges on its clock: each read ends 2 ms after the reply's bytes.
  EXPECT_EQ(shared.Health().Ticks(), 5);
  EXPECT_EQ(shared.Health().MeanReplyMs(), 5.0);
}

// How the robot answers one request in a case of the link's health.
struct Answer {
  enum Kind { Whole, Damaged, Silent, Stop } kind = Whole;
  std::int64_t delayMs = 1;  // until the reply's bytes arrive; the read ends 2 ms after them
};

// The link's health from scripted answers, ticking on the 20 ms grid from 0 as the poller does.
// USB asks "g" and "o" each tick; infrared asks one channel.
TEST_F(PollerFixture, TheLinkHealthCountsTheExchangesOnTheClock) {
  constexpr Answer kWhole{};
  constexpr Answer kDamaged{Answer::Damaged};
  constexpr Answer kSilent{Answer::Silent};
  struct Case {
    const char* name;
    int route;
    std::vector<Answer> answers;  // one per request, in order
    int ticks;
    std::int64_t requests, missing, damaged, longestGapMs;
    std::optional<double> meanReplyMs;
  };
  const std::vector<Case> cases = {
      // Requests at 20, 23, 40, 43, 60, 63: the longest time between replies is tick to tick.
      {"every reply", 0, {}, 3, 6, 0, 0, 17, 3.0},
      // The silent "g" at 40 times out at 2090 and ends its tick; the next reply ends at 2103.
      {"a silent request", 0, {kWhole, kWhole, kSilent}, 3, 5, 1, 0, 2103 - 26, 3.0},
      // The damaged "g" at 40 brings no values: the gap goes on to the "o" reply at 46.
      {"a damaged reply", 0, {kWhole, kWhole, kDamaged}, 3, 6, 1, 1, 46 - 26, 3.0},
      // Reads of 3, 3 and 4 ms; the last reply ends at 64, 21 ms after the one before.
      {"reply times", 1, {kWhole, kWhole, {Answer::Whole, 2}}, 3, 3, 0, 0, 21, 10.0 / 3.0},
      // Two time-outs, 20 to 2070 and 2080 to 4130: no reply, one gap from the first request.
      {"a silent robot", 1, {kSilent, kSilent}, 2, 2, 2, 0, 4130 - 20, std::nullopt},
      // The stop cuts the second tick's read short: it tells nothing about the link.
      {"a read cut short by the stop", 0, {kWhole, kWhole, {Answer::Stop}}, 2, 2, 0, 0, 3, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollerRig f;
    f.SetChannels({kGyI, kOutL});
    f.shared.SetRouteRadio(c.route);
    std::size_t next = 0;
    f.line.onWrite = [&](std::span<const std::uint8_t> bytes) {
      const Answer answer = next < c.answers.size() ? c.answers[next] : Answer{};
      ++next;
      const std::string tag(bytes.begin(), bytes.begin() + (bytes.size() == 1 ? 1 : 2));
      switch (answer.kind) {
        case Answer::Whole:
          f.line.Send(tag + ":" + Be(kValues[0]), answer.delayMs);
          break;
        case Answer::Damaged:
          f.line.Send(tag + ":", answer.delayMs);
          f.line.SendDamaged(0x41);
          f.line.Send(Be(kValues[0]));
          break;
        case Answer::Silent:
          break;
        case Answer::Stop:
          f.run = false;
          f.link.Port()->CancelReads();
          break;
      }
    };
    for (int tick = 0; tick < c.ticks; ++tick) {
      f.clock.SleepUntilNextMultiple(kTickPeriodMs);
      ASSERT_EQ(f.Tick(), TickOutcome::Continue);
    }
    const LinkHealth health = f.shared.Health();
    EXPECT_EQ(health.Ticks(), c.ticks);
    EXPECT_EQ(health.Requests(), c.requests);
    EXPECT_EQ(health.RepliesMissing(), c.missing);
    EXPECT_EQ(health.RepliesDamaged(), c.damaged);
    EXPECT_EQ(health.LongestGapMs(), c.longestGapMs);
    ASSERT_EQ(health.MeanReplyMs().has_value(), c.meanReplyMs.has_value());
    if (c.meanReplyMs) {
      EXPECT_DOUBLE_EQ(*health.MeanReplyMs(), *c.meanReplyMs);
    }
  }
}

// A tick that finds the port closed asks nothing and is no tick of the link; a reset starts the
// next live view's count afresh.
TEST_F(PollerFixture, AClosedPortCountsNoTickAndAResetClearsTheHealth) {
  SetChannels({kGyI});
  EXPECT_EQ(Tick(), TickOutcome::Continue);
  EXPECT_EQ(shared.Health().Requests(), 1);
  link.ClosePort();
  EXPECT_EQ(Tick(), TickOutcome::PollerEnds);
  EXPECT_EQ(shared.Health().Ticks(), 1);
  shared.ResetHealth();
  EXPECT_EQ(shared.Health().Ticks(), 0);
  EXPECT_EQ(shared.Health().Requests(), 0);
  EXPECT_EQ(shared.Health().LongestGapMs(), 0);
  EXPECT_FALSE(shared.Health().MeanReplyMs());
}

}  // namespace
}  // namespace kolvasko
