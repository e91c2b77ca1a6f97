#include "terminal/files/ParameterText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "terminal/text/NumberText.h"

namespace kolvasko {
namespace {

// A value as the lenient reading converts it: atof for real fields, atoi for whole numbers, of
// which a byte keeps the low 8 bits.
double LenientValue(const ParameterField& field, const std::string& value) {
  switch (field.kind) {
    case FieldKind::Real:
      return CAtof(value);
    case FieldKind::Integer:
      return CAtoi(value);
    case FieldKind::Byte:
      return CAtoi(value) & 0xFF;
  }
  return 0;
}

// Calls `line` with each line of `content` and its number from 1: lines end at LF, a CR before
// the LF is dropped, a last line without a line end counts.
template <typename LineFn>
void ForEachLine(std::string_view content, LineFn line) {
  int number = 0;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view text = content.substr(0, end);
    if (end != std::string_view::npos && !text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
    }
    line(text, ++number);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
}

// The offset of the first byte that is not text: a control character other than tab, CR and LF,
// or a byte outside a well-formed UTF-8 sequence; npos when there is none.
std::size_t FirstNonTextByte(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return i;
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte (no overlong forms, no
    // surrogates, nothing beyond U+10FFFF).
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > text.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal number: optional sign, digits with at most one point among or after them (at least
// one digit), optional exponent. No blanks, no hexadecimal, no infinity or not-a-number.
bool IsDecimalNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const auto exponent = text.find_first_of("eE");
  if (exponent != std::string_view::npos) {
    std::string_view power = text.substr(exponent + 1);
    if (!power.empty() && (power.front() == '+' || power.front() == '-')) power.remove_prefix(1);
    if (!AllDigits(power)) return false;
    text = text.substr(0, exponent);
  }
  const auto point = text.find('.');
  if (point == std::string_view::npos) return AllDigits(text);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction)) &&
         whole.size() + fraction.size() > 0;
}

// The value of `text` when it is a number of the field's kind that the terminal could have
// written for it.
std::optional<double> StrictValue(const ParameterField& field, std::string_view text) {
  double value = 0;
  if (field.kind == FieldKind::Real) {
    if (!IsDecimalNumber(text)) return std::nullopt;
    value = CAtof(std::string(text));
  } else {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
      digits.remove_prefix(1);
    if (!AllDigits(digits) || digits.size() > 10) return std::nullopt;
    const long long magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    const long long whole = negative ? -magnitude : magnitude;
    const long long low = field.kind == FieldKind::Byte ? 0 : INT32_MIN;
    const long long high = field.kind == FieldKind::Byte ? 255 : INT32_MAX;
    if (whole < low || whole > high) return std::nullopt;
    value = static_cast<double>(whole);
  }
  if (!field.ranged) {
    const auto whole = static_cast<int>(value);
    if (whole < field.written.low || whole > field.written.high) return std::nullopt;
    if (field.written.bits != 0 && (whole & ~field.written.bits) != 0) return std::nullopt;
  }
  return value;
}

// The field whose key `key` matches when case and surrounding blanks and tabs are disregarded.
const ParameterField* ResemblingField(std::string_view key) {
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (const ParameterField& field : kParameterFields) {
    if (field.key.size() != key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = lower(key[i]) == lower(field.key[i]);
    if (same) return &field;
  }
  return nullptr;
}

StrictFileProblem Problem(StrictProblem problem, int line, std::string_view key = {},
                          std::string_view value = {}, int firstLine = 0,
                          const ParameterField* field = nullptr) {
  return {problem, line, std::string(key), std::string(value), firstLine, field};
}

}  // namespace

void ApplyParameterLine(std::string_view line, GainSet& gains) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;  // no key at all
  const ParameterField* field = FindField(line.substr(0, equals));
  if (field == nullptr) return;
  std::string value;
  for (const char c : line.substr(equals)) {
    if (c != '=' && c != ' ') value.push_back(c);
  }
  SetFieldValue(*field, gains, LenientValue(*field, value));
}

GainSet ParseParameterText(std::string_view content, GainSet gains) {
  ForEachLine(content, [&](std::string_view line, int) { ApplyParameterLine(line, gains); });
  return gains;
}

std::string FormatFieldValue(const ParameterField& field, const GainSet& gains) {
  const double value = FieldValue(field, gains);
  switch (field.kind) {
    case FieldKind::Real:
      return FormatFixed(value, 6);
    case FieldKind::Integer:
      return std::to_string(static_cast<std::int32_t>(value));
    case FieldKind::Byte:
      // The form keeps the game-pad speed as typed; a file holds its low 8 bits, as the robot does.
      return std::to_string(static_cast<std::int32_t>(value) & 0xFF);
  }
  return {};
}

std::array<std::string_view, kParameterFieldCount> ParameterKeys() {
  std::array<std::string_view, kParameterFieldCount> keys;
  for (std::size_t i = 0; i < kParameterFieldCount; ++i) keys[i] = kParameterFields[i].key;
  return keys;
}

std::array<std::string, kParameterFieldCount> FormatParameterValues(const GainSet& gains) {
  std::array<std::string, kParameterFieldCount> values;
  for (std::size_t i = 0; i < kParameterFieldCount; ++i)
    values[i] = FormatFieldValue(kParameterFields[i], gains);
  return values;
}

std::vector<KeyChange> ChangedKeys(const GainSet& before, const GainSet& after) {
  const auto keys = ParameterKeys();
  const auto old = FormatParameterValues(before);
  const auto now = FormatParameterValues(after);
  std::vector<KeyChange> changes;
  for (std::size_t i = 0; i < kParameterFieldCount; ++i) {
    if (old[i] != now[i]) changes.push_back({std::string(keys[i]), old[i], now[i]});
  }
  return changes;
}

std::string FormatParameterText(const GainSet& gains) {
  std::string text;
  for (const ParameterField& field : kParameterFields) {
    text.append(field.key).append("=").append(FormatFieldValue(field, gains)).append("\r\n");
  }
  return text;
}

GainSet StrictParameterText::Over(GainSet base) const {
  for (std::size_t i = 0; i < kParameterFieldCount; ++i) {
    if (values[i]) SetFieldValue(kParameterFields[i], base, *values[i]);
  }
  return base;
}

StrictParameterText ReadParameterTextStrictly(std::string_view content) {
  StrictParameterText result;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    content.remove_prefix(kByteOrderMark.size());
  }
  if (const std::size_t bad = FirstNonTextByte(content); bad != std::string_view::npos) {
    const auto line =
        1 + std::count(content.begin(), content.begin() + static_cast<long>(bad), '\n');
    result.problems.push_back(Problem(StrictProblem::NotText, static_cast<int>(line)));
    return result;
  }
  std::array<int, kParameterFieldCount> givenOn{};
  ForEachLine(content, [&](std::string_view line, int number) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) return;  // blank
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      result.problems.push_back(Problem(StrictProblem::NoEquals, number, line));
      return;
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    const ParameterField* field = FindField(key);
    if (field == nullptr) {
      result.problems.push_back(
          Problem(StrictProblem::UnknownKey, number, key, {}, 0, ResemblingField(key)));
      return;
    }
    const auto index = static_cast<std::size_t>(field - kParameterFields);
    if (givenOn[index] != 0) {
      result.problems.push_back(
          Problem(StrictProblem::RepeatedKey, number, key, {}, givenOn[index], field));
      return;
    }
    givenOn[index] = number;
    result.values[index] = StrictValue(*field, value);
    if (!result.values[index]) {
      result.problems.push_back(Problem(StrictProblem::NotAValue, number, key, value, 0, field));
    }
  });
  const bool anyKey =
      std::any_of(givenOn.begin(), givenOn.end(), [](int line) { return line != 0; });
  if (!anyKey && result.problems.empty())
    result.problems.push_back(Problem(StrictProblem::NoKnownKey, 0));
  return result;
}

}  // namespace kolvasko
