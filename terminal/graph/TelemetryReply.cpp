#include "terminal/graph/TelemetryReply.h"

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
  static constexpr std::array<std::string_view, kChannelCount> commands = {
      "g0\r\n", "g1\r\n", "g2\r\n", "m0\r\n", "l0\r\n", "m1\r\n", "l1\r\n", "o0\r\n", "o1\r\n"};
  if (channelIndex < 0 || channelIndex >= kChannelCount) return {};
  return commands[static_cast<std::size_t>(channelIndex)];
}

namespace {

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

  // The four bytes at `start`, most significant first, as a single-precision float.
  double ValueAt(std::size_t start) const {
    const std::uint32_t bits = (std::uint32_t{bytes_[start]} << 24) |
                               (std::uint32_t{bytes_[start + 1]} << 16) |
                               (std::uint32_t{bytes_[start + 2]} << 8) | bytes_[start + 3];
    return static_cast<double>(std::bit_cast<float>(bits));
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t end_ = 0;
  std::size_t pos_ = 0;
};

// The channel that value `number` (from 1) of a USB reply tagged `tag` goes to; -1 for none.
int UsbChannel(std::uint8_t tag, int number) {
  switch (tag) {
    case 'g':
      return number >= 1 && number <= 3 ? 3 - number : -1;  // values 1, 2, 3 → channels 2, 1, 0
    case 'l':
      return number == 1 ? kEncPL : number == 2 ? kEncDL : -1;
    case 'm':
      return number == 1 ? kEncPR : number == 2 ? kEncDR : -1;
    case 'o':
      return number == 1 ? kOutL : number == 2 ? kOutR : -1;
    default:
      return -1;
  }
}

int InfraredChannel(std::uint8_t letter, std::uint8_t digit) {
  switch (letter) {
    case 'g':
      return digit == '0' ? kGyI : digit == '1' ? kGyP : digit == '2' ? kGyD : -1;
    case 'l':
      return digit == '0' ? kEncPL : digit == '1' ? kEncDL : -1;
    case 'm':
      return digit == '0' ? kEncPR : digit == '1' ? kEncDR : -1;
    case 'o':
      return digit == '0' ? kOutL : digit == '1' ? kOutR : -1;
    default:
      return -1;
  }
}

}  // namespace

void ParseUsbReply(std::span<const std::uint8_t> received, LatestValues& latest) {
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
  ReplyTokens tokens(received);
  const auto tagToken = tokens.Next();
  if (!tagToken) return;
  const int channel = InfraredChannel(tokens.At(*tagToken), tokens.At(*tagToken + 1));
  const auto valueToken = tokens.Next();
  if (channel < 0 || !valueToken) return;
  latest.values[static_cast<std::size_t>(channel)] = tokens.ValueAt(*valueToken);
}

}  // namespace kolvasko
