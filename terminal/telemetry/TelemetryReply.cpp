#include "terminal/telemetry/TelemetryReply.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace kolvasko {

LatestValues& ProcessLatestValues() {
  static LatestValues values;
  return values;
}

std::string_view InfraredCommand(int channelIndex) {
  if (channelIndex < 0 || channelIndex >= kChannelCount) return {};
  const int channel = kComboChannels[static_cast<std::size_t>(channelIndex)];
  return kChannels[static_cast<std::size_t>(channel)].infraredCommand;
}

namespace {

// A value on the wire: four bytes, most significant first, of a single-precision float.
constexpr std::size_t kValueBytes = 4;

double ValueOf(const std::uint8_t* bytes) {
  const std::uint32_t bits = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                             (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return static_cast<double>(std::bit_cast<float>(bits));
}

// The reply as text: the received bytes followed by zeros, so that the four bytes of a value
// starting at any received byte stay within the buffer. The text ends at the first zero byte.
// Tokens are split at ':' one after the other; the ':' ending a token becomes a zero byte as the
// token is taken, which is what a short value read later sees in its place.
class ReplyTokens {
 public:
  explicit ReplyTokens(std::span<const std::uint8_t> received)
      : bytes_(received.begin(), received.end()) {
    const auto zero = std::find(bytes_.begin(), bytes_.end(), std::uint8_t{0});
    end_ = static_cast<std::size_t>(zero - bytes_.begin());
    bytes_.resize(bytes_.size() + 4, 0);
  }

  // The start of the next token, or nullopt when the text has no more.
  std::optional<std::size_t> Next() {
    while (pos_ < end_ && bytes_[pos_] == ':') ++pos_;
    if (pos_ >= end_) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < end_ && bytes_[pos_] != ':') ++pos_;
    if (pos_ < end_) {
      bytes_[pos_] = 0;
      ++pos_;
    }
    return start;
  }

  std::uint8_t At(std::size_t index) const { return bytes_[index]; }

  double ValueAt(std::size_t start) const { return ValueOf(&bytes_[start]); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t end_ = 0;
  std::size_t pos_ = 0;
};

// The channel that value `number` (from 1) of a USB reply tagged `tag` goes to; -1 for none.
int UsbChannel(std::uint8_t tag, int number) {
  for (std::size_t k = 0; k < kChannels.size(); ++k) {
    if (static_cast<std::uint8_t>(kChannels[k].usbTag) == tag &&
        kChannels[k].usbPosition == number) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// The channel of an infrared reply tagged by the letter and digit of its request; -1 for none.
int InfraredChannel(std::uint8_t letter, std::uint8_t digit) {
  for (std::size_t k = 0; k < kChannels.size(); ++k) {
    const std::string_view command = kChannels[k].infraredCommand;
    if (static_cast<std::uint8_t>(command[0]) == letter &&
        static_cast<std::uint8_t>(command[1]) == digit) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// True when `received` is laid out exactly as the robot sends a USB reply: the tag letter, then
// ':' and the four bytes of each value its group carries, and nothing more.
bool HasRobotUsbLayout(std::span<const std::uint8_t> received) {
  if (received.empty()) return false;
  const auto count = static_cast<std::size_t>(UsbValueCount(static_cast<char>(received[0])));
  if (count == 0 || received.size() != 1 + count * (1 + kValueBytes)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (received[1 + i * (1 + kValueBytes)] != ':') return false;
  }
  return true;
}

}  // namespace

int InfraredIndexOfChannel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return -1;
  return kChannels[static_cast<std::size_t>(channel)].comboIndex;
}

void ParseUsbReply(std::span<const std::uint8_t> received, LatestValues& latest) {
  // A float holds 0x00 or 0x3A as often as any other byte (1.0 is 3F 80 00 00, 46.5 is
  // 42 3A 00 00), which would end or split its token: a reply in the robot's own layout is
  // therefore read at the fixed places of its values.
  if (HasRobotUsbLayout(received)) {
    const std::uint8_t tag = received[0];
    for (int number = 1; number <= UsbValueCount(static_cast<char>(tag)); ++number) {
      const auto at = static_cast<std::size_t>(number - 1) * (1 + kValueBytes) + 2;
      latest.values[static_cast<std::size_t>(UsbChannel(tag, number))] = ValueOf(&received[at]);
    }
    return;
  }
  ReplyTokens tokens(received);
  const auto tagToken = tokens.Next();
  if (!tagToken) return;
  const std::uint8_t tag = tokens.At(*tagToken);
  int number = 0;
  while (const auto token = tokens.Next()) {
    const int channel = UsbChannel(tag, ++number);
    if (channel >= 0) latest.values[static_cast<std::size_t>(channel)] = tokens.ValueAt(*token);
  }
}

void ParseInfraredReply(std::span<const std::uint8_t> received, LatestValues& latest) {
  // The robot's own layout, the tag letter and digit, ':' and four bytes, is read at fixed
  // places like a USB reply.
  if (received.size() == 3 + kValueBytes && received[2] == ':') {
    const int channel = InfraredChannel(received[0], received[1]);
    if (channel >= 0) {
      latest.values[static_cast<std::size_t>(channel)] = ValueOf(&received[3]);
      return;
    }
  }
  ReplyTokens tokens(received);
  const auto tagToken = tokens.Next();
  if (!tagToken) return;
  const int channel = InfraredChannel(tokens.At(*tagToken), tokens.At(*tagToken + 1));
  const auto valueToken = tokens.Next();
  if (channel < 0 || !valueToken) return;
  latest.values[static_cast<std::size_t>(channel)] = tokens.ValueAt(*valueToken);
}

}  // namespace kolvasko
