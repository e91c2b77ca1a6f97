#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/Translation.h"
#include "terminal/parameters/GainSet.h"
#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// How a field's value is held and how a parameter file writes and reads it.
enum class FieldKind {
  Real,     // a decimal number: written as "%f", read as atof reads it
  Integer,  // a signed 32-bit whole number: written as "%d", read as atoi reads it
  Byte,     // a whole number from 0 to 255: written as "%d", the low 8 bits of what atoi reads
};

// How a field's value is stored in the parameter image.
enum class ImageCodec {
  Fixed,       // value × scale truncated toward zero, `width` bytes, most significant first
  Reciprocal,  // the integer quotient scale / value, one byte
  LowByte,     // the low 8 bits of the value, one byte
};

// The controls of the main window a field is shown in.
enum class FormControl {
  Edit,      // one edit field, `decimals` digits after the point (0: a whole number)
  ModeBits,  // the mode radio group and the graph display check box: the Mode bit field
  Route,     // the route radio group and the channel combo box: the telemetry route
};

// Where a field's edit and its label stand in the main window, in dialog units.
struct FormPlace {
  int tab;  // the edit's position in the keyboard order among the edits
  int x, y, w, h;
  bool rightAligned;
  int labelX, labelW;  // the label stands left of the edit, as high as it; labelW 0: no label
};

// Where the value of a field lives in the GainSet; exactly one member pointer is set.
struct GainMember {
  double GainSet::*real = nullptr;
  std::int32_t GainSet::*integer = nullptr;
  std::uint8_t GainSet::*byte = nullptr;
};
constexpr GainMember Member(double GainSet::*m) { return {m, nullptr, nullptr}; }
constexpr GainMember Member(std::int32_t GainSet::*m) { return {nullptr, m, nullptr}; }
constexpr GainMember Member(std::uint8_t GainSet::*m) { return {nullptr, nullptr, m}; }

// The values the terminal itself writes into a file for a field it does not range-check
// (the form produces only these); `bits` non-zero: only combinations of these bits.
struct WrittenValues {
  int low, high;
  int bits;
};

// One field of the GainSet: its key in the parameter file, its place in the parameter image, its
// range, its control in the main window and the label shown beside it.
struct ParameterField {
  std::string_view key;
  GainMember member;
  FieldKind kind;
  int offset;  // in the parameter image
  ImageCodec codec;
  double scale;
  int width;  // bytes in the parameter image
  bool ranged;
  double low, high;  // the valid range, bounds included, when `ranged`
  WrittenValues written;
  FormControl control;
  int controlId;
  int decimals;             // shown in the form
  const char* label;        // Japanese, shown beside the edit; nullptr: none of its own
  const char* englishText;  // the label's English translation
  FormPlace place;
};

// No range: the values a form or a decoded byte can give.
inline constexpr WrittenValues kAnyValue{0, 0, 0};

