#include "terminal/parameters/GainSet.h"

#include <algorithm>
#include <cmath>

#include "terminal/parameters/ParameterFields.h"

namespace kolvasko {
namespace {

// A value decoded from step n, shown in the form and read back, comes back as n × step give or
// take a rounding error of a few units in the last place (about 1e-11 of a step at 65535
// steps); a value within this much below the next step is taken as that step.
constexpr double kStepTolerance = 1e-9;

// value × scale in double precision, truncated toward zero (never rounded), except that a
// product within kStepTolerance below a whole step in magnitude counts as that step.
std::uint32_t Scaled(double value, double scale) {
  const double steps = value * scale;
  return static_cast<std::uint32_t>(std::trunc(steps + std::copysign(kStepTolerance, steps)));
}

// The field's bytes, most significant first, as one unsigned number.
std::uint32_t Raw(const ParameterField& field, const ParameterImage& image) {
  std::uint32_t raw = 0;
  for (int b = 0; b < field.width; ++b)
    raw = raw * 256 + image[static_cast<std::size_t>(field.offset + b)];
  return raw;
}

void PutRaw(const ParameterField& field, std::uint32_t raw, ParameterImage& image) {
  for (int b = field.width - 1; b >= 0; --b) {
    image[static_cast<std::size_t>(field.offset + b)] = static_cast<std::uint8_t>(raw & 0xFF);
    raw >>= 8;
  }
}

void Encode(const ParameterField& field, const GainSet& gains, ParameterImage& image) {
  const double value = FieldValue(field, gains);
  switch (field.codec) {
    case ImageCodec::Fixed:
      PutRaw(field, Scaled(value, field.scale), image);
      break;
    case ImageCodec::Reciprocal:  // the range keeps the divisor above 0
      PutRaw(field,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(field.scale) /
                                        static_cast<std::int32_t>(value)),
             image);
      break;
    case ImageCodec::LowByte:
      PutRaw(field, static_cast<std::uint32_t>(static_cast<std::int32_t>(value) & 0xFF), image);
      break;
  }
}

void Decode(const ParameterField& field, const ParameterImage& image, GainSet& gains) {
  const std::uint32_t raw = Raw(field, image);
  switch (field.codec) {
    case ImageCodec::Fixed:
      SetFieldValue(field, gains, raw / field.scale);
      break;
    case ImageCodec::Reciprocal:  // a byte of 0 has no quotient: 0, which the range rejects
      SetFieldValue(field, gains,
                    raw == 0 ? 0 : (static_cast<std::uint32_t>(field.scale) / raw) & 0xFF);
      break;
    case ImageCodec::LowByte:
      SetFieldValue(field, gains, raw);
      break;
  }
}

}  // namespace

std::optional<ParameterImage> EncodeParameterImage(const GainSet& gains) {
  const bool valid = std::all_of(std::begin(kParameterFields), std::end(kParameterFields),
                                 [&](const ParameterField& f) { return FieldInRange(f, gains); });
  if (!valid) return std::nullopt;

  ParameterImage image;
  image.fill(0xFF);
  for (const ParameterField& field : kParameterFields) Encode(field, gains, image);
  return image;
}

GainSet DecodeParameterImage(const ParameterImage& image) {
  GainSet gains;
  for (const ParameterField& field : kParameterFields) Decode(field, image, gains);
  return gains;
}

}  // namespace kolvasko
