#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "terminal/liveview/FrameMailbox.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotFrame.h"
#include "terminal/liveview/WriteTrack.h"
#include "terminal/telemetry/SampleHistory.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/telemetry/WorkerThread.h"

namespace kolvasko {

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
// while the log has failed or is full, the gains file has failed or lost rows, a write has just
// ended or the plot is paused), append the CSV row and the gains rows of the writes that ended.
// `run` is checked between the steps. A paused plot is drawn from its frozen samples (its
// markers with them); the history and the log go on. With the pixels left out nothing is drawn.
FrameSource MakeFrame(FrameContext& context, const std::atomic<bool>& run,
                      FramePixels pixels = FramePixels::kDrawn);

// The redraw worker: a frame every tick (kTickPeriodMs), halfway between the poller's ticks,
// while its run flag is set, each finished frame put into the mailbox for the user-interface
// thread, which `frameReady` wakes. `pixels` is read at every frame.
class RedrawWorker final : public WorkerThread {
 public:
  RedrawWorker(LiveViewShared& shared, SampleHistory& history, FramePainter& painter,
               SampleLog& log, WriteTrack& writes, FrameMailbox& mailbox, wendrix::Clock& clock,
               const std::atomic<FramePixels>& pixels, std::function<void()> frameReady)
      : context_{shared, history, painter, log, writes},
        mailbox_(mailbox),
        clock_(clock),
        pixels_(pixels),
        frameReady_(std::move(frameReady)) {}

 protected:
  void Body() override;

 private:
  FrameContext context_;
  FrameMailbox& mailbox_;
  wendrix::Clock& clock_;
  const std::atomic<FramePixels>& pixels_;
  std::function<void()> frameReady_;
};

}  // namespace kolvasko
