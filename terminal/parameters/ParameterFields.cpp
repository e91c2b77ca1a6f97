#include "terminal/parameters/ParameterFields.h"

#include <cstdint>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {
namespace {

constexpr bool KeysAreUnique() {
  for (std::size_t i = 0; i < kParameterFieldCount; ++i) {
    if (kParameterFields[i].key.empty()) return false;
    for (std::size_t j = i + 1; j < kParameterFieldCount; ++j) {
      if (kParameterFields[i].key == kParameterFields[j].key) return false;
    }
  }
  return true;
}

constexpr bool ControlIdsAreUnique() {
  for (std::size_t i = 0; i < kParameterFieldCount; ++i) {
    for (std::size_t j = i + 1; j < kParameterFieldCount; ++j) {
      if (kParameterFields[i].controlId == kParameterFields[j].controlId) return false;
    }
  }
  return true;
}

constexpr bool OneMemberEach() {
  for (const ParameterField& f : kParameterFields) {
    const int set =
        (f.member.real != nullptr) + (f.member.integer != nullptr) + (f.member.byte != nullptr);
    if (set != 1) return false;
    // A real value in a real member; whole numbers in whole-number members.
    if ((f.kind == FieldKind::Real) != (f.member.real != nullptr)) return false;
  }
  return true;
}

// Every field within the 32 bytes, no two sharing a byte.
constexpr bool ImageBytesApart() {
  std::array<bool, std::tuple_size_v<ParameterImage>> used{};
  for (const ParameterField& f : kParameterFields) {
    if (f.width < 1 || f.offset < 0 || f.offset + f.width > static_cast<int>(used.size()))
      return false;
    if (f.codec != ImageCodec::Fixed && f.width != 1) return false;
    for (int b = f.offset; b < f.offset + f.width; ++b) {
      if (used[static_cast<std::size_t>(b)]) return false;
      used[static_cast<std::size_t>(b)] = true;
    }
  }
  return true;
}

// Every value of a field's range fits its bytes.
constexpr bool RangesFitTheirBytes() {
  for (const ParameterField& f : kParameterFields) {
    double limit = 1;
    for (int b = 0; b < f.width; ++b) limit *= 256;
    switch (f.codec) {
      case ImageCodec::Fixed:
        if (!f.ranged || f.low < 0 || f.high * f.scale >= limit) return false;
        break;
      case ImageCodec::Reciprocal:
        if (!f.ranged || f.low <= 0 || f.scale / f.low >= limit) return false;
        break;
      case ImageCodec::LowByte:
        break;
    }
  }
  return true;
}

// A field without a range says which values the terminal writes for it, so a strict reading of
// a file can refuse the others.
constexpr bool UnrangedFieldsNameTheirValues() {
  for (const ParameterField& f : kParameterFields) {
    if (!f.ranged && f.written.high <= f.written.low && f.written.bits == 0) return false;
  }
  return true;
}

// Decimals only for real values; a label comes with its translation; the edits' keyboard order
// is 0, 1, 2 … without gaps.
constexpr bool FormRowsAreWhole() {
  std::array<bool, kEditFieldCount> tabs{};
  int modeFields = 0;
  int routeFields = 0;
  for (const ParameterField& f : kParameterFields) {
    if (f.kind != FieldKind::Real && f.decimals != 0) return false;
    if ((f.label == nullptr) != (f.englishText == nullptr)) return false;
    modeFields += f.control == FormControl::ModeBits;
    routeFields += f.control == FormControl::Route;
    if (f.control != FormControl::Edit) continue;
    if (f.place.tab < 0 || f.place.tab >= static_cast<int>(tabs.size())) return false;
    if (tabs[static_cast<std::size_t>(f.place.tab)]) return false;
    tabs[static_cast<std::size_t>(f.place.tab)] = true;
    if ((f.label == nullptr) != (f.place.labelW == 0)) return false;
  }
  return modeFields == 1 && routeFields == 1;
}

static_assert(KeysAreUnique(), "every key once");
static_assert(ControlIdsAreUnique(), "every control id once");
static_assert(OneMemberEach(), "one GainSet member of the field's kind per field");
static_assert(ImageBytesApart(), "fields within the parameter image, no byte shared");
static_assert(RangesFitTheirBytes(), "every value of a range fits its bytes");
static_assert(UnrangedFieldsNameTheirValues(), "a field without a range names its values");
static_assert(FormRowsAreWhole(), "form rows: decimals, labels, keyboard order");

}  // namespace

void SetFieldValue(const ParameterField& field, GainSet& gains, double value) {
  if (field.member.real) {
    gains.*field.member.real = value;
  } else if (field.member.integer) {
    gains.*field.member.integer = static_cast<std::int32_t>(value);
  } else {
    gains.*field.member.byte = static_cast<std::uint8_t>(static_cast<std::int32_t>(value) & 0xFF);
  }
}

bool FieldInRange(const ParameterField& field, const GainSet& gains) {
  if (!field.ranged) return true;
  // Not-a-number compares false with every bound, so it is out of range, as are the infinities.
  const double value = FieldValue(field, gains);
  return field.low <= value && value <= field.high;
}

}  // namespace kolvasko
