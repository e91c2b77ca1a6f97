/*
 * Checks the fixed layout of the 32-byte parameter image in both directions, and the text
 * conversions for numbers. Encoding starts from a default GainSet with one field changed and may
 * yield no image, while decoding takes a full image and returns a plain GainSet. The number tests
 * call CAtof, CAtoi and FormatFixed directly and share nothing with the image tests. The tables
 * are the specification here: a row gives an input and the exact bytes, value or refusal expected.
 */
#include "terminal/parameters/GainSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "terminal/text/NumberText.h"

namespace kolvasko {
namespace {

// Gains are big-endian 16-bit thousandths in bytes 0 to 9: 0x0af0 is 2800, so 2.8. The mode is
// byte 10, the pad speed byte 12, the line gains in tenths bytes 13 to 18, the line speed byte 19
// and the log mode byte 20.
constexpr ParameterImage kDefaultImage = {
    0x0a, 0xf0, 0x01, 0x90, 0x08, 0x98, 0x27, 0x10, 0x13, 0x88, 0x00, 0xff, 0x20, 0x05, 0x0a, 0x0f,
    0x05, 0x0a, 0x0f, 0x19, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

TEST(ParameterImage, DefaultsEncodeToTheRobotsBytesAndBack) {
  const auto image = EncodeParameterImage(GainSet{});
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image, kDefaultImage);
  EXPECT_EQ(DecodeParameterImage(kDefaultImage), GainSet{});
}

// Each case changes one field of the defaults and expects either a failed encoding or the
// given bytes at an offset.
struct EncodeCase {
  const char* name;
  void (*change)(GainSet&);
  bool valid;
  // The offset and bytes are read only when valid is true, so the failing rows leave them 0 and
  // empty.
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
};

// The pad speed is stored as 1280 divided by it, rounded down: 6 gives 213, 39 gives 32. Speed 5
// would give 256, too large for a byte. 300 must fail before any narrowing, since its low byte,
// 44, lies inside the range of 6 to 64. The log mode does keep only its low byte, so 300 becomes
// 44. Gains need a small tolerance before truncation: 1.001 must reach 1001, yet 1.0019 must not
// reach 1002.
const EncodeCase kEncodeCases[] = {
    {"gain 1.001 is 1001, not 1000.999... truncated",
     [](GainSet& g) { g.Gain_EN_P = 1.001; },
     true,
     0,
     {0x03, 0xe9}},
    {"gain 0.0005 truncates to 0", [](GainSet& g) { g.Gain_EN_D = 0.0005; }, true, 2, {0x00, 0x00}},
    {"gain 65.535 is the top", [](GainSet& g) { g.Gain_GY_P = 65.535; }, true, 6, {0xff, 0xff}},
    {"gain 65.536 fails", [](GainSet& g) { g.Gain_GY_P = 65.536; }, false, 0, {}},
    {"gain -0.001 fails", [](GainSet& g) { g.Gain_GY_I = -0.001; }, false, 0, {}},
    {"gain 1.0019 truncates to 1001",
     [](GainSet& g) { g.Gain_GY_D = 1.0019; },
     true,
     8,
     {0x03, 0xe9}},
    {"gain nan fails", [](GainSet& g) { g.Gain_EN_D = std::nan(""); }, false, 0, {}},
    {"gain inf fails", [](GainSet& g) { g.Gain_GY_P = HUGE_VAL; }, false, 0, {}},
    {"gain -inf fails", [](GainSet& g) { g.Gain_GY_D = -HUGE_VAL; }, false, 0, {}},
    {"empty gain is 0", [](GainSet& g) { g.Gain_GY_D = 0.0; }, true, 8, {0x00, 0x00}},
    {"line gain 25.5 is 255", [](GainSet& g) { g.Line_Gain_D3 = 25.5; }, true, 18, {0xff}},
    {"line gain 25.6 fails", [](GainSet& g) { g.Line_Gain_P1 = 25.6; }, false, 0, {}},
    {"line gain nan fails", [](GainSet& g) { g.Line_Gain_D2 = -std::nan(""); }, false, 0, {}},
    {"pad speed 6", [](GainSet& g) { g.Pad_Spd = 6; }, true, 12, {213}},
    {"pad speed 64", [](GainSet& g) { g.Pad_Spd = 64; }, true, 12, {20}},
    {"pad speed 39", [](GainSet& g) { g.Pad_Spd = 39; }, true, 12, {32}},
    {"pad speed 43", [](GainSet& g) { g.Pad_Spd = 43; }, true, 12, {29}},
    {"pad speed 5 fails", [](GainSet& g) { g.Pad_Spd = 5; }, false, 0, {}},
    {"pad speed 65 fails", [](GainSet& g) { g.Pad_Spd = 65; }, false, 0, {}},
    {"typed pad speed 300 fails", [](GainSet& g) { g.Pad_Spd = 300; }, false, 0, {}},
    {"typed pad speed -1 fails", [](GainSet& g) { g.Pad_Spd = -1; }, false, 0, {}},
    {"line speed 255", [](GainSet& g) { g.Line_Speed = 255; }, true, 19, {0xff}},
    {"line speed 256 fails", [](GainSet& g) { g.Line_Speed = 256; }, false, 0, {}},
    {"line speed -1 fails", [](GainSet& g) { g.Line_Speed = -1; }, false, 0, {}},
    {"mode byte unchanged", [](GainSet& g) { g.Mode = 0x82; }, true, 10, {0x82}},
    {"route is not range-checked", [](GainSet& g) { g.Log_OutMode = 300; }, true, 20, {44}},
};

TEST(ParameterImage, EncodeCases) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.name);
    GainSet g;
    c.change(g);
    const auto image = EncodeParameterImage(g);
    // A fatal assertion, because the lines below dereference the image.
    ASSERT_EQ(image.has_value(), c.valid);
    if (!c.valid) continue;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ((*image)[c.offset + i], c.bytes[i]);
    // Byte 11 and bytes 21 to 31 carry no field and must stay 0xff whatever the gains are.
    EXPECT_EQ((*image)[11], 0xff);
    for (std::size_t i = 21; i < 32; ++i) EXPECT_EQ((*image)[i], 0xff);
  }
}

