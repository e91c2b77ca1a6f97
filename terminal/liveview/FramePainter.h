#pragma once

#include <QImage>
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotGeometry.h"
#include "terminal/telemetry/SampleHistory.h"

namespace kolvasko {

// The colour of the write markers: one that no channel's trace uses.
inline constexpr Rgb kWriteMarkerColour = {128, 128, 0};

class TraceRuns;
class StatusLine;

// How a stretch of samples lies across the plot's columns: `step` pixels apart, the newest at
// column 0 as in the live plot, or with `perColumn` > 1 that many samples to each column.
struct TraceLayout {
  int step = 1;
  int perColumn = 1;

  bool operator==(const TraceLayout&) const = default;
};

// Each channel's samples, the newest (the one at column 0) first.
using ChannelSamples = std::array<std::span<const double>, kChannelCount>;

// Draws the plot's frames into an off-screen 600 × 360 image: the grid with its axes, the traces
// of the channels that are on and the status text.
class FramePainter {
 public:
  FramePainter();
  ~FramePainter();

  // White fill, the light grey grid and the black zero and centre lines.
  void DrawGrid();
  // A dashed vertical line in the marker colour at each of the samples (0 the newest), where
  // the traces' points of those samples lie.
  void DrawWriteMarkers(const std::vector<int>& samples, const GraphSettings& settings);
  // The same markers at plot columns.
  void DrawWriteMarkerColumns(const std::vector<int>& columns);
  // The traces of the channels that are on, in drawing order, then "[status]" at (10, 20),
  // followed on the same line by `notice` when it is not empty.
  void DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                  const std::string& status, const std::string& notice = {});
  // A frame of the live plot, the same pixels as DrawGrid, DrawWriteMarkers and DrawTraces give.
  // When the image to draw into came back holding an earlier live frame, and every frame since
  // showed the traces and markers of the one before one sample older, its pixels are moved to
  // the right by as many steps, and only the columns the move cannot give are drawn afresh: the
  // newest and the oldest, those on and just right of the grid's vertical lines, and the status
  // line's. A scrolling plot then draws a tenth of its columns, and reads no other image.
  void DrawLiveFrame(const SampleHistory& history, const std::vector<int>& markers,
                     const GraphSettings& settings, const std::string& status,
                     const std::string& notice);
  // The same for any stretch of samples laid out by `layout` (a logged run under review), the
  // scales and channels from `settings`; with `overlay`, a second run's samples go under the
  // traces in lighter tints of the same colours.
  void DrawTraces(const ChannelSamples& samples, TraceLayout layout, const GraphSettings& settings,
                  const std::string& status, const ChannelSamples* overlay = nullptr);

  const QImage& Image() const { return image_; }
  // Where the image differs from the plain background; everywhere when that is not known.
  PlotInk Inked() const { return current_.known ? current_.inked : PlotInk::Everywhere(); }
  // Hands the finished image over in exchange for another one to draw the next frame into.
  void SwapImage(QImage& other);

 private:
  // What an image holds: the background outside the pixels `inked`, as long as its contents are
  // still those `key` names (QImage's cache key changes with every change of its pixels); for a
  // frame of the live plot, also its number and what it showed beyond the traces.
  struct ImageRecord {
    bool known = false;
    qint64 key = 0;
    PlotInk inked;
    int liveFrame = -1;  // none
    std::vector<int> markerColumns;
    std::pair<int, int> statusRows{kPlotHeight, -1};
  };
  // The image being drawn has been changed, and its changes are marked in `current_.inked`.
  void RecordKey();
  // A frame drawn otherwise than by DrawLiveFrame: the next live frame moves on from none before.
  void EndLiveRun();

  // Whether markers at `was`, moved `shift` columns to the right, are those at `columns` wherever
  // the columns the move brings in are not.
  static bool MarkersMoved(const std::vector<int>& was, const std::vector<int>& columns, int shift);
  // Draws the live frame by moving the image's pixels `shift` columns to the right: the traces'
  // runs and the markers moved so since the frame it holds. The status line is drawn after it.
  void MoveOn(int shift, int oldestColumn, const std::vector<int>& markerColumns,
              std::pair<int, int> statusRows);
  // The columns whose pixels a move `shift` columns to the right does not give: the newest, the
  // oldest from `oldestColumn` on, and those whose background differs from the column `shift` to
  // their left; rising.
  const std::vector<int>& FreshColumns(int shift, int oldestColumn);
  // White fill, the grid and the axes, wherever the image may hold anything else.
  void SetBackGrid();
  // Dashed marker lines at `columns`, within rows `top` to `bottom`.
  void DrawMarkerPixels(const std::vector<int>& columns, int top, int bottom);
  void FillTraces(std::span<const int> columns, int top, int bottom);
  static QString StatusText(const std::string& status, const std::string& notice);

  QImage image_;
  ImageRecord current_;
  // The images handed over, as they left: an image that comes back unchanged needs only its inked
  // rows set back to the background.
  std::array<ImageRecord, 4> handedOver_{};
  std::size_t nextHandedOver_ = 0;
  // The background's rows: only a few differ (plain, grid line, zero line), so each row of a
  // frame is copied from one of those few, which stay in the processor's nearest cache, instead
  // of from a whole second image.
  std::vector<QRgb> backgroundRows_;                   // the distinct rows, one after the other
  std::array<std::size_t, kPlotHeight> rowOffsets_{};  // where each row's pixels begin in them
  std::unique_ptr<StatusLine> status_;
  std::unique_ptr<TraceRuns> runs_;         // kept from frame to frame, so no frame allocates them
  std::unique_ptr<TraceRuns> overlayRuns_;  // a compared run's, made at its first frame
  // The live frames drawn one after the other: the next one's number, and the first of those
  // whose traces and markers each moved on from the frame before, with their step and channels.
  int liveFrames_ = 0;
  int movedSince_ = -1;  // none
  int movedStep_ = 0;
  std::array<bool, kChannelCount> movedChannels_{};
  std::vector<int> freshColumns_;  // for the shift and oldest column below
  std::pair<int, int> freshFor_{0, 0};
  // Brings `runs` up to date with `samples` for the channels that are on.
  static void UpdateRuns(TraceRuns& runs, const ChannelSamples& samples, TraceLayout layout,
                         const GraphSettings& settings);
};

}  // namespace kolvasko