// The fields in the order of the parameter file. A new field is one row here (and a member of
// the GainSet) plus its label's translation; the codec, the file, the form, the control ids, the
// dialog and the command line follow this table.
// Each row: key, GainSet member, kind; image offset, codec, scale, width; ranged, low, high,
// values written when not ranged; control, control id, decimals; label, English text; place of
// the edit and label (tab, x, y, w, h, right-aligned, label x, label w).
// clang-format off
inline constexpr ParameterField kParameterFields[] = {
    {"Gain_GY_P", Member(&GainSet::Gain_GY_P), FieldKind::Real, 6, ImageCodec::Fixed, 1000.0, 2,
     true, 0, 65.535, kAnyValue, FormControl::Edit, 1009, 4,
     WENDRIX_TEXT("Kolvasko", "本体角速度（比例）"), "Body rate (P)", {1, 94, 104, 68, 14, true, 15, 78}},
    {"Gain_GY_D", Member(&GainSet::Gain_GY_D), FieldKind::Real, 8, ImageCodec::Fixed, 1000.0, 2,
     true, 0, 65.535, kAnyValue, FormControl::Edit, 1012, 4,
     WENDRIX_TEXT("Kolvasko", "本体角加速度（微分）"), "Body accel. (D)", {2, 94, 122, 68, 14, true, 15, 78}},
    {"Gain_GY_I", Member(&GainSet::Gain_GY_I), FieldKind::Real, 4, ImageCodec::Fixed, 1000.0, 2,
     true, 0, 65.535, kAnyValue, FormControl::Edit, 1008, 4,
     WENDRIX_TEXT("Kolvasko", "本体角度（積分）"), "Body angle (I)", {0, 94, 85, 68, 14, true, 15, 78}},
    {"Gain_EN_P", Member(&GainSet::Gain_EN_P), FieldKind::Real, 0, ImageCodec::Fixed, 1000.0, 2,
     true, 0, 65.535, kAnyValue, FormControl::Edit, 1006, 4,
     WENDRIX_TEXT("Kolvasko", "位置（積分）"), "Position (I)", {3, 248, 82, 68, 14, true, 184, 62}},
    {"Gain_EN_D", Member(&GainSet::Gain_EN_D), FieldKind::Real, 2, ImageCodec::Fixed, 1000.0, 2,
     true, 0, 65.535, kAnyValue, FormControl::Edit, 1007, 4,
     WENDRIX_TEXT("Kolvasko", "速度（比例）"), "Speed (P)", {4, 248, 102, 68, 14, true, 184, 62}},
    {"Line_Gain_P1", Member(&GainSet::Line_Gain_P1), FieldKind::Real, 13, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1025, 1,
     nullptr, nullptr, {7, 222, 180, 20, 14, false, 0, 0}},
    {"Line_Gain_P2", Member(&GainSet::Line_Gain_P2), FieldKind::Real, 14, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1026, 1,
     nullptr, nullptr, {8, 249, 180, 20, 14, false, 0, 0}},
    {"Line_Gain_P3", Member(&GainSet::Line_Gain_P3), FieldKind::Real, 15, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1027, 1,
     nullptr, nullptr, {9, 275, 180, 20, 14, false, 0, 0}},
    {"Line_Gain_D1", Member(&GainSet::Line_Gain_D1), FieldKind::Real, 16, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1028, 1,
     nullptr, nullptr, {10, 222, 197, 20, 14, false, 0, 0}},
    {"Line_Gain_D2", Member(&GainSet::Line_Gain_D2), FieldKind::Real, 17, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1029, 1,
     nullptr, nullptr, {11, 249, 197, 20, 14, false, 0, 0}},
    {"Line_Gain_D3", Member(&GainSet::Line_Gain_D3), FieldKind::Real, 18, ImageCodec::Fixed, 10.0, 1,
     true, 0, 25.5, kAnyValue, FormControl::Edit, 1030, 1,
     nullptr, nullptr, {12, 275, 197, 20, 14, false, 0, 0}},
    {"Line_Speed", Member(&GainSet::Line_Speed), FieldKind::Integer, 19, ImageCodec::LowByte, 1, 1,
     true, 0, 255, kAnyValue, FormControl::Edit, 1031, 0,
     WENDRIX_TEXT("Kolvasko", "ライントレースでの速度"), "Line trace speed", {6, 94, 197, 68, 14, false, 18, 75}},
    // 0 for the USB route, 1 to kChannelCount for the infrared channels of the channel combo box.
    {"Log_OutMode", Member(&GainSet::Log_OutMode), FieldKind::Integer, 20, ImageCodec::LowByte, 1, 1,
     false, 0, 0, {0, kChannelCount, 0}, FormControl::Route, 1036, 0,
     nullptr, nullptr, {}},
    // Bit 7: the graph display check; bit 1: line trace.
    {"Mode", Member(&GainSet::Mode), FieldKind::Byte, 10, ImageCodec::LowByte, 1, 1,
     false, 0, 0, {0, 255, 0x82}, FormControl::ModeBits, 1024, 0,
     nullptr, nullptr, {}},
    {"Pad_Spd", Member(&GainSet::Pad_Spd), FieldKind::Byte, 12, ImageCodec::Reciprocal, 1280, 1,
     true, 6, 64, kAnyValue, FormControl::Edit, 1032, 0,
     WENDRIX_TEXT("Kolvasko", "ゲームパッドでの速度"), "Game pad speed", {5, 94, 180, 68, 14, false, 18, 75}},
};
// clang-format on

inline constexpr std::size_t kParameterFieldCount = std::size(kParameterFields);

// The field's value in `gains`, whatever its type.
constexpr double FieldValue(const ParameterField& field, const GainSet& gains) {
  if (field.member.real) return gains.*field.member.real;
  if (field.member.integer) return gains.*field.member.integer;
  return gains.*field.member.byte;
}
// Stores `value` (a whole number for a field that holds one) into the field's member of `gains`;
// a byte member keeps the low 8 bits.
void SetFieldValue(const ParameterField& field, GainSet& gains, double value);
// The field has no range, or its value in `gains` is within it (not-a-number is not).
bool FieldInRange(const ParameterField& field, const GainSet& gains);

// The field of `key`, nullptr when no field has it.
constexpr const ParameterField* FindField(std::string_view key) {
  for (const ParameterField& field : kParameterFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}
// The control id of the field of `key`; the key must be one of the table's.
constexpr int FieldControlId(std::string_view key) { return FindField(key)->controlId; }

// The fields shown in one edit each.
constexpr std::size_t CountEditFields() {
  std::size_t count = 0;
  for (const ParameterField& field : kParameterFields) count += field.control == FormControl::Edit;
  return count;
}
inline constexpr std::size_t kEditFieldCount = CountEditFields();

// The ids of the edit fields, in the table's order.
constexpr std::array<int, kEditFieldCount> EditFieldIds() {
  std::array<int, kEditFieldCount> ids{};
  std::size_t i = 0;
  for (const ParameterField& field : kParameterFields) {
    if (field.control == FormControl::Edit) ids[i++] = field.controlId;
  }
  return ids;
}

}  // namespace kolvasko
