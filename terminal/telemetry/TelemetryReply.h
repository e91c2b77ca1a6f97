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

// One USB request: the command letter and the channels whose check flags select it.
struct UsbGroup {
  char command;
  std::array<int, 3> channels;
  int channelCount;
};

// The four USB requests, in the order a tick sends them.
inline constexpr std::array<UsbGroup, 4> kUsbGroups = {{
    {'g', {kGyI, kGyP, kGyD}, 3},
    {'l', {kEncPL, kEncDL, 0}, 2},
    {'m', {kEncPR, kEncDR, 0}, 2},
    {'o', {kOutL, kOutR, 0}, 2},
}};

// The size of the poller's receive buffer: one read asks for at most this many bytes.
inline constexpr int kReceiveBufferSize = 1024;

// The infrared request for a captured channel index; empty outside 0 to 8.
std::string_view InfraredCommand(int channelIndex);

// The captured channel index whose infrared request asks for `channel`; -1 for none.
int InfraredIndexOfChannel(int channel);

// Decodes a reply to a USB request (the bytes one read returned) into `latest`: a tag letter,
// then ':' and a four-byte big-endian float per value, stored by the tag. A reply of exactly the
// robot's layout for its tag (three values for "g", two for "l", "m", "o") is read at the values'
// fixed places, whatever their bytes; any other reply is split into tokens at ':' up to its
// first zero byte. Only the received bytes are parsed; a short token is completed with zeros.
void ParseUsbReply(std::span<const std::uint8_t> received, LatestValues& latest);
// Decodes a reply to an infrared request: a two-character tag, ':' and one value; read at fixed
// places when it is exactly that, split into tokens otherwise.
void ParseInfraredReply(std::span<const std::uint8_t> received, LatestValues& latest);

}  // namespace kolvasko
