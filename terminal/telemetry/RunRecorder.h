#pragma once

#include <mutex>
#include <vector>

#include "terminal/parameters/GainSet.h"
#include "terminal/telemetry/LoggedRun.h"

namespace kolvasko {

// Every frame's row of one live view and the writes each frame took, as the CSV log and its
// gains file hold them, for the analysis while the view runs. The redraw worker appends; the
// user-interface thread copies what is new.
class RunRecorder {
 public:
  void Clear();
  // A frame's row, rounded as the log writes it, and the writes that frame took (their rows
  // carry the frame's Count).
  void Append(const ChannelRow& row, const std::vector<GainSet>& writes);
  // Appends to `run` the rows and writes it does not have yet.
  void CopyNew(LoggedRun& run) const;
  std::size_t Rows() const;

 private:
  mutable std::mutex mutex_;
  LoggedRun run_;
};

}  // namespace kolvasko
