#pragma once

#include <QFont>
#include <QImage>
#include <string>

#include "terminal/graph/LiveViewShared.h"
#include "terminal/graph/SampleHistory.h"

namespace kolvasko {

// Draws the plot's frames into an off-screen 600 × 360 image: the grid with its axes, the traces
// of the channels that are on and the status text.
class FramePainter {
 public:
  FramePainter();

  // White fill, the light grey grid and the black zero and centre lines.
  void DrawGrid();
  // The traces of the channels that are on, in drawing order, then "[status]" at (10, 20),
  // followed on the same line by `notice` when it is not empty.
  void DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                  const std::string& status, const std::string& notice = {});

  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  QImage background_;
  QFont statusFont_;
};

}  // namespace kolvasko
