#pragma once

#include <QImage>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/Clock.h"
#include "terminal/graph/FramePainter.h"
#include "terminal/graph/LiveViewShared.h"
#include "terminal/graph/SampleHistory.h"
#include "terminal/graph/SampleLog.h"
#include "terminal/graph/WorkerThread.h"
#include "terminal/graph/WriteTrack.h"

namespace kolvasko {

// The newest finished frame, from the redraw worker to the user-interface thread, which takes
// it on its own schedule; a frame not yet taken is replaced by the next one.
class FrameMailbox {
 public:
  void Put(QImage frame) {
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
    fresh_ = true;
  }
  // The frame put since the last take, if any.
  std::optional<QImage> Take() {
    std::lock_guard lock(mutex_);
    if (!fresh_) return std::nullopt;
    fresh_ = false;
    return std::move(frame_);
  }

 private:
  std::mutex mutex_;
  QImage frame_;
  bool fresh_ = false;
};

// What one frame works on. The history, the painter, the log and the write track belong to the
// redraw worker while it runs.
struct FrameContext {
  LiveViewShared& shared;
  SampleHistory& history;
  FramePainter& painter;
  SampleLog& log;
  WriteTrack& writes;
};

// One frame: shift the history, draw grid, write markers, traces and status (with a notice
// while the log has failed or is full, or a write has just ended), append the CSV row and the
// gains rows of the writes that ended. `run` is checked between the steps.
void MakeFrame(FrameContext& context, const std::atomic<bool>& run);

// The redraw worker: a frame on every 20 ms mark of the clock while its run flag is set, each
// finished image put into the mailbox for the user-interface thread.
class CGUpdatethread final : public WorkerThread {
 public:
  CGUpdatethread(LiveViewShared& shared, SampleHistory& history, FramePainter& painter,
                 SampleLog& log, WriteTrack& writes, FrameMailbox& mailbox, wendrix::Clock& clock)
      : context_{shared, history, painter, log, writes}, mailbox_(mailbox), clock_(clock) {}

 protected:
  void Body() override;

 private:
  FrameContext context_;
  FrameMailbox& mailbox_;
  wendrix::Clock& clock_;
};

}  // namespace kolvasko
