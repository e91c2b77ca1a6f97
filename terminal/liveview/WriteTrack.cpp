/*
 * Turns the writes that ended into history markers, a timed notice and rows of the gains file. In
 * a frame NextFrame comes first and queues the gains of completed writes in unlogged_; LogGains
 * then writes them under the frame's row count and empties the queue. At the stop, LogLeftOver
 * adds the last writes to whatever is still queued and goes through LogGains too.
 */
#include "terminal/liveview/WriteTrack.h"

#include <algorithm>

#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

void WriteTrack::Open(bool logging, const std::string& logPath, const LogFileCreator& create,
                      bool createNow) {
  unlogged_.clear();
  noticeFrames_ = 0;
  file_.reset();
  logging_ = logging;
  failed_ = false;
  dropped_ = false;
  path_ = GainsLogPath(logPath);
  create_ = create;
  if (logging_ && createNow) Create();
}

void WriteTrack::Create() {
  file_ = create_(path_);
  failed_ = file_ == nullptr || !file_->Write(GainsLogHeader());
}

void WriteTrack::NextFrame(const std::vector<WriteEvent>& ended, SampleHistory& history) {
  // Counts down before new writes are taken, so a notice set to 150 in this frame shows for 150
  // frames, this one included.
  if (noticeFrames_ > 0) --noticeFrames_;
  for (const WriteEvent& event : ended) {
    lastWritten_ = event.written;
    noticeFrames_ = kNoticeFrames;
    if (!event.written) continue;
    history.MarkNewest();
    unlogged_.push_back(event.gains);
  }
}

void WriteTrack::LogGains(std::optional<int> rowCount) {
  if (logging_ && !unlogged_.empty()) {
    if (!rowCount) {
      dropped_ = true;
    } else {
      for (const GainSet& gains : unlogged_) {
        // A failed creation sets failed_, which lasts until the next Open, so later rows don't try
        // the file again.
        if (file_ == nullptr && !failed_) Create();
        if (failed_) break;
        failed_ = !file_->Write(GainsLogRow(*rowCount, gains));
      }
    }
  }
  unlogged_.clear();
}

void WriteTrack::LogLeftOver(const std::vector<WriteEvent>& ended,
                             std::optional<int> lastRowCount) {
  for (const WriteEvent& event : ended) {
    if (event.written) unlogged_.push_back(event.gains);
  }
  LogGains(lastRowCount);
}

std::string WriteTrack::Notice() const {
  if (noticeFrames_ == 0) return {};
  return Text(lastWritten_ ? kStrLiveWriteDone : kStrLiveWriteFailed);
}

std::string WriteTrack::LogNotice() const {
  if (failed_) return Text(kStrGainsLogFailed);
  if (dropped_) return Text(kStrGainsRowsDropped);
  return {};
}

void CloseLogs(LiveViewShared& shared, SampleLog& log, WriteTrack& writes) {
  writes.LogLeftOver(shared.TakeWrites(), log.LastRowCount());
  log.Close();
  writes.Close();
}

}  // namespace kolvasko
