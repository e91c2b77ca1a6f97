#include "terminal/parameters/GainForm.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/window/StoredValues.h"

namespace kolvasko {
namespace {

// A value read from the robot and written back unchanged must not lose a step to the binary
// error of value × 1000 (1.001 × 1000 is 1000.999... in double precision).
TEST(GainForm, EveryCodeSurvivesDecodeShowTakeAndEncode) {
  const ParameterImage defaults = *EncodeParameterImage(GainSet{});
  const std::size_t gainOffsets[] = {0, 2, 4, 6, 8};
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    ParameterImage image = defaults;
    // Each field runs through all codes, each with its own, so a mix-up of fields shows too.
    for (std::size_t k = 0; k < 5; ++k) {
      const std::uint32_t fieldCode = (code + k * 7919) & 0xFFFF;
      image[gainOffsets[k]] = static_cast<std::uint8_t>(fieldCode >> 8);
      image[gainOffsets[k] + 1] = static_cast<std::uint8_t>(fieldCode & 0xFF);
    }
    for (std::size_t k = 0; k < 6; ++k) image[13 + k] = static_cast<std::uint8_t>(code + k * 41);

    StoredValues v;
    GainSetToValues(DecodeParameterImage(image), v);
    const auto back = EncodeParameterImage(GainSetFromValues(v));
    ASSERT_TRUE(back.has_value()) << code;
    for (const std::size_t offset : gainOffsets) {
      ASSERT_EQ((*back)[offset], image[offset]) << "offset " << offset << ", code " << code;
      ASSERT_EQ((*back)[offset + 1], image[offset + 1]) << "offset " << offset << ", code " << code;
    }
    for (std::size_t offset = 13; offset <= 18; ++offset) {
      ASSERT_EQ((*back)[offset], image[offset]) << "offset " << offset << ", code " << code;
    }
  }
}

TEST(GainForm, ShownTextsFollowTheFormats) {
  StoredValues v;
  GainSetToValues(GainSet{}, v);
  EXPECT_EQ(v.Text(kIdGainGyP), "10.0000");
  EXPECT_EQ(v.Text(kIdGainGyD), "5.0000");
  EXPECT_EQ(v.Text(kIdGainGyI), "2.2000");
  EXPECT_EQ(v.Text(kIdGainEnP), "2.8000");
  EXPECT_EQ(v.Text(kIdGainEnD), "0.4000");
  const char* lines[] = {"0.5", "1.0", "1.5", "0.5", "1.0", "1.5"};
  const int lineIds[] = {kIdLineP1, kIdLineP2, kIdLineP3, kIdLineD1, kIdLineD2, kIdLineD3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v.Text(lineIds[i]), lines[i]);
  EXPECT_EQ(v.Text(kIdLineSpeed), "25");
  EXPECT_EQ(v.Text(kIdPadSpeed), "40");
}

TEST(GainForm, ModeAndRouteRoundTrip) {
  StoredValues v;
  GainSet g;
  g.Mode = 0x81;  // any mode bits show as line trace; taken back it becomes 0x82
  g.Log_OutMode = 3;
  GainSetToValues(g, v);
  EXPECT_EQ(v.modeRadio, 1);
  EXPECT_EQ(v.graphDisplayCheck, 1);
  EXPECT_EQ(v.routeRadio, 1);
  EXPECT_EQ(v.channelIndex, 2);
  const GainSet back = GainSetFromValues(v);
  EXPECT_EQ(back.Mode, 0x82);
  EXPECT_EQ(back.Log_OutMode, 3);

  v.routeRadio = 0;
  EXPECT_EQ(GainSetFromValues(v).Log_OutMode, 0);
}

TEST(GainForm, TextsConvertAsTheCLibraryDoes) {
  StoredValues v;
  GainSetToValues(GainSet{}, v);
  v.Text(kIdGainGyP) = "  1.5abc";
  v.Text(kIdGainGyD) = "";
  v.Text(kIdGainEnP) = "abc";
  v.Text(kIdPadSpeed) = "300";
  v.Text(kIdLineSpeed) = " -7x";
  GainSet g = GainSetFromValues(v);
  EXPECT_DOUBLE_EQ(g.Gain_GY_P, 1.5);
  EXPECT_DOUBLE_EQ(g.Gain_GY_D, 0.0);
  EXPECT_DOUBLE_EQ(g.Gain_EN_P, 0.0);
  EXPECT_EQ(g.Pad_Spd, 300);  // as typed: the range check must refuse it
  EXPECT_EQ(g.Line_Speed, -7);
  EXPECT_FALSE(EncodeParameterImage(g).has_value());

  // Texts that once slipped through the range check: each alone in otherwise valid defaults.
  const struct {
    int id;
    std::string text;
  } refused[] = {
      {kIdGainGyP, "nan"},           {kIdLineD1, "-nan"},
      {kIdGainEnD, "inf"},           {kIdGainGyI, "2" + std::string(308, '0') + "e-0"},
      {kIdPadSpeed, "4294967336"},    // once 40
      {kIdLineSpeed, "4294967296"},   // once 0
      {kIdLineSpeed, "-4294967041"},  // once 255
  };
  for (const auto& c : refused) {
    GainSetToValues(GainSet{}, v);
    v.Text(c.id) = c.text;
    g = GainSetFromValues(v);
    EXPECT_FALSE(EncodeParameterImage(g).has_value()) << c.text;
  }
}

}  // namespace
}  // namespace kolvasko
