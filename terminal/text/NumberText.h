#pragma once

#include <cstdint>
#include <string>

namespace kolvasko {

// Number ↔ text conversions of the terminal, independent of the user's locale (the decimal point
// is always ".").

// As C's atof (strtod in the "C" locale): leading white space skipped, the longest valid prefix;
// 0.0 when there is none, ±HUGE_VAL on overflow, 0 or a subnormal on underflow.
double CAtof(const std::string& text);
// As C's atoi: leading white space skipped, optional sign, leading decimal digits; 0 when there
// are none. Values beyond 32 bits saturate at INT32_MIN or INT32_MAX.
std::int32_t CAtoi(const std::string& text);
// As printf's "%.<decimals>f".
std::string FormatFixed(double value, int decimals);

}  // namespace kolvasko
