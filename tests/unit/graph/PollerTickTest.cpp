#include <gtest/gtest.h>

#include <array>
#include <bit>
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
struct PollerFixture : ::testing::Test {
  PollerFixture()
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
    PollerContext context{port, shared, latest, capturedChannel, run};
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
}

}  // namespace
}  // namespace kolvasko
