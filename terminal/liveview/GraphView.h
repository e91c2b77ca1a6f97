#pragma once

#include <QImage>
#include <memory>

#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotFrame.h"
#include "terminal/telemetry/LinkHealth.h"
#include "terminal/telemetry/RunRecorder.h"
#include "terminal/telemetry/SampleHistory.h"

class QWidget;

namespace kolvasko {

class GraphWindow;

// What the graph window tells the live view.
class GraphViewEvents {
 public:
  virtual ~GraphViewEvents() = default;
  virtual void SettingsChanged(const GraphSettings& settings) = 0;
  virtual void CloseRequested() = 0;        // the close box or Escape
  virtual void PauseToggleRequested() = 0;  // Space or the plot's menu
  virtual void SaveImageRequested() = 0;    // the plot's menu "画像を保存..."
  virtual void AnalysisRequested() = 0;     // the plot's menu "解析..."
  // The window is gone without Close (with its owner, when the terminal ends).
  virtual void WindowGone() = 0;
};

// The graph window as the live view drives it, so that the live view includes no view.
class GraphView {
 public:
  virtual ~GraphView() = default;
  // The window itself, for the tests and benchmarks that work its controls.
  virtual GraphWindow& Window() = 0;
  // Puts the settings into the controls (without reporting them back as changes).
  virtual void ShowSettings(const GraphSettings& settings) = 0;
  // Shows the window 20 pixels right of and below its owner's top-left corner.
  virtual void ShowBesideOwner() = 0;
  // Shows a finished frame in the plot area.
  virtual void ShowFrame(const PlotFrame& frame) = 0;
  // Shows the link's health so far below the plot.
  virtual void ShowLinkHealth(const LinkHealth& health) = 0;
  // Paused with the samples of the frozen picture, or running (null).
  virtual void SetFrozen(std::shared_ptr<const SampleHistory> samples) = 0;
  // Opens (or raises) the analysis window of `run`, the live view's rows so far; a segment
  // selected there is marked on the plot.
  virtual void ShowAnalysis(const RunRecorder& run) = 0;
  // The picture the plot shows now.
  virtual QImage ShownImage() const = 0;
  // Hides the window and deletes it once its own event handlers have returned; it tells the
  // events nothing more.
  virtual void Close() = 0;
};

// A new graph window owned by `owner`, reporting to `events`; made with the window's code.
GraphView* OpenGraphWindow(QWidget& owner, GraphViewEvents& events);

}  // namespace kolvasko