TEST(ParameterImage, DecodeCases) {
  // Decoding divides 1280 by the byte and keeps the low 8 bits: 29 gives 44, while 3 gives 426,
  // which wraps to 170. A zero byte must yield 0 rather than divide. The trip is lossy: speed 43
  // encodes to 29 and comes back as 44.
  const struct {
    std::uint8_t byte12;
    std::int32_t padSpeed;
  } padCases[] = {{32, 40}, {29, 44}, {0xff, 5}, {1, 0}, {2, 128},
                  {3, 170}, {4, 64},  {5, 0},    {0, 0}};
  for (const auto& c : padCases) {
    ParameterImage image = kDefaultImage;
    image[12] = c.byte12;
    EXPECT_EQ(DecodeParameterImage(image).Pad_Spd, c.padSpeed) << int{c.byte12};
  }
  ParameterImage image = kDefaultImage;
  image[0] = 0x03;
  image[1] = 0xe8;
  image[10] = 0x81;
  image[19] = 200;
  image[20] = 12;
  const GainSet g = DecodeParameterImage(image);
  EXPECT_DOUBLE_EQ(g.Gain_EN_P, 1.0);
  EXPECT_EQ(g.Mode, 0x81);
  EXPECT_EQ(g.Line_Speed, 200);
  EXPECT_EQ(g.Log_OutMode, 12);
}

TEST(NumberText, ConversionsAreThoseOfC) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // This is 2e308, just above the largest double. The minus sign in its exponent must not make the
  // overflow pass for an underflow.
  const std::string hugeWithNegativeZeroExponent = "2" + std::string(308, '0') + "e-0";
  const std::string tinyWithoutExponent = "0." + std::string(400, '0') + "1";
  const struct {
    std::string text;
    double value;
  } reals[] = {
      {"\t+2.5e1x", 25.0},
      {"-.5", -0.5},
      {"--1", 0.0},
      {"+-1", 0.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {".e1", 0.0},
      {"1,5", 1.0},
      {"0x10", 16.0},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {hugeWithNegativeZeroExponent, kInf},
      {"-" + hugeWithNegativeZeroExponent, -kInf},
      {tinyWithoutExponent, 0.0},
      {tinyWithoutExponent + "e-0", 0.0},
      {" inf", kInf},
      {"-Infinity", -kInf},
      {"infinit", kInf},
  };
  for (const auto& c : reals) EXPECT_EQ(CAtof(c.text), c.value) << c.text;
  // NaN never compares equal, even to itself, so these texts cannot be rows of the table above.
  for (const char* text : {"nan", " NaN(1)", "-nan"}) EXPECT_TRUE(std::isnan(CAtof(text))) << text;

  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Values out of range stop at the limits instead of wrapping: 4294967336 is 2^32 + 40 and would
  // otherwise turn into a plausible 40, and -4294967041 into 255.
  const struct {
    const char* text;
    std::int32_t value;
  } integers[] = {
      {"  42abc", 42},
      {"-1", -1},
      {"+-1", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"4294967336", kMax},
      {"99999999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-4294967041", kMin},
  };
  for (const auto& c : integers) EXPECT_EQ(CAtoi(c.text), c.value) << c.text;

  EXPECT_EQ(FormatFixed(2.8, 4), "2.8000");
  EXPECT_EQ(FormatFixed(-0.25, 6), "-0.250000");
  EXPECT_EQ(FormatFixed(0.05, 1), "0.1");
}

}  // namespace
}  // namespace kolvasko
