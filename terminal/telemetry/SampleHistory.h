#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// The plot's samples of one live view: 600 per channel, sample 0 the newest. Laid out as one
// block of 5,410 doubles (entry 0 unused, channel k's samples at 1 + 600·k, the latest row that
// the next shift takes in at 5,401), so a shift is one move of the whole block. A new history
// is all 0.0.
class SampleHistory {
 public:
  static constexpr int kSamples = 600;

  SampleHistory() : block_(kBlockSize, 0.0) {}

  double Sample(int channel, int index) const {
    return block_[static_cast<std::size_t>(1 + kSamples * channel + index)];
  }
  // All samples of `channel`, newest first.
  std::span<const double> Samples(int channel) const {
    return {block_.data() + 1 + static_cast<std::ptrdiff_t>(kSamples) * channel, kSamples};
  }
  ChannelRow Newest() const;

  // Every channel's samples move one place older (the oldest is dropped) and `latestRow` becomes
  // sample 0; the write markers move with them.
  void ShiftHistory(const ChannelRow& latestRow);

  // A write marker at the newest sample: it then ages with the samples, so it scrolls with the
  // traces and a frozen copy of the history keeps it where it was.
  void MarkNewest() { markers_.insert(markers_.begin(), 0); }
  // The sample index of each write marker still in the history, newest first.
  const std::vector<int>& Markers() const { return markers_; }

 private:
  static constexpr int kBlockSize = 1 + kSamples * kChannelCount + kChannelCount;
  static constexpr int kLatestRow = 1 + kSamples * kChannelCount;
  std::vector<double> block_;
  std::vector<int> markers_;
};

}  // namespace kolvasko
