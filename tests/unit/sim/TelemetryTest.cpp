#include "sim/TelemetrySource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "sim/BalanceModel.h"

namespace wendrix::sim {
namespace {

struct Gains {
  double enP, enD, gyI, gyP, gyD;
};
constexpr Gains kTerminalDefaults = {2.8, 0.4, 2.2, 10.0, 5.0};
constexpr Gains kAllZero = {0, 0, 0, 0, 0};
constexpr Gains kTinyRateGain = {2.8, 0.4, 2.2, 0.1, 5.0};
constexpr Gains kLowRateGain = {2.8, 0.4, 2.2, 2.0, 5.0};

void WriteGains(BoardMemory& memory, const Gains& g) {
  const double values[] = {g.enP, g.enD, g.gyI, g.gyP, g.gyD};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto scaled = static_cast<unsigned>(values[i] * 1000.0);
    memory.parameters[2 * i] = static_cast<std::uint8_t>(scaled >> 8);
    memory.parameters[2 * i + 1] = static_cast<std::uint8_t>(scaled & 0xFF);
  }
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The reply of `request` split into its tag and values; fails the test when the reply is not
// the tag followed by ":" and four bytes per value.
struct Reply {
  std::string tag;
  std::vector<float> values;
};
Reply Ask(TelemetrySource& source, const std::string& request, std::int64_t nowMs) {
  std::vector<std::uint8_t> answer;
  EXPECT_TRUE(source.Answer(Bytes(request), nowMs, answer)) << request;
  Reply reply;
  reply.tag.assign(answer.begin(), answer.begin() + static_cast<long>(request.size()));
  for (std::size_t at = request.size(); at < answer.size(); at += 5) {
    EXPECT_EQ(answer[at], ':');
    EXPECT_LE(at + 5, answer.size());
    if (at + 5 > answer.size()) break;
    std::uint32_t bits = 0;
    for (std::size_t i = 1; i <= 4; ++i) bits = (bits << 8) | answer[at + i];
    reply.values.push_back(std::bit_cast<float>(bits));
  }
  return reply;
}

// Value `index` of the "g" reply (0 angular acceleration, 1 angular velocity, 2 body angle)
// every 20 ms over `seconds` of board time, as a terminal polls it.
std::vector<float> PollBody(TelemetrySource& source, std::int64_t& nowMs, int seconds,
                            std::size_t index) {
  std::vector<float> values;
  for (int i = 0; i < seconds * 50; ++i, nowMs += 20) {
    values.push_back(Ask(source, "g", nowMs).values.at(index));
  }
  return values;
}

// The body angle (0.1°).
std::vector<float> PollAngle(TelemetrySource& source, std::int64_t& nowMs, int seconds) {
  return PollBody(source, nowMs, seconds, 2);
}

TEST(BalanceModel, BalancesWithAWobbleUnderGoodGains) {
  const struct {
    const char* name;
    std::optional<Gains> gains;  // nullopt: the board's own start values
  } cases[] = {{"terminal defaults", kTerminalDefaults}, {"board start values", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardMemory memory;
    if (c.gains) WriteGains(memory, *c.gains);
    TelemetrySource source(memory);
    std::int64_t now = 1000;
    const auto angles = PollAngle(source, now, 20);
    const auto [low, high] = std::minmax_element(angles.begin(), angles.end());
    EXPECT_GT(*low, -100.0f);  // within ±10°
    EXPECT_LT(*high, 100.0f);
    EXPECT_GT(*high - *low, 10.0f);  // but visibly moving: more than 1° peak to peak
    // Its angular velocity (0.1°/s) follows that sway: motors that chatter from one control
    // period to the next would show as a band tens of degrees a second wide.
    double squares = 0;
    const auto rates = PollBody(source, now, 10, 1);
    for (const float rate : rates) squares += static_cast<double>(rate) * rate;
    EXPECT_LT(std::sqrt(squares / static_cast<double>(rates.size())), 150.0);
  }
}

TEST(BalanceModel, FallsUnderBadGainsAndLiesOnTheFloor) {
  for (const Gains& bad : {kAllZero, kTinyRateGain}) {
    BoardMemory memory;
    WriteGains(memory, bad);
    TelemetrySource source(memory);
    std::int64_t now = 0;
    const auto angles = PollAngle(source, now, 20);
    EXPECT_NEAR(std::abs(angles.back()), 800.0f, 2.0f);
    EXPECT_NEAR(std::abs(angles[angles.size() / 2]), 800.0f, 2.0f);
  }
}

TEST(BalanceModel, GainsWrittenLaterChangeTheBehaviour) {
  BoardMemory memory;
  WriteGains(memory, kTerminalDefaults);
  TelemetrySource source(memory);
  std::int64_t now = 0;
  PollAngle(source, now, 5);

  WriteGains(memory, kTinyRateGain);
  EXPECT_NEAR(std::abs(PollAngle(source, now, 10).back()), 800.0f, 2.0f);

  // Good gains again: the owner stands the robot up and it balances.
  WriteGains(memory, kTerminalDefaults);
  const auto angles = PollAngle(source, now, 10);
  const auto far =
      std::find_if(angles.begin(), angles.end(), [](float a) { return std::abs(a) > 100.0f; });
  EXPECT_EQ(far, angles.end());
}

// The tuning loop the demo shows: too little angular-velocity gain makes the robot rock to and
// fro, well visibly but without falling; the default gain written back calms it again.
TEST(BalanceModel, ALowRateGainRocksTheRobotAndTheDefaultSettlesIt) {
  BoardMemory memory;
  WriteGains(memory, kTerminalDefaults);
  TelemetrySource source(memory);
  std::int64_t now = 0;
  PollAngle(source, now, 5);

  WriteGains(memory, kLowRateGain);
  PollAngle(source, now, 2);  // the rocking builds up
  const auto rocking = PollAngle(source, now, 10);
  const auto [low, high] = std::minmax_element(rocking.begin(), rocking.end());
  EXPECT_GT(*high - *low, 200.0f);  // more than 20° peak to peak
  EXPECT_GT(*low, -400.0f);         // and never near the floor
  EXPECT_LT(*high, 400.0f);
  int swings = 0;
  for (std::size_t i = 1; i < rocking.size(); ++i)
    swings += (rocking[i - 1] < 0) != (rocking[i] < 0);
  EXPECT_GT(swings, 30);  // to and fro, not leaning one way

  WriteGains(memory, kTerminalDefaults);
  PollAngle(source, now, 3);
  const auto settled = PollAngle(source, now, 10);
  const auto [calmLow, calmHigh] = std::minmax_element(settled.begin(), settled.end());
  EXPECT_GT(*calmLow, -100.0f);  // within ±10° again
  EXPECT_LT(*calmHigh, 100.0f);
}

TEST(TelemetryReplies, FormatsAndChannelOrder) {
  BoardMemory memory;
  WriteGains(memory, kTinyRateGain);  // lying on the floor, wheels driven: every value moves
  TelemetrySource usb(memory);
  TelemetrySource infrared(memory);
  const std::int64_t t0 = 20000;
  const std::int64_t t1 = t0 + 20;

  const Reply g = Ask(usb, "g", t0);
  const Reply l = Ask(usb, "l", t0);
  const Reply m = Ask(usb, "m", t0);
  const Reply o = Ask(usb, "o", t0);
  EXPECT_EQ(g.tag, "g");
  EXPECT_EQ(g.values.size(), 3u);
  for (const Reply* r : {&l, &m, &o}) EXPECT_EQ(r->values.size(), 2u) << r->tag;

  // The same board state asked channel by channel over the infrared route.
  const struct {
    const char* request;
    float usbValue;
  } infraredCases[] = {
      {"g0", g.values[2]}, {"g1", g.values[1]}, {"g2", g.values[0]},
      {"l0", l.values[0]}, {"l1", l.values[1]}, {"m0", m.values[0]},
      {"m1", m.values[1]}, {"o0", o.values[0]}, {"o1", o.values[1]},
  };
  for (const auto& c : infraredCases) {
    const Reply r = Ask(infrared, c.request, t0);
    EXPECT_EQ(r.tag, c.request);
    ASSERT_EQ(r.values.size(), 1u) << c.request;
    EXPECT_EQ(r.values[0], c.usbValue) << c.request;
  }

  // The values are what their channels say: the angle lies on the floor, and each position
  // moves by its speed.
  EXPECT_NEAR(std::abs(g.values[2]), 800.0f, 2.0f);
  const Reply l1 = Ask(usb, "l", t1);
  const Reply m1 = Ask(usb, "m", t1);
  EXPECT_NEAR((l1.values[0] - l.values[0]) / 0.02f, l.values[1], std::abs(l.values[1]) * 0.1f);
  EXPECT_NEAR((m1.values[0] - m.values[0]) / 0.02f, m.values[1], std::abs(m.values[1]) * 0.1f);
  EXPECT_GT(std::abs(l.values[1]), 100.0f);
  EXPECT_GT(std::abs(o.values[0]), 1000.0f);  // the law asks for more than full drive
}

TEST(TelemetryReplies, AngleMovesByItsRate) {
  BoardMemory memory;
  WriteGains(memory, kTerminalDefaults);
  TelemetrySource source(memory);
  std::vector<float> angle;  // 0.1°, every millisecond
  std::vector<float> rate;   // 0.1°/s
  for (std::int64_t t = 5000; t <= 6000; ++t) {
    const Reply g = Ask(source, "g", t);
    angle.push_back(g.values[2]);
    rate.push_back(g.values[1]);
  }
  // Over each 100 ms the angle changes by the sum of the rate's readings, within the sensors'
  // jitter.
  float largest = 0;
  for (std::size_t start = 0; start + 100 < angle.size(); start += 100) {
    double integral = 0;
    for (std::size_t k = start; k < start + 100; ++k) integral += rate[k] / 1000.0;
    const double change = angle[start + 100] - angle[start];
    EXPECT_NEAR(change, integral, 2.0) << start;
    largest = std::max(largest, static_cast<float>(std::abs(change)));
  }
  EXPECT_GT(largest, 5.0f);
}

TEST(TelemetryReplies, AStillWheelIsReportedAsExactZero) {
  // Values go out as the model has them, zero bytes and all: a robot just stood up has still
  // wheels.
  BoardMemory memory;
  WriteGains(memory, kAllZero);
  TelemetrySource source(memory);
  Ask(source, "l", 1000);  // lying on the floor by now
  WriteGains(memory, kTerminalDefaults);
  std::vector<std::uint8_t> answer;
  ASSERT_TRUE(source.Answer(Bytes("l"), 1001, answer));
  ASSERT_EQ(answer.size(), 11u);
  EXPECT_EQ(std::vector<std::uint8_t>(answer.begin() + 6, answer.end()),
            std::vector<std::uint8_t>({':', 0, 0, 0, 0}));
}

TEST(TelemetryReplies, OtherBytesAreNotTelemetry) {
  BoardMemory memory;
  TelemetrySource source(memory);
  for (const std::string& request :
       {std::string(), std::string("x"), std::string("G"), std::string("r"), std::string("gg"),
        std::string("g3"), std::string("l2"), std::string("o9"), std::string("0g"),
        std::string("g0\r\n"), std::string("r 0 20"), std::string("\r\n"), std::string(1, '\0')}) {
    std::vector<std::uint8_t> answer = {0x55};
    EXPECT_FALSE(source.Answer(Bytes(request), 100, answer)) << request;
    EXPECT_EQ(answer, std::vector<std::uint8_t>{0x55}) << request;
  }
}

}  // namespace
}  // namespace wendrix::sim
