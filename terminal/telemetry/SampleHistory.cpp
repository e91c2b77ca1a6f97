#include "terminal/telemetry/SampleHistory.h"

#include <algorithm>

namespace kolvasko {

ChannelRow SampleHistory::Newest() const {
  ChannelRow row{};
  for (int k = 0; k < kChannelCount; ++k) row[static_cast<std::size_t>(k)] = Sample(k, 0);
  return row;
}

void SampleHistory::ShiftHistory(const ChannelRow& latestRow) {
  std::copy(latestRow.begin(), latestRow.end(), block_.begin() + kLatestRow);
  // Entries 1 … 5,399 move to 2 … 5,400; each channel's new sample 0 then comes from the
  // latest row (the move carried the previous channel's oldest sample there).
  std::copy_backward(block_.begin() + 1, block_.begin() + kLatestRow - 1,
                     block_.begin() + kLatestRow);
  for (int k = 0; k < kChannelCount; ++k) {
    block_[static_cast<std::size_t>(1 + kSamples * k)] =
        block_[static_cast<std::size_t>(kLatestRow + k)];
  }
  for (int& sample : markers_) ++sample;
  std::erase_if(markers_, [](int sample) { return sample >= kSamples; });
}

}  // namespace kolvasko
