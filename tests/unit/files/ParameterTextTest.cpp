/*
 * Holds the two readers of the Key=value parameter text and its writer against one another.
 * ParseParameterText is the lenient reader: it lays whatever it can read over a given GainSet and
 * passes over other lines silently. ReadParameterTextStrictly instead collects a problem for each
 * line it refuses, and its values reach a GainSet through Over. FormatParameterText closes the
 * loop, as its output is compared with kDefaultFile and read back by both readers.
 */
#include "terminal/files/ParameterText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/unit/files/DefaultParameterFile.h"

namespace kolvasko {
namespace {

// Builds an expected set from a default GainSet plus the edits in `change`. The test before the
// call matters, since calling an empty std::function throws. Rows name only the fields their text
// should move, and comparing whole sets then also catches a field that moved by mistake.
GainSet Defaults(const std::function<void(GainSet&)>& change = {}) {
  GainSet g;
  if (change) change(g);
  return g;
}

// Keys must match byte for byte, so a changed case, a trailing blank or a byte order mark in front
// makes the line count for nothing. Blanks in a value are dropped before the number is read ("1
// 2.5" gives 12.5), whereas a tab stays and ends the number ("\t2\t5" gives 2).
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
         // 4294967336 is 2^32 + 40: keeping the low 8 bits directly would give 40, but clamping to
         // 2147483647 (0x7FFFFFFF) first leaves 255.
         g.Pad_Spd = 255;
         // Likewise -4294967042 is -2^32 + 254, which clamps to 0x80000000, whose low byte is 0
         // and not 254.
         g.Mode = 0;
       })},
      {"huge integers saturate", "Line_Speed=4294967296\r\nLog_OutMode=-99999999999\r\n",
       Defaults([](GainSet& g) {
         // These two fields keep all 32 bits, so the limit itself shows; a wrapping conversion of
         // 2^32 would give 0.
         g.Line_Speed = std::numeric_limits<std::int32_t>::max();
         g.Log_OutMode = std::numeric_limits<std::int32_t>::min();
       })},
      {"empty lines and a stray CR", "\r\n\n\rGain_GY_P=3\r\n", Defaults()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new GainSet, so no row sees values left by the one before.
    EXPECT_EQ(ParseParameterText(c.content, GainSet{}), c.expected);
  }
}

TEST(ParameterText, DefaultsAreWrittenByteForByte) {
  EXPECT_EQ(FormatParameterText(GainSet{}), kDefaultFile);
}

// The round trip holds for values that six decimals can carry: 0.0001 is written as 0.000100,
// while a finer fraction would come back changed.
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
  // One search across both lines also pins their order, with Pad_Spd directly after Mode; 300 is
  // 256 + 44.
  EXPECT_NE(text.find("Mode=130\r\nPad_Spd=44\r\n"), std::string::npos);
  GainSet expected = g;
  expected.Pad_Spd = 44;
  EXPECT_EQ(ParseParameterText(text, GainSet{}), expected);
}

// The strict reading, for a file that goes straight to the robot: what the terminal would write
// itself, and nothing it would have to guess at.
TEST(StrictParameterText, RefusesWhatTheTerminalWouldNotWrite) {
  using P = StrictProblem;
  const struct {
    const char* name;
    // Contents with NUL bytes are built with an explicit length, because a plain literal would end
    // at the first NUL. "\x7F" stands apart from "ELF" since E would otherwise be read as a
    // further hex digit.
    std::string content;
    StrictProblem problem;
    // Counted from 1; 0 means that the problem belongs to the file as a whole.
    int line;
    // The text before '=' with its blanks kept, the whole line where there is no '=', and empty
    // for NotText and NoKnownKey.
    std::string key;
    const char* resembles = nullptr;  // UnknownKey: the key it was probably meant to be
  } cases[] = {
      {"UTF-16 with its byte-order mark", std::string("\xFF\xFEG\0=\0", 6), P::NotText, 1, ""},
      {"UTF-16 without a byte-order mark", std::string("G\0a\0i\0n\0", 8), P::NotText, 1, ""},
      {"empty file", "", P::NoKnownKey, 0, ""},
      {"only blank lines", "\r\n  \r\n\t\n", P::NoKnownKey, 0, ""},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0",
                   9),
       P::NotText, 1, ""},
      {"a broken UTF-8 sequence on line 2", "Gain_GY_P=1\r\nGain_GY_D=\xC3(\r\n", P::NotText, 2,
       ""},
      {"an overlong UTF-8 form", "Gain_GY_P=\xC0\xBA\r\n", P::NotText, 1, ""},
      {"lower-case key", "gain_gy_p=3\r\n", P::UnknownKey, 1, "gain_gy_p", "Gain_GY_P"},
      {"blank before '='", "Gain_GY_P =4\r\n", P::UnknownKey, 1, "Gain_GY_P ", "Gain_GY_P"},
      {"a key no field has", "Line_Speed=3\r\nGain=3\r\n", P::UnknownKey, 2, "Gain"},
      {"no '='", "Gain_GY_P 3\r\n", P::NoEquals, 1, "Gain_GY_P 3"},
      {"repeated key", "Gain_GY_D=1\r\nGain_GY_D=1\r\n", P::RepeatedKey, 2, "Gain_GY_D"},
      {"letters", "Gain_GY_P=abc\r\n", P::NotAValue, 1, "Gain_GY_P"},
      {"empty value", "Gain_GY_P=\r\n", P::NotAValue, 1, "Gain_GY_P"},
      {"blank after '='", "Gain_GY_P= 4\r\n", P::NotAValue, 1, "Gain_GY_P"},
      {"decimal comma", "Gain_EN_P=1,5\r\n", P::NotAValue, 1, "Gain_EN_P"},
      {"UTF-8 text that is no number: a full-width 3", "Gain_EN_P=\xEF\xBC\x93\r\n", P::NotAValue,
       1, "Gain_EN_P"},
      {"not a number", "Gain_EN_P=nan\r\n", P::NotAValue, 1, "Gain_EN_P"},
      {"a byte below 0", "Pad_Spd=-250\r\n", P::NotAValue, 1, "Pad_Spd"},
      {"a byte above 255", "Pad_Spd=300\r\n", P::NotAValue, 1, "Pad_Spd"},
      {"an exponent for a whole number", "Line_Speed=1e2\r\n", P::NotAValue, 1, "Line_Speed"},
      {"a fraction for a whole number", "Line_Speed=25.0\r\n", P::NotAValue, 1, "Line_Speed"},
      {"a whole number beyond 32 bits", "Line_Speed=4294967296\r\n", P::NotAValue, 1, "Line_Speed"},
      {"a mode the form cannot make", "Mode=77\r\n", P::NotAValue, 1, "Mode"},
      {"a route beyond the channels", "Log_OutMode=200\r\n", P::NotAValue, 1, "Log_OutMode"},
      {"a route below USB", "Log_OutMode=-1\r\n", P::NotAValue, 1, "Log_OutMode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StrictParameterText text = ReadParameterTextStrictly(c.content);
    // One fault gives exactly one problem: a file whose only key is unknown is not also reported
    // as NoKnownKey. The assertion must come before front(), which is undefined on an empty
    // vector.
    ASSERT_EQ(text.problems.size(), 1u);
    const StrictFileProblem& p = text.problems.front();
    EXPECT_EQ(p.problem, c.problem);
    EXPECT_EQ(p.line, c.line);
    EXPECT_EQ(p.key, c.key);
    if (c.problem == P::UnknownKey) {
      // For an unknown key, `field` is the suggested one, or null when nothing comes close, as for
      // "Gain". Null becomes an empty string so that both sides compare as text.
      EXPECT_EQ(p.field == nullptr ? std::string() : std::string(p.field->key),
                c.resembles == nullptr ? "" : c.resembles);
    }
    if (c.problem == P::NotAValue) {
      // Here `field` is the key's own entry, compared by address.
      EXPECT_EQ(p.field, FindField(c.key));
    }
  }
}

