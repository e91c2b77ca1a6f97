#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Translation.h"

namespace kolvasko {

// The poller asks the robot for its values once per tick, and the live view draws a frame and
// logs a row per tick: every sample of the history and every row of the log is one tick apart.
inline constexpr std::int64_t kTickPeriodMs = 20;

struct Rgb {
  std::uint8_t red, green, blue;
};

// One telemetry channel: how the robot is asked for it, how it is shown and how it is logged.
struct ChannelSpec {
  std::string_view name;          // CSV column, and the command line's name of the channel
  const char* label;              // the graph window's check box, and the read-out's line
  Rgb colour;                     // trace and swatch
  int drawRank;                   // traces are drawn in rising rank, later ones over earlier ones
  bool shownAtFirst;              // the check box's state when the terminal starts
  std::string_view defaultScale;  // the scale combo box's item at start
  char usbTag;                    // the USB request letter, which tags its reply too
  int usbPosition;                // the value's place in that reply, from 1
  std::string_view infraredCommand;  // the infrared request; its first two bytes tag the reply
  int comboIndex;          // the item of kIdChannelCombo that captures the channel over infrared
  const char* comboLabel;  // that item's text
};

// The telemetry channels. The index of a row is the channel's position in the latest values, in
// the sample history and in a CSV row. A new channel is one row here, its texts' translations and
// its controls' place in the graph window; the reply decoder, the poller's requests, the graph's
// controls and defaults, the trace order, the channel combo box, the parameter file's route range
// and the CSV log follow this table. The combo box's texts for the two outputs name the other
// wheel: its items are in the order of the robot's command table, whose "o0" answers the left
// output.
// Each row: name, label, colour, draw rank, shown at first, default scale; USB tag and place;
// infrared request, combo box index and text.
// clang-format off
inline constexpr auto kChannels = std::to_array<ChannelSpec>({
    {"gy_I", WENDRIX_TEXT("Kolvasko", "角度"), {255, 0, 0}, 0, true, "0.5",
     'g', 3, "g0\r\n", 0, WENDRIX_TEXT("Kolvasko", "角度")},
    {"gy_P", WENDRIX_TEXT("Kolvasko", "角速度 "), {255, 128, 0}, 1, false, "0.5",
     'g', 2, "g1\r\n", 1, WENDRIX_TEXT("Kolvasko", "角速度")},
    {"gy_D", WENDRIX_TEXT("Kolvasko", "角加速度"), {128, 0, 0}, 2, false, "0.5",
     'g', 1, "g2\r\n", 2, WENDRIX_TEXT("Kolvasko", "角加速度")},
    {"enc_P_L", WENDRIX_TEXT("Kolvasko", "左車輪位置"), {0, 128, 0}, 5, false, "0.5",
     'l', 1, "l0\r\n", 4, WENDRIX_TEXT("Kolvasko", "左車輪位置")},
    {"enc_P_R", WENDRIX_TEXT("Kolvasko", "右車輪位置"), {0, 0, 255}, 6, false, "0.5",
     'm', 1, "m0\r\n", 3, WENDRIX_TEXT("Kolvasko", "右車輪位置")},
    {"enc_D_L", WENDRIX_TEXT("Kolvasko", "左車輪速度"), {0, 255, 0}, 3, false, "0.5",
     'l', 2, "l1\r\n", 6, WENDRIX_TEXT("Kolvasko", "左車輪速度")},
    {"enc_D_R", WENDRIX_TEXT("Kolvasko", "右車輪速度"), {0, 255, 255}, 4, false, "0.5",
     'm', 2, "m1\r\n", 5, WENDRIX_TEXT("Kolvasko", "右車輪速度")},
    {"out_L", WENDRIX_TEXT("Kolvasko", "左車輪出力"), {255, 0, 128}, 8, false, "0.5",
     'o', 1, "o0\r\n", 7, WENDRIX_TEXT("Kolvasko", "右出力")},
    {"out_R", WENDRIX_TEXT("Kolvasko", "右車輪出力"), {128, 0, 255}, 7, false, "0.5",
     'o', 2, "o1\r\n", 8, WENDRIX_TEXT("Kolvasko", "左出力")},
});
// clang-format on

inline constexpr int kChannelCount = static_cast<int>(kChannels.size());

// One value per channel, in channel order.
using ChannelRow = std::array<double, kChannelCount>;
using ChannelFlags = std::array<bool, kChannelCount>;

// The channel of a CSV column name; the build fails for a name the table does not have.
consteval int ChannelNamed(std::string_view name) {
  for (int k = 0; k < kChannelCount; ++k) {
    if (kChannels[static_cast<std::size_t>(k)].name == name) return k;
  }
  throw "no telemetry channel of that name";
}

// The channels the code refers to by name.
enum TelemetryChannel : int {
  kGyI = ChannelNamed("gy_I"),       // body angle
  kGyP = ChannelNamed("gy_P"),       // angular velocity
  kGyD = ChannelNamed("gy_D"),       // angular acceleration
  kEncPL = ChannelNamed("enc_P_L"),  // left wheel position
  kEncPR = ChannelNamed("enc_P_R"),  // right wheel position
  kEncDL = ChannelNamed("enc_D_L"),  // left wheel speed
  kEncDR = ChannelNamed("enc_D_R"),  // right wheel speed
  kOutL = ChannelNamed("out_L"),     // left wheel output
  kOutR = ChannelNamed("out_R"),     // right wheel output
};

// A column of the table as an array in channel order.
template <typename Value>
consteval std::array<Value, kChannelCount> ChannelColumn(Value ChannelSpec::*member) {
  std::array<Value, kChannelCount> column{};
  for (std::size_t k = 0; k < kChannels.size(); ++k) column[k] = kChannels[k].*member;
  return column;
}

// Trace and swatch colour of each channel.
inline constexpr std::array<Rgb, kChannelCount> kChannelColours =
    ChannelColumn(&ChannelSpec::colour);

// The channels in the order their traces are drawn, later ones over earlier ones.
inline constexpr std::array<int, kChannelCount> kDrawOrder = [] {
  std::array<int, kChannelCount> order{};
  order.fill(-1);
  for (int k = 0; k < kChannelCount; ++k) {
    const int rank = kChannels[static_cast<std::size_t>(k)].drawRank;
    if (rank < 0 || rank >= kChannelCount || order[static_cast<std::size_t>(rank)] >= 0) {
      throw "draw ranks must be 0 to the channel count - 1, each once";
    }
    order[static_cast<std::size_t>(rank)] = k;
  }
  return order;
}();

// The channel of each item of kIdChannelCombo, in the combo box's order.
inline constexpr std::array<int, kChannelCount> kComboChannels = [] {
  std::array<int, kChannelCount> channels{};
  channels.fill(-1);
  for (int k = 0; k < kChannelCount; ++k) {
    const int index = kChannels[static_cast<std::size_t>(k)].comboIndex;
    if (index < 0 || index >= kChannelCount || channels[static_cast<std::size_t>(index)] >= 0) {
      throw "combo indices must be 0 to the channel count - 1, each once";
    }
    channels[static_cast<std::size_t>(index)] = k;
  }
  return channels;
}();

// The number of values a USB reply tagged `tag` carries; 0 for a tag the robot does not send.
constexpr int UsbValueCount(char tag) {
  return static_cast<int>(std::count_if(kChannels.begin(), kChannels.end(),
                                        [tag](const ChannelSpec& c) { return c.usbTag == tag; }));
}

// Every USB reply carries its channels' values at places 1 to its value count, one each; every
// infrared request is a tag letter, a digit and CR LF, each request and tag once; every name once.
consteval bool ChannelTableIsConsistent() {
  for (const ChannelSpec& c : kChannels) {
    if (c.usbPosition < 1 || c.usbPosition > UsbValueCount(c.usbTag)) return false;
    const std::string_view ir = c.infraredCommand;
    if (ir.size() != 4 || ir[1] < '0' || ir[1] > '9' || ir.substr(2) != "\r\n") return false;
    for (const ChannelSpec& d : kChannels) {
      if (&c == &d) continue;
      if (c.usbTag == d.usbTag && c.usbPosition == d.usbPosition) return false;
      if (c.infraredCommand.substr(0, 2) == d.infraredCommand.substr(0, 2)) return false;
      if (c.name == d.name) return false;
    }
  }
  return true;
}
static_assert(ChannelTableIsConsistent(), "a USB place, infrared request or name is out of order");

}  // namespace kolvasko
