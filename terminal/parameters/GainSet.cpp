#include "terminal/parameters/GainSet.h"

#include <cmath>

namespace kolvasko {
namespace {

// Not-a-number compares false with every bound, so it is out of range, as are the infinities.
bool InRange(double v, double low, double high) { return low <= v && v <= high; }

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

void PutU16(ParameterImage& image, std::size_t offset, double gain) {
  const std::uint32_t t = Scaled(gain, 1000.0);
  image[offset] = static_cast<std::uint8_t>(t >> 8);
  image[offset + 1] = static_cast<std::uint8_t>(t & 0xFF);
}

double GetU16(const ParameterImage& image, std::size_t offset) {
  return (image[offset] * 256 + image[offset + 1]) / 1000.0;
}

}  // namespace

std::optional<ParameterImage> EncodeParameterImage(const GainSet& g) {
  constexpr double kGainMax = 65.535;
  constexpr double kLineMax = 25.5;
  const bool valid = InRange(g.Gain_EN_P, 0, kGainMax) && InRange(g.Gain_EN_D, 0, kGainMax) &&
                     InRange(g.Gain_GY_P, 0, kGainMax) && InRange(g.Gain_GY_I, 0, kGainMax) &&
                     InRange(g.Gain_GY_D, 0, kGainMax) && g.Line_Speed >= 0 &&
                     g.Line_Speed <= 255 && g.Pad_Spd >= 6 && g.Pad_Spd <= 64 &&
                     InRange(g.Line_Gain_P1, 0, kLineMax) && InRange(g.Line_Gain_P2, 0, kLineMax) &&
                     InRange(g.Line_Gain_P3, 0, kLineMax) && InRange(g.Line_Gain_D1, 0, kLineMax) &&
                     InRange(g.Line_Gain_D2, 0, kLineMax) && InRange(g.Line_Gain_D3, 0, kLineMax);
  if (!valid) return std::nullopt;

  ParameterImage image;
  image.fill(0xFF);
  PutU16(image, 0, g.Gain_EN_P);
  PutU16(image, 2, g.Gain_EN_D);
  PutU16(image, 4, g.Gain_GY_I);
  PutU16(image, 6, g.Gain_GY_P);
  PutU16(image, 8, g.Gain_GY_D);
  image[10] = g.Mode;
  image[12] = static_cast<std::uint8_t>(1280 / g.Pad_Spd);
  const double lines[] = {g.Line_Gain_P1, g.Line_Gain_P2, g.Line_Gain_P3,
                          g.Line_Gain_D1, g.Line_Gain_D2, g.Line_Gain_D3};
  for (std::size_t i = 0; i < 6; ++i)
    image[13 + i] = static_cast<std::uint8_t>(Scaled(lines[i], 10.0));
  image[19] = static_cast<std::uint8_t>(g.Line_Speed & 0xFF);
  image[20] = static_cast<std::uint8_t>(g.Log_OutMode & 0xFF);
  return image;
}

GainSet DecodeParameterImage(const ParameterImage& image) {
  GainSet g;
  g.Mode = image[10];
  g.Gain_EN_P = GetU16(image, 0);
  g.Gain_EN_D = GetU16(image, 2);
  g.Gain_GY_I = GetU16(image, 4);
  g.Gain_GY_P = GetU16(image, 6);
  g.Gain_GY_D = GetU16(image, 8);
  g.Pad_Spd = image[12] == 0 ? 0 : (1280 / image[12]) & 0xFF;
  g.Line_Gain_P1 = image[13] / 10.0;
  g.Line_Gain_P2 = image[14] / 10.0;
  g.Line_Gain_P3 = image[15] / 10.0;
  g.Line_Gain_D1 = image[16] / 10.0;
  g.Line_Gain_D2 = image[17] / 10.0;
  g.Line_Gain_D3 = image[18] / 10.0;
  g.Line_Speed = image[19];
  g.Log_OutMode = image[20];
  return g;
}

}  // namespace kolvasko
