#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kolvasko {

// The tuning values of the robot's balance and line-trace controller; ParameterFields.h gives
// each its key, its bytes in the parameter image, its range and its control in the form.
struct GainSet {
  double Gain_GY_P = 10.0;
  double Gain_GY_D = 5.0;
  double Gain_GY_I = 2.2;
  double Gain_EN_P = 2.8;
  double Gain_EN_D = 0.4;
  double Line_Gain_P1 = 0.5;
  double Line_Gain_P2 = 1.0;
  double Line_Gain_P3 = 1.5;
  double Line_Gain_D1 = 0.5;
  double Line_Gain_D2 = 1.0;
  double Line_Gain_D3 = 1.5;
  std::int32_t Line_Speed = 25;
  std::int32_t Log_OutMode = 0;
  std::uint8_t Mode = 0;
  // The game-pad speed as entered in the form, so the range check sees what the user typed
  // (300 is out of range, not 44). Values from the robot or a file are 0 to 255; files and the
  // parameter image keep its low 8 bits.
  std::int32_t Pad_Spd = 40;

  bool operator==(const GainSet&) const = default;
};

// The 32 bytes at robot addresses 0x00 to 0x1F.
using ParameterImage = std::array<std::uint8_t, 32>;

// Range-checks every field that has a range and encodes; nullopt when any is out of range.
std::optional<ParameterImage> EncodeParameterImage(const GainSet& gains);
// Decodes every field. An image byte 12 of 0 (no game-pad speed) decodes as Pad_Spd 0,
// which a later encoding rejects.
GainSet DecodeParameterImage(const ParameterImage& image);

}  // namespace kolvasko
