#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/telemetry/TelemetryChannel.h"

class QPainter;
class QFont;

namespace kolvasko {

// What a cursor stands on: the time of its sample and every channel's value there.
struct CursorPoint {
  double seconds = 0;
  ChannelRow values{};
};

// A line of the cursors' read-out; `channel` is -1 for the lines of time.
struct CursorLine {
  int channel;
  std::string text;
};

// The read-out of cursor A and, once placed, B: "A 1.24 s  B 2.04 s", "Δt 0.80 s  1/Δt 1.25 Hz",
// then for each channel in `shown` "A 0.500000  B 1.000000  Δ 0.500000" (values as the log writes
// them). Δ is B − A; 1/Δt, the frequency of an oscillation whose peaks the cursors mark, is "-"
// when Δt is zero.
std::vector<CursorLine> CursorReadOut(const CursorPoint& a, const std::optional<CursorPoint>& b,
                                      const ChannelFlags& shown);

// Two cursors on a plot, each on a sample (a row of a run, or a sample of a paused plot's
// history), so that they stay on it when the picture moves. A click places A, then B; once both
// are placed a click moves the nearer one; a press on a cursor drags it.
class PlotCursors {
 public:
  using ColumnOf = std::function<int(int sample)>;
  using SampleAt = std::function<int(int column)>;

  // A press at column x: grabs the cursor within a few pixels of it; false when there is none.
  bool Press(int x, const ColumnOf& columnOf);
  bool Dragging() const { return grabbed_ >= 0; }
  // The pointer at column x with a cursor grabbed: it moves to the sample there.
  void Drag(int x, const SampleAt& sampleAt);
  void Release() { grabbed_ = -1; }
  // A click that dragged nothing.
  void Click(int x, const SampleAt& sampleAt, const ColumnOf& columnOf);
  void Clear() { samples_ = {}; }

  const std::optional<int>& A() const { return samples_[0]; }
  const std::optional<int>& B() const { return samples_[1]; }

 private:
  std::array<std::optional<int>, 2> samples_;
  int grabbed_ = -1;
};

// Draws the cursors placed (a line down the plot with its letter at the top) and, from A on, their
// read-out in a white box in the plot's top-right corner, each channel's lines in its colour
// after `label(channel)`.
void PaintCursors(QPainter& painter, const PlotCursors& cursors,
                  const PlotCursors::ColumnOf& columnOf, const std::vector<CursorLine>& lines,
                  const std::function<QString(int channel)>& label, const QFont& font);

}  // namespace kolvasko
