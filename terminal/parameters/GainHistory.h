#pragma once

#include <chrono>
#include <vector>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

// A gain set the terminal read from the robot or wrote to it.
struct GainHistoryEntry {
  enum class Kind {
    Read,
    Written,
    LiveWritten,  // written during a live view ("ライブ調整")
  };
  std::chrono::system_clock::time_point when;
  Kind kind = Kind::Read;
  GainSet gains;
};

// Every gain set read from or written to the robot while the terminal runs, oldest first. It is
// kept in memory only: the terminal stores nothing between runs.
class GainHistory {
 public:
  void Record(GainHistoryEntry::Kind kind, const GainSet& gains) {
    entries_.push_back({std::chrono::system_clock::now(), kind, gains});
  }
  const std::vector<GainHistoryEntry>& Entries() const { return entries_; }

 private:
  std::vector<GainHistoryEntry> entries_;
};

}  // namespace kolvasko