TEST(StrictParameterText, ReportsEveryLineItRefuses) {
  const StrictParameterText text =
      ReadParameterTextStrictly("Mode=1\r\nGain_GY_P=1\r\nGain_GY_P=2\r\nPad=3\r\n");
  ASSERT_EQ(text.problems.size(), 3u);
  EXPECT_EQ(text.problems[0].line, 1);
  EXPECT_EQ(text.problems[1].line, 3);
  // A repeated key also points back to the line that gave it first.
  EXPECT_EQ(text.problems[1].firstLine, 2);
  EXPECT_EQ(text.problems[2].line, 4);
}

// Unlike the lenient reader, this one skips a byte order mark and so keeps the first key.
TEST(StrictParameterText, TakesWhatTheTerminalWrites) {
  const struct {
    const char* name;
    std::string content;
    GainSet expected;
  } cases[] = {
      {"a byte-order mark before the first key", "\xEF\xBB\xBFGain_GY_P=3\r\nGain_GY_I=4\r\n",
       Defaults([](GainSet& g) {
         g.Gain_GY_P = 3;
         g.Gain_GY_I = 4;
       })},
      {"blank lines, LF only, no last line end", "\nLine_Gain_P1=2.5\n\nLine_Speed=+7",
       Defaults([](GainSet& g) {
         g.Line_Gain_P1 = 2.5;
         g.Line_Speed = 7;
       })},
      {"decimal forms", "Gain_GY_P=.5\r\nGain_GY_D=3.\r\nGain_EN_P=1e1\r\nGain_EN_D=-0.25\r\n",
       Defaults([](GainSet& g) {
         g.Gain_GY_P = 0.5;
         g.Gain_GY_D = 3;
         g.Gain_EN_P = 10;
         g.Gain_EN_D = -0.25;  // a number; the range check refuses it later
       })},
      {"every mode and route the form makes", "Mode=130\r\nLog_OutMode=9\r\n",
       Defaults([](GainSet& g) {
         g.Mode = 130;
         g.Log_OutMode = 9;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StrictParameterText text = ReadParameterTextStrictly(c.content);
    EXPECT_TRUE(text.problems.empty());
    EXPECT_EQ(text.Over(GainSet{}), c.expected);
  }
  // Keys the file does not give keep the values beneath.
  GainSet robot;
  robot.Line_Speed = 99;
  EXPECT_EQ(ReadParameterTextStrictly("Gain_GY_P=1\r\n").Over(robot).Line_Speed, 99);
}

TEST(StrictParameterText, ReadsEveryFileTheTerminalWritesAsTheLenientReadingDoes) {
  GainSet g;
  g.Gain_GY_P = 65.535;
  g.Gain_EN_D = 0.0001;
  g.Line_Gain_D2 = 25.5;
  g.Line_Speed = -3;
  g.Log_OutMode = 9;
  g.Mode = 0x82;
  g.Pad_Spd = 300;
  for (const GainSet& gains : {GainSet{}, g}) {
    const std::string file = FormatParameterText(gains);
    const StrictParameterText text = ReadParameterTextStrictly(file);
    EXPECT_TRUE(text.problems.empty()) << file;
    // The readers are compared with each other and not with `gains`, which still holds 300 where
    // the file says 44.
    EXPECT_EQ(text.Over(GainSet{}), ParseParameterText(file, GainSet{}));
  }
}

}  // namespace
}  // namespace kolvasko
