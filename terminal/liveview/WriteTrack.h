#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/liveview/LiveViewShared.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"

namespace kolvasko {

// What the frames keep of the writes made during a live view: a marker in the history at the
// sample where each write completed; a notice after the status for a few seconds after each
// write; and, with logging on, a row of the gains file for each completed write. The redraw
// worker's while it runs.
class WriteTrack {
 public:
  // About three seconds of frames.
  static constexpr int kNoticeFrames = 150;

  // At the start of a live view: no notice. With `logging`, the gains file beside
  // `logPath` is created now when `createNow`, else at the first write that completes.
  void Open(bool logging, const std::string& logPath, const LogFileCreator& create, bool createNow);
  void Close() { file_.reset(); }

  // A frame: `history` has moved one sample; `ended` are the writes that ended since the last
  // frame. A completed write gets a marker at the history's newest sample.
  void NextFrame(const std::vector<WriteEvent>& ended, SampleHistory& history);
  // After the frame's log row: the gains rows of the writes this frame took, with the Count of
  // that row; nullopt when the frame wrote no row (logging off, failed or full), which leaves
  // those rows out.
  void LogGains(std::optional<int> rowCount);
  // The gains of the writes the frame took, until LogGains.
  const std::vector<GainSet>& FrameWrites() const { return unlogged_; }
  // At the stop, once no frame follows: the gains rows of the writes that ended after the last
  // frame, or that a frame cut short by the stop took without logging them, with the Count of
  // the log's last row (see SampleLog::LastRowCount).
  void LogLeftOver(const std::vector<WriteEvent>& ended, std::optional<int> lastRowCount);

  // "書込み完了" or "書込み失敗" for the last write, for a few seconds; else empty.
  std::string Notice() const;
  // Until the live view ends, once the gains file could not be made or written, or gains rows
  // were left out: the notice that says so; else empty.
  std::string LogNotice() const;

 private:
  std::vector<GainSet> unlogged_;
  int noticeFrames_ = 0;
  bool lastWritten_ = false;
  bool logging_ = false;
  bool failed_ = false;
  bool dropped_ = false;  // a completed write's row was left out of the gains file
  std::string path_;
  LogFileCreator create_;
  std::unique_ptr<LogFile> file_;
  void Create();
};

// The stop's end of the logs, once both workers have ended: the gains rows still owed for the
// writes that completed (a write that succeeded is always in the gains file while it can be
// written), then both files closed.
void CloseLogs(LiveViewShared& shared, SampleLog& log, WriteTrack& writes);

}  // namespace kolvasko
