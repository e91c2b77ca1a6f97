// The parameter text parser and the terminal's number conversions on arbitrary text.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "terminal/files/ParameterText.h"
#include "terminal/text/NumberText.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// atoi as the C library reads it, saturated at the limits of 32 bits.
std::int32_t ReferenceAtoi(const std::string& text) {
  errno = 0;
  const long long wide = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(wide, INT32_MIN, INT32_MAX));
}

bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

WENDRIX_FUZZ_TARGET(parameter_text) {
  wendrix::fuzz::FuzzInput input(data, size);
  const int decimals = input.Choice(18);
  const double number = input.Double();
  const std::string text = wendrix::fuzz::Text(input.Rest());

  FUZZ_CHECK(kolvasko::CAtoi(text) == ReferenceAtoi(text));
  char expected[512];
  std::snprintf(expected, sizeof expected, "%.*f", decimals, number);
  FUZZ_CHECK(kolvasko::FormatFixed(number, decimals) == expected);
  // What the terminal writes for a value it reads back as that value (to the decimals written).
  const std::string written = kolvasko::FormatFixed(number, 6);
  FUZZ_CHECK(kolvasko::FormatFixed(kolvasko::CAtof(written), 6) == written ||
             (std::isnan(number) && std::isnan(kolvasko::CAtof(written))));

  // A file read and saved again is saved the same the next time: reading loses nothing of what
  // the terminal wrote.
  const kolvasko::GainSet read = kolvasko::ParseParameterText(text, {});
  const std::string saved = kolvasko::FormatParameterText(read);
  const kolvasko::GainSet reread = kolvasko::ParseParameterText(saved, {});
  FUZZ_CHECK(kolvasko::FormatParameterText(reread) == saved);
  FUZZ_CHECK(
      SameDouble(reread.Gain_GY_P, kolvasko::CAtof(kolvasko::FormatFixed(read.Gain_GY_P, 6))));
  FUZZ_CHECK(reread.Line_Speed == read.Line_Speed && reread.Mode == read.Mode);
  return 0;
}
