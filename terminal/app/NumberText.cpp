#include "terminal/app/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>

namespace kolvasko {
namespace {
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

double CAtof(const std::string& text) {
  // The user's locale may use another decimal point (the GUI toolkit adopts it at start-up);
  // the conversion always reads "." as the decimal point, as in the "C" locale.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return ::strtod_l(text.c_str(), nullptr, cLocale);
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
