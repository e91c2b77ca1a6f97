#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// The latest value of every channel as received from the robot: 32-bit floats widened to double.
struct LatestValues {
  ChannelRow values{};
};

// The process's one set of latest values: all 0.0 at start, never reset, so a live view begins
// with what the previous one left. Only the poller of the running live view touches it.
LatestValues& ProcessLatestValues();

// One USB request: the command letter, which tags its reply too, and the channels of the reply's
// values in their order.
struct UsbGroup {
  char command;
  std::array<int, kChannelCount> channels;
  int channelCount;
};

// The USB requests, in the order a tick sends them: one per tag of the channel table, in the
// order of the tags' first channels.
inline constexpr auto kUsbGroups = [] {
  constexpr std::size_t kCount = [] {
    std::size_t count = 0;
    for (std::size_t k = 0; k < kChannels.size(); ++k) {
      bool first = true;
      for (std::size_t j = 0; j < k; ++j)
        first = first && kChannels[j].usbTag != kChannels[k].usbTag;
      if (first) ++count;
    }
    return count;
  }();
  std::array<UsbGroup, kCount> groups{};
  std::size_t count = 0;
  for (const ChannelSpec& c : kChannels) {
    std::size_t g = 0;
    while (g < count && groups[g].command != c.usbTag) ++g;
    if (g == count) groups[count++].command = c.usbTag;
    groups[g].channels[static_cast<std::size_t>(c.usbPosition - 1)] =
        static_cast<int>(&c - kChannels.data());
    ++groups[g].channelCount;
  }
  return groups;
}();

// The size of the poller's receive buffer: one read asks for at most this many bytes.
inline constexpr int kReceiveBufferSize = 1024;

// The infrared request for a captured channel index (an item of kIdChannelCombo); empty for an
// index the combo box does not have.
std::string_view InfraredCommand(int channelIndex);

// The captured channel index (an item of kIdChannelCombo) whose infrared request asks for
// `channel`; -1 for none.
int InfraredIndexOfChannel(int channel);

// Decodes a reply to a USB request (the bytes one read returned) into `latest`: a tag letter,
// then ':' and a four-byte big-endian float per value, stored by the tag. A reply of exactly the
// robot's layout for its tag (as many values as the channel table places under it) is read at the
// values' fixed places, whatever their bytes; any other reply is split into tokens at ':' up to its
// first zero byte. Only the received bytes are parsed; a short token is completed with zeros.
void ParseUsbReply(std::span<const std::uint8_t> received, LatestValues& latest);
// Decodes a reply to an infrared request: a two-character tag, ':' and one value; read at fixed
// places when it is exactly that, split into tokens otherwise.
void ParseInfraredReply(std::span<const std::uint8_t> received, LatestValues& latest);

}  // namespace kolvasko
