#include "terminal/files/ParameterText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/unit/files/DefaultParameterFile.h"

namespace kolvasko {
namespace {

GainSet Defaults(const std::function<void(GainSet&)>& change = {}) {
  GainSet g;
  if (change) change(g);
  return g;
}

TEST(ParameterText, LinesToFields) {
  const struct {
    const char* name;
    std::string content;
    GainSet expected;
  } cases[] = {
      {"plain", "Gain_GY_P=1.5\r\n", Defaults([](GainSet& g) { g.Gain_GY_P = 1.5; })},
      {"blank before '=' makes another key", "Gain_GY_P =1.5\r\n", Defaults()},
      {"blank after '='", "Gain_GY_P= 1.5\r\n", Defaults([](GainSet& g) { g.Gain_GY_P = 1.5; })},
      {"two '='", "Gain_GY_P==1.5\r\n", Defaults([](GainSet& g) { g.Gain_GY_P = 1.5; })},
      {"blank inside the value", "Gain_GY_P=1 2.5\r\n",
       Defaults([](GainSet& g) { g.Gain_GY_P = 12.5; })},
      {"tabs stay in the value", "Gain_EN_P=\t2\t5\r\n",
       Defaults([](GainSet& g) { g.Gain_EN_P = 2.0; })},
      {"lower-case key", "gain_gy_p=3\r\n", Defaults()},
      {"no '='", "Gain_GY_P 3\r\n", Defaults()},
      {"unknown key", "Gain=3\r\nLine_Speed_X=9\r\n", Defaults()},
      {"repeated key takes the last", "Gain_GY_D=1\r\nGain_GY_D=2\r\n",
       Defaults([](GainSet& g) { g.Gain_GY_D = 2.0; })},
      {"byte order mark hides the first key", "\xEF\xBB\xBFGain_GY_P=3\r\nGain_GY_I=4\r\n",
       Defaults([](GainSet& g) { g.Gain_GY_I = 4.0; })},
      {"LF only, last line without a line end", "Line_Gain_P1=2.5\nLine_Gain_D3=0.1",
       Defaults([](GainSet& g) {
         g.Line_Gain_P1 = 2.5;
         g.Line_Gain_D3 = 0.1;
       })},
      {"leading number of a value", "Line_Gain_D1=-1.5e1x\r\n",
       Defaults([](GainSet& g) { g.Line_Gain_D1 = -15.0; })},
      {"integer abc", "Line_Speed=abc\r\n", Defaults([](GainSet& g) { g.Line_Speed = 0; })},
      {"integers", "Line_Speed=-7\r\nLog_OutMode=3\r\n", Defaults([](GainSet& g) {
         g.Line_Speed = -7;
         g.Log_OutMode = 3;
       })},
      {"Pad_Spd keeps its low 8 bits", "Pad_Spd=300\r\n",
       Defaults([](GainSet& g) { g.Pad_Spd = 44; })},
      {"Mode keeps its low 8 bits", "Mode=386\r\n", Defaults([](GainSet& g) { g.Mode = 130; })},
      {"huge integers saturate before the low 8 bits are kept",
       "Pad_Spd=4294967336\r\nMode=-4294967042\r\n", Defaults([](GainSet& g) {
         g.Pad_Spd = 255;
         g.Mode = 0;
       })},
      {"huge integers saturate", "Line_Speed=4294967296\r\nLog_OutMode=-99999999999\r\n",
       Defaults([](GainSet& g) {
         g.Line_Speed = std::numeric_limits<std::int32_t>::max();
         g.Log_OutMode = std::numeric_limits<std::int32_t>::min();
       })},
      {"empty lines and a stray CR", "\r\n\n\rGain_GY_P=3\r\n", Defaults()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseParameterText(c.content, GainSet{}), c.expected);
  }
}

TEST(ParameterText, DefaultsAreWrittenByteForByte) {
  EXPECT_EQ(FormatParameterText(GainSet{}), kDefaultFile);
}

TEST(ParameterText, WhatIsWrittenReadsBack) {
  GainSet g;
  g.Gain_GY_P = 65.535;
  g.Gain_EN_D = 0.0001;
  g.Line_Gain_D2 = 25.5;
  g.Line_Speed = -3;
  g.Log_OutMode = 9;
  g.Mode = 0x82;
  g.Pad_Spd = 300;  // as typed in the form: the file holds 44
  const std::string text = FormatParameterText(g);
  EXPECT_NE(text.find("Gain_EN_D=0.000100\r\n"), std::string::npos);
  EXPECT_NE(text.find("Mode=130\r\nPad_Spd=44\r\n"), std::string::npos);
  GainSet expected = g;
  expected.Pad_Spd = 44;
  EXPECT_EQ(ParseParameterText(text, GainSet{}), expected);
}

}  // namespace
}  // namespace kolvasko
