#include "terminal/text/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kolvasko {
namespace {
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

double CAtof(const std::string& text) {
  // The user's locale may use another decimal point (the GUI toolkit adopts it at start-up);
  // the conversion always reads "." as the decimal point, as in the "C" locale.
#ifdef _WIN32
  // The system library's conversion knows neither hexadecimal nor infinity and NaN; MinGW's own
  // reads them as C99 does. Nothing on Windows changes the C locale (the GUI toolkit adopts the
  // user's locale only on Unix), so its decimal point stays ".".
  return ::__mingw_strtod(text.c_str(), nullptr);
#else
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return ::strtod_l(text.c_str(), nullptr, cLocale);
#endif
}

std::int32_t CAtoi(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Saturates at the limits of the field instead of wrapping, so a number typed too large is
  // seen as out of range instead of as some small value.
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::uint64_t limit = negative ? kMax + 1 : kMax;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min(limit, magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0'));
  }
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

std::string FormatFixed(double value, int decimals) {
  char buffer[512];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
  return std::string(buffer, result.ptr);
}

}  // namespace kolvasko
