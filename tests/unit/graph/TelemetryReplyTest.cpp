/*
 * Checks how the telemetry parsers turn a reply's bytes into channel values, and the texts of the
 * infrared commands. A reply is put together from Text and Be, copied into a buffer with 0x41
 * bytes behind it, and parsed from a span over the reply alone into values preset to a sentinel.
 * ExpectStored then compares all channels, so a stray store fails as well as a missing one. Tables
 * cover irregular replies; further tests put values holding 0x00 or 0x3A at each place of the
 * regular layout.
 */
#include "terminal/telemetry/TelemetryReply.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace kolvasko {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal becomes a std::string only up to its first zero byte, so zero bytes have to come from
// Be. A \x escape takes in every hex digit after it; in the cases below the ':' or the closing
// quote ends it.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Most significant byte first: 0x3F8CCCCD gives 3F 8C CC CD.
Bytes Be(std::uint32_t bits) {
  return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Float to double is exact, so the tests can compare for equality. A bit pattern that is not a
// number would equal nothing, itself included, and cannot be used here.
double F(std::uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

// Values without 0x00 or 0x3A bytes, which would end or split their tokens.
constexpr std::uint32_t kOne = 0x3F8CCCCD;    // 1.1f
constexpr std::uint32_t kTwo = 0x400CCCCD;    // 2.2f
constexpr std::uint32_t kThree = 0x40533333;  // 3.3f
// Must differ from every value a case expects, or a missing store would pass unnoticed.
constexpr double kUntouched = -99.0;

struct ParseCase {
  const char* name;
  Bytes reply;
  std::vector<std::pair<int, double>> stored;  // channel, value; all others stay untouched
};

void ExpectStored(const LatestValues& latest, const ParseCase& c) {
  for (int k = 0; k < kChannelCount; ++k) {
    double expected = kUntouched;
    for (const auto& [channel, value] : c.stored) {
      if (channel == k) expected = value;
    }
    EXPECT_EQ(latest.values[static_cast<std::size_t>(k)], expected) << c.name << " channel " << k;
  }
}

LatestValues Untouched() {
  LatestValues latest;
  latest.values.fill(kUntouched);
  return latest;
}

TEST(UsbReply, StoresValuesByTagAndPosition) {
  // Splitting at ':' leaves a zero byte in its place, yet a value takes four bytes from its
  // token's start. So 40 49 ':' 3F 8C CC CD gives 40 49 00 3F as the first value and 3F 8C CC CD
  // as the second. In the split value, 41 3A 41 41 reads as 41 00 41 41, and the next token starts
  // at its last two bytes: 41 41 00 3F. A trailing \r\n is enough to leave the fixed layout.
  const std::vector<ParseCase> cases = {
      {"g stores values 1, 2, 3 into channels 2, 1, 0",
       Text("g:") + Be(kOne) + Text(":") + Be(kTwo) + Text(":") + Be(kThree),
       {{2, F(kOne)}, {1, F(kTwo)}, {0, F(kThree)}}},
      {"l stores into 3 and 5",
       Text("l:") + Be(kOne) + Text(":") + Be(kTwo),
       {{3, F(kOne)}, {5, F(kTwo)}}},
      {"m stores into 4 and 6",
       Text("m:") + Be(kOne) + Text(":") + Be(kTwo),
       {{4, F(kOne)}, {6, F(kTwo)}}},
      {"o stores into 7 and 8, further values are ignored",
       Text("o:") + Be(kOne) + Text(":") + Be(kTwo) + Text(":") + Be(kThree),
       {{7, F(kOne)}, {8, F(kTwo)}}},
      {"an unknown tag stores nothing", Text("x:") + Be(kOne), {}},
      {"a tag without values stores nothing", Text("g:"), {}},
      {"leading and repeated ':' separate like one", Text("::g:::") + Be(kOne), {{2, F(kOne)}}},
      {"a zero byte inside a value ends the text but the value takes its four bytes",
       Text("o:") + Be(0x3F800001),
       {{7, F(0x3F800001)}}},
      {"off the robot's layout, 0x3A inside a value splits it; the byte read in its place is "
       "0x00",
       Text("o:") + Be(0x413A4141) + Text(":") + Be(0x3F800000) + Text("\r\n"),
       {{7, F(0x41004141)}, {8, F(0x4141003F)}}},
      {"a short token takes the zeroed ':' and the next token's bytes",
       Text("g:\x40\x49:") + Be(kOne),
       {{2, F(0x4049003F)}, {1, F(kOne)}}},
      {"off the robot's layout, 1.0 ends the text at its zero bytes: later values are lost",
       Text("l:") + Be(0x3F800000) + Text(":") + Be(kTwo) + Text("\r\n"),
       {{3, 1.0}}},
      {"two values are not the layout of \"g\", which carries three",
       Text("g:") + Be(0x3F800000) + Text(":") + Be(kTwo),
       {{2, 1.0}}},
      {"a short token at the end takes zeros, never bytes beyond the reply",
       Text("m:") + Be(kOne) + Text(":\x40\x49"),
       {{4, F(kOne)}, {6, F(0x40490000)}}},
  };
  for (const ParseCase& c : cases) {
    // Bytes beyond the reply are not zero, so reading past it would show.
    Bytes buffer = c.reply;
    // An overread of up to eight bytes stays inside the vector and picks up 0x41: the short token
    // at the end would give 0x40494141 instead of 0x40490000.
    buffer.resize(buffer.size() + 8, 0x41);
    LatestValues latest = Untouched();
    ParseUsbReply(std::span(buffer.data(), c.reply.size()), latest);
    ExpectStored(latest, c);
  }
}

// Values whose bytes hold 0x00 or 0x3A, which would end or split a token: common floats and
// every such byte at every position of a value.
std::vector<std::uint32_t> AwkwardValues() {
  std::vector<std::uint32_t> values = {
      0x3F800000,  // 1.0
      0x3F000000,  // 0.5
      0x00000000,  // 0.0
      0xC0000000,  // -2.0
      0x423A0000,  // 46.5
      0x3A3A3A3A,
  };
  for (const std::uint32_t awkward : {0x00u, 0x3Au}) {
    for (int shift = 0; shift <= 24; shift += 8) {
      // One byte of 0x41414141 is replaced at a time: 0x3A at shift 16 gives 0x413A4141. That
      // makes eight values, 14 with those above.
      values.push_back((0x41414141u & ~(0xFFu << shift)) | (awkward << shift));
    }
  }
  return values;
}

TEST(UsbReply, RobotLayoutIsReadAtFixedPlacesWhateverTheValueBytes) {
  // The layout is the tag letter, then ':' and four bytes for each value, with nothing after: 16
  // bytes for g, 11 for the others.
  const struct {
    char tag;
    std::vector<int> channels;  // of values 1, 2, …
  } groups[] = {{'g', {2, 1, 0}}, {'l', {3, 5}}, {'m', {4, 6}}, {'o', {7, 8}}};
  const std::uint32_t ordinary[] = {kOne, kTwo, kThree};
  for (const auto& group : groups) {
    for (const std::uint32_t awkward : AwkwardValues()) {
      // The awkward value in each place of the reply in turn, ordinary values around it.
      for (std::size_t place = 0; place < group.channels.size(); ++place) {
        ParseCase c{"", Text(std::string(1, group.tag)), {}};
        for (std::size_t i = 0; i < group.channels.size(); ++i) {
          const std::uint32_t bits = i == place ? awkward : ordinary[i];
          // For g and place 1 the values are kOne, the awkward one and kThree, expected in
          // channels 2, 1 and 0.
          c.reply = c.reply + Text(":") + Be(bits);
          c.stored.emplace_back(group.channels[i], F(bits));
        }
        SCOPED_TRACE(testing::Message()
                     << group.tag << " value " << place + 1 << " = 0x" << std::hex << awkward);
        Bytes buffer = c.reply + Bytes(8, 0x41);
        LatestValues latest = Untouched();
        ParseUsbReply(std::span(buffer.data(), c.reply.size()), latest);
        ExpectStored(latest, c);
      }
    }
  }
}

TEST(UsbReply, AFullBufferIsParsedWithinTheReceivedBytes) {
  // 2 + 1019 + 3 bytes fill the buffer's 1024. The first token is far longer than a value and
  // gives only its first four bytes; the second has two bytes left and is filled up with zeros;
  // there is no third, so channel 0 stays untouched.
  Bytes reply = Text("g:") + Bytes(1019, 0x41) + Text(":\x40\x49");
  ASSERT_EQ(reply.size(), static_cast<std::size_t>(kReceiveBufferSize));
  Bytes buffer = reply + Bytes(8, 0x41);
  LatestValues latest = Untouched();
  ParseUsbReply(std::span(buffer.data(), reply.size()), latest);
  EXPECT_EQ(latest.values[2], F(0x41414141));
  EXPECT_EQ(latest.values[1], F(0x40490000));
  EXPECT_EQ(latest.values[0], kUntouched);
}

TEST(InfraredReply, StoresTheValueByTheTwoCharacterTag) {
  const std::vector<ParseCase> cases = {
      {"g0", Text("g0:") + Be(kOne), {{0, F(kOne)}}},
      {"g1", Text("g1:") + Be(kOne), {{1, F(kOne)}}},
      {"g2", Text("g2:") + Be(kOne), {{2, F(kOne)}}},
      {"l0", Text("l0:") + Be(kOne), {{3, F(kOne)}}},
      {"l1", Text("l1:") + Be(kOne), {{5, F(kOne)}}},
      {"m0", Text("m0:") + Be(kOne), {{4, F(kOne)}}},
      {"m1", Text("m1:") + Be(kOne), {{6, F(kOne)}}},
      {"o0", Text("o0:") + Be(kOne), {{7, F(kOne)}}},
      {"o1", Text("o1:") + Be(kOne), {{8, F(kOne)}}},
      {"only the first value counts",
       Text("o1:") + Be(kTwo) + Text(":") + Be(kOne),
       {{8, F(kTwo)}}},
      {"a tag without ':' stores nothing", Text("g0"), {}},
      {"an unknown digit stores nothing", Text("g3:") + Be(kOne), {}},
      {"a one-letter tag stores nothing", Text("g:") + Be(kOne), {}},
  };
  for (const ParseCase& c : cases) {
    Bytes buffer = c.reply;
    buffer.resize(buffer.size() + 8, 0x41);
    LatestValues latest = Untouched();
    ParseInfraredReply(std::span(buffer.data(), c.reply.size()), latest);
    ExpectStored(latest, c);
  }
}

TEST(InfraredReply, RobotLayoutIsReadAtItsFixedPlaceWhateverTheValueBytes) {
  const struct {
    const char* tag;
    int channel;
  } tags[] = {{"g0", 0}, {"g1", 1}, {"g2", 2}, {"l0", 3}, {"l1", 5},
              {"m0", 4}, {"m1", 6}, {"o0", 7}, {"o1", 8}};
  for (const auto& tag : tags) {
    for (const std::uint32_t awkward : AwkwardValues()) {
      const ParseCase c{
          tag.tag, Text(tag.tag) + Text(":") + Be(awkward), {{tag.channel, F(awkward)}}};
      SCOPED_TRACE(testing::Message() << tag.tag << " = 0x" << std::hex << awkward);
      Bytes buffer = c.reply + Bytes(8, 0x41);
      LatestValues latest = Untouched();
      ParseInfraredReply(std::span(buffer.data(), c.reply.size()), latest);
      ExpectStored(latest, c);
    }
  }
}

TEST(InfraredCommand, FollowsTheChannelComboOrder) {
  // Indices here are not channel numbers: index 3 asks for m0, whose reply goes to channel 4, and
  // index 4 for l0, channel 3; 5 and 6 are swapped likewise.
  const std::vector<std::string> expected = {"g0\r\n", "g1\r\n", "g2\r\n", "m0\r\n", "l0\r\n",
                                             "m1\r\n", "l1\r\n", "o0\r\n", "o1\r\n"};
  for (int i = 0; i < kChannelCount; ++i) {
    EXPECT_EQ(InfraredCommand(i), expected[static_cast<std::size_t>(i)]) << i;
  }
  // Just below and just above the valid indices 0 to 8.
  EXPECT_TRUE(InfraredCommand(-1).empty());
  EXPECT_TRUE(InfraredCommand(9).empty());
}

}  // namespace
}  // namespace kolvasko
