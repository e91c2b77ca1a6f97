#include "terminal/app/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kolvasko {
namespace {
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

double CAtof(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && IsCSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p < end && (*p == '+' || *p == '-')) return 0.0;  // a second sign is no number
  double value = 0.0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow; atof gives ±HUGE_VAL or 0.
    value = 0.0;
    for (const char* q = p; q < result.ptr; ++q) {
      if (*q >= '1' && *q <= '9') {
        // Decide between overflow and underflow by the exponent's sign.
        const char* e = p;
        while (e < result.ptr && *e != 'e' && *e != 'E') ++e;
        value = (e < result.ptr && e + 1 < result.ptr && e[1] == '-') ? 0.0 : HUGE_VAL;
        break;
      }
    }
  }
  return negative ? -value : value;
}

std::int32_t CAtoi(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // strtol saturates at the range of a 64-bit long; atoi then keeps the low 32 bits.
  constexpr std::uint64_t kLongMax = 0x7FFFFFFFFFFFFFFFull;
  const std::uint64_t limit = negative ? kLongMax + 1 : kLongMax;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  const std::uint64_t twos = negative ? (~magnitude + 1) : magnitude;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(twos & 0xFFFFFFFFu));
}

std::string FormatFixed(double value, int decimals) {
  char buffer[512];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
  return std::string(buffer, result.ptr);
}

}  // namespace kolvasko
