#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "terminal/graph/FramePainter.h"
#include "terminal/graph/LiveViewShared.h"
#include "terminal/graph/PlotFrame.h"
#include "terminal/graph/SampleHistory.h"
#include "terminal/graph/SampleLog.h"
#include "terminal/graph/WorkerThread.h"
#include "terminal/graph/WriteTrack.h"

namespace kolvasko {

// What a frame was drawn with: the settings and, while the plot is paused, the frozen samples.
struct FrameSource {
  GraphSettings settings;
  std::shared_ptr<const SampleHistory> frozen;
};

// The newest finished frame, from the redraw worker to the user-interface thread, which takes
// it on its own schedule; a frame not yet taken is replaced by the next one. The frames' images
// go round between the painter, the mailbox and the window, so none is ever copied.
class FrameMailbox {
 public:
  FrameMailbox() {
    for (PlotFrame* frame : {&ready_, &shown_}) {
      frame->image = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
      frame->image.fill(Qt::white);
    }
  }
  // The painter's finished image with what it was drawn from becomes the newest frame; the
  // painter gets back an image the window is done with (or one it never took) to draw into next.
  void Put(FramePainter& painter, const SampleHistory& live, const FrameSource& source) {
    std::lock_guard lock(mutex_);
    ready_.inked = painter.Inked();
    painter.SwapImage(ready_.image);
    ready_.settings = source.settings;
    ready_.frozen = source.frozen;
    if (!source.frozen) ready_.samples = live;
    fresh_ = true;
  }
  // The frame put since the last take, if any; it stays valid until the next take.
  const PlotFrame* Take() {
    std::lock_guard lock(mutex_);
    if (!fresh_) return nullptr;
    fresh_ = false;
    std::swap(ready_, shown_);
    return &shown_;
  }

 private:
  std::mutex mutex_;
  PlotFrame ready_;
  PlotFrame shown_;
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
// while the log has failed or is full, the gains file has failed or lost rows, a write has just
// ended or the plot is paused), append the CSV row and the gains rows of the writes that ended.
// `run` is checked between the steps. A paused plot is drawn from its frozen samples (its
// markers with them); the history and the log go on.
FrameSource MakeFrame(FrameContext& context, const std::atomic<bool>& run);

// The redraw worker: a frame every 20 ms, halfway between the poller's ticks, while its run flag is
// set, each finished frame put into the mailbox for the user-interface thread, which `frameReady`
// wakes.
class CGUpdatethread final : public WorkerThread {
 public:
  CGUpdatethread(LiveViewShared& shared, SampleHistory& history, FramePainter& painter,
                 SampleLog& log, WriteTrack& writes, FrameMailbox& mailbox, wendrix::Clock& clock,
                 std::function<void()> frameReady)
      : context_{shared, history, painter, log, writes},
        mailbox_(mailbox),
        clock_(clock),
        frameReady_(std::move(frameReady)) {}

 protected:
  void Body() override;

 private:
  FrameContext context_;
  FrameMailbox& mailbox_;
  wendrix::Clock& clock_;
  std::function<void()> frameReady_;
};

}  // namespace kolvasko
