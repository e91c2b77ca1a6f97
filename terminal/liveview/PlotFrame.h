#pragma once

#include <QImage>
#include <memory>

#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotGeometry.h"
#include "terminal/telemetry/SampleHistory.h"

namespace kolvasko {

// Whether the live view puts pixels into its frames and onto the screen. Left out, everything
// else goes on as before (history, log, hand-over, the plot's repaints), so that a benchmark can
// tell what the drawing itself costs; the terminal always draws.
enum class FramePixels { kDrawn, kLeftOut };

// A finished frame of the plot and what it was drawn from, so that the picture can be frozen and
// read exactly as it is shown.
struct PlotFrame {
  QImage image;
  // Where the image differs from the plain background.
  PlotInk inked = PlotInk::Everywhere();
  GraphSettings settings;
  // The samples of a live frame (a copy; stale in a frozen frame).
  SampleHistory samples;
  // The samples of a frozen picture; null in a live frame.
  std::shared_ptr<const SampleHistory> frozen;

  const SampleHistory& Drawn() const { return frozen ? *frozen : samples; }
};

}  // namespace kolvasko
