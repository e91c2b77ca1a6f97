#pragma once

#include <QImage>
#include <memory>
#include <mutex>

#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotFrame.h"
#include "terminal/liveview/PlotGeometry.h"
#include "terminal/telemetry/SampleHistory.h"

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

}  // namespace kolvasko
