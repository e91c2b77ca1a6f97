#include "terminal/files/ParameterText.h"

#include <array>

#include "terminal/text/NumberText.h"

namespace kolvasko {
namespace {

// One line of the file: its key, how a value is stored into the GainSet and how it is written.
struct ParameterField {
  const char* key;
  void (*store)(GainSet& gains, const std::string& value);
  std::string (*format)(const GainSet& gains);
};

// A double written as "%f" and read as atof reads it.
template <double GainSet::*member>
ParameterField RealField(const char* key) {
  return {key, [](GainSet& g, const std::string& v) { g.*member = CAtof(v); },
          [](const GainSet& g) { return FormatFixed(g.*member, 6); }};
}

// The fifteen lines in the order they are written.
const std::array<ParameterField, 15> kFields = {
    RealField<&GainSet::Gain_GY_P>("Gain_GY_P"),
    RealField<&GainSet::Gain_GY_D>("Gain_GY_D"),
    RealField<&GainSet::Gain_GY_I>("Gain_GY_I"),
    RealField<&GainSet::Gain_EN_P>("Gain_EN_P"),
    RealField<&GainSet::Gain_EN_D>("Gain_EN_D"),
    RealField<&GainSet::Line_Gain_P1>("Line_Gain_P1"),
    RealField<&GainSet::Line_Gain_P2>("Line_Gain_P2"),
    RealField<&GainSet::Line_Gain_P3>("Line_Gain_P3"),
    RealField<&GainSet::Line_Gain_D1>("Line_Gain_D1"),
    RealField<&GainSet::Line_Gain_D2>("Line_Gain_D2"),
    RealField<&GainSet::Line_Gain_D3>("Line_Gain_D3"),
    ParameterField{"Line_Speed", [](GainSet& g, const std::string& v) { g.Line_Speed = CAtoi(v); },
                   [](const GainSet& g) { return std::to_string(g.Line_Speed); }},
    ParameterField{"Log_OutMode",
                   [](GainSet& g, const std::string& v) { g.Log_OutMode = CAtoi(v); },
                   [](const GainSet& g) { return std::to_string(g.Log_OutMode); }},
    ParameterField{"Mode",
                   [](GainSet& g, const std::string& v) {
                     g.Mode = static_cast<std::uint8_t>(CAtoi(v) & 0xFF);
                   },
                   [](const GainSet& g) { return std::to_string(g.Mode); }},
    // The form keeps the game-pad speed as typed; a file holds its low 8 bits, as the robot does.
    ParameterField{"Pad_Spd", [](GainSet& g, const std::string& v) { g.Pad_Spd = CAtoi(v) & 0xFF; },
                   [](const GainSet& g) { return std::to_string(g.Pad_Spd & 0xFF); }},
};

}  // namespace

void ApplyParameterLine(std::string_view line, GainSet& gains) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;  // no key at all
  const std::string_view key = line.substr(0, equals);
  std::string value;
  for (const char c : line.substr(equals)) {
    if (c != '=' && c != ' ') value.push_back(c);
  }
  for (const auto& field : kFields) {
    if (key == field.key) field.store(gains, value);
  }
}

GainSet ParseParameterText(std::string_view content, GainSet gains) {
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ApplyParameterLine(line, gains);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return gains;
}

std::array<std::string_view, 15> ParameterKeys() {
  std::array<std::string_view, 15> keys;
  for (std::size_t i = 0; i < kFields.size(); ++i) keys[i] = kFields[i].key;
  return keys;
}

std::array<std::string, 15> FormatParameterValues(const GainSet& gains) {
  std::array<std::string, 15> values;
  for (std::size_t i = 0; i < kFields.size(); ++i) values[i] = kFields[i].format(gains);
  return values;
}

std::string FormatParameterText(const GainSet& gains) {
  std::string text;
  for (const auto& field : kFields) {
    text += field.key;
    text += '=';
    text += field.format(gains);
    text += "\r\n";
  }
  return text;
}

}  // namespace kolvasko
