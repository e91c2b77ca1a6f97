// The gain set's range check, encoding and decoding on arbitrary values and images.
#include <cstring>

#include "terminal/parameters/GainSet.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"

WENDRIX_FUZZ_TARGET(gain_set) {
  using kolvasko::DecodeParameterImage;
  using kolvasko::EncodeParameterImage;
  wendrix::fuzz::FuzzInput input(data, size);
  if (input.Byte() & 1) {
    // Any image the robot may hold: decoded and encoded again, it decodes to the same values.
    kolvasko::ParameterImage image{};
    const auto bytes = input.Take(image.size());
    std::memcpy(image.data(), bytes.data(), bytes.size());
    const kolvasko::GainSet decoded = DecodeParameterImage(image);
    if (const auto encoded = EncodeParameterImage(decoded)) {
      FUZZ_CHECK(DecodeParameterImage(*encoded) == decoded);
    }
    return 0;
  }
  // Any values the form may hold: a set that passes the range check encodes to an image that
  // decodes and encodes to that same image.
  kolvasko::GainSet g;
  for (double* field :
       {&g.Gain_GY_P, &g.Gain_GY_D, &g.Gain_GY_I, &g.Gain_EN_P, &g.Gain_EN_D, &g.Line_Gain_P1,
        &g.Line_Gain_P2, &g.Line_Gain_P3, &g.Line_Gain_D1, &g.Line_Gain_D2, &g.Line_Gain_D3}) {
    // Raw bit patterns (NaN, infinities) or values near the ranges, in thousandths.
    const int kind = input.Choice(3);
    if (kind == 1) *field = input.Double();
    if (kind == 2) *field = input.Int32() / 1000.0;
  }
  g.Line_Speed = input.Int32();
  g.Log_OutMode = input.Int32();
  g.Mode = input.Byte();
  g.Pad_Spd = input.Int32();
  const auto image = EncodeParameterImage(g);
  if (!image) return 0;
  const auto again = EncodeParameterImage(DecodeParameterImage(*image));
  FUZZ_CHECK(again && *again == *image);
  return 0;
}
