/*
 * Keeps one growing run behind a mutex. Between two calls of Clear it only grows at the end, so
 * the sizes of a caller's copy tell CopyNew where the new part begins.
 */
#include "terminal/telemetry/RunRecorder.h"

#include "terminal/files/ParameterText.h"
#include "terminal/telemetry/SampleLog.h"

namespace kolvasko {

void RunRecorder::Clear() {
  std::lock_guard lock(mutex_);
  run_ = {};
}

void RunRecorder::Append(const ChannelRow& row, const std::vector<GainSet>& writes) {
  // The rounding goes through text, so it is done before the lock is taken.
  const ChannelRow logged = RowAsLogged(row);
  std::lock_guard lock(mutex_);
  // Taken before the push, so it is this row's own index: 0 for the first.
  const int count = static_cast<int>(run_.rows.size());
  run_.rows.push_back(logged);
  for (const GainSet& gains : writes) run_.writes.push_back({count, FormatParameterValues(gains)});
}

void RunRecorder::CopyNew(LoggedRun& run) const {
  std::lock_guard lock(mutex_);
  if (run.rows.size() > run_.rows.size()) run = {};  // a new live view began
  run.rows.insert(run.rows.end(), run_.rows.begin() + static_cast<std::ptrdiff_t>(run.rows.size()),
                  run_.rows.end());
  run.writes.insert(run.writes.end(),
                    run_.writes.begin() + static_cast<std::ptrdiff_t>(run.writes.size()),
                    run_.writes.end());
}

std::size_t RunRecorder::Rows() const {
  std::lock_guard lock(mutex_);
  return run_.rows.size();
}

}  // namespace kolvasko
