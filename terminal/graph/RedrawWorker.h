#pragma once

#include <QImage>
#include <atomic>

#include "serial/Clock.h"
#include "terminal/graph/FramePainter.h"
#include "terminal/graph/LiveViewShared.h"
#include "terminal/graph/SampleHistory.h"
#include "terminal/graph/SampleLog.h"
#include "terminal/graph/WorkerThread.h"

namespace kolvasko {

// What one frame works on. The history, the painter and the log belong to the redraw worker
// while it runs.
struct FrameContext {
  LiveViewShared& shared;
  SampleHistory& history;
  FramePainter& painter;
  SampleLog& log;
};

// One frame: shift the history, draw grid, traces and status (with the log-failed notice while
// the log has failed), append the CSV row. `run` is checked between the steps.
void MakeFrame(FrameContext& context, const std::atomic<bool>& run);

// The redraw worker: a frame on every 20 ms mark of the clock while its run flag is set, each
// finished image handed to the user-interface thread by frameReady (queued).
class CGUpdatethread final : public WorkerThread {
  Q_OBJECT

 public:
  CGUpdatethread(LiveViewShared& shared, SampleHistory& history, FramePainter& painter,
                 SampleLog& log, wendrix::Clock& clock)
      : context_{shared, history, painter, log}, clock_(clock) {}

 signals:
  void frameReady(const QImage& frame);

 protected:
  void Body() override;

 private:
  FrameContext context_;
  wendrix::Clock& clock_;
};

}  // namespace kolvasko
