#pragma once

#include <array>
#include <cstdint>

namespace kolvasko {

// The nine telemetry channels. The index is the position in the latest values, in the sample
// history and in a CSV row.
enum TelemetryChannel : int {
  kGyI = 0,    // body angle
  kGyP = 1,    // angular velocity
  kGyD = 2,    // angular acceleration
  kEncPL = 3,  // left wheel position
  kEncPR = 4,  // right wheel position
  kEncDL = 5,  // left wheel speed
  kEncDR = 6,  // right wheel speed
  kOutL = 7,   // left wheel output
  kOutR = 8,   // right wheel output
};

inline constexpr int kChannelCount = 9;

// One value per channel, in channel order.
using ChannelRow = std::array<double, kChannelCount>;
using ChannelFlags = std::array<bool, kChannelCount>;

// CSV column names.
inline constexpr std::array<const char*, kChannelCount> kChannelNames = {
    "gy_I", "gy_P", "gy_D", "enc_P_L", "enc_P_R", "enc_D_L", "enc_D_R", "out_L", "out_R"};

struct Rgb {
  std::uint8_t red, green, blue;
};

// Trace and swatch colour of each channel.
inline constexpr std::array<Rgb, kChannelCount> kChannelColours = {{
    {255, 0, 0},
    {255, 128, 0},
    {128, 0, 0},
    {0, 128, 0},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 128},
    {128, 0, 255},
}};

// Traces are drawn in this order, later ones over earlier ones.
inline constexpr std::array<int, kChannelCount> kDrawOrder = {0, 1, 2, 5, 6, 3, 4, 8, 7};

}  // namespace kolvasko
