#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/GraphView.h"
#include "terminal/liveview/GuiRequestGate.h"
#include "terminal/liveview/LiveViewControl.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/RedrawWorker.h"
#include "terminal/liveview/UiWakeUp.h"
#include "terminal/liveview/WriteTrack.h"
#include "terminal/parameters/LiveWriteQueue.h"
#include "terminal/telemetry/SampleHistory.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/telemetry/TelemetryPoller.h"

class QWidget;

namespace kolvasko {

class MainWindow;
class SerialLink;

// A picture's file name as chosen, with ".png" appended unless it ends in ".png" or ".PNG".
std::string CompletePngPath(const std::string& chosen);

// The poller's way to the main window's port. The port itself is the poller's while a live view
// runs, and so is a write during it; a reopen, which reads the main window's port selection and
// may show kStrSelectPort, is carried out on the user-interface thread while the poller waits.
class LinkPortForPoller final : public PollerPort {
 public:
  LinkPortForPoller(SerialLink& link, GuiRequestGate& gate) : link_(link), gate_(gate) {}
  wendrix::SerialPort* Port() override;
  void ClosePort() override;
  void ReopenPort() override;
  LiveWriteOutcome WriteImage(const LiveWriteRequest& request,
                              const std::atomic<bool>& run) override;

 private:
  SerialLink& link_;
  GuiRequestGate& gate_;
};

// The live view: the graph window with its poller, redraw worker, sample history and CSV log,
// from the graph button to the window's close. One object for the main window's lifetime; the
// graph settings, the status text and the painter stay from one live view to the next. It drives
// the window through GraphView.
class LiveView final : public QObject, public LiveViewControl, private GraphViewEvents {
  Q_OBJECT

 public:
  LiveView(QWidget& owner, MainWindow& window, SerialLink& link, wendrix::Clock& clock);
  ~LiveView() override;

  void StartLiveView() override;
  void StopLiveView() override;
  void BrowseLogFile() override;
  void RouteRadioChanged(int index) override { shared_.SetRouteRadio(index); }
  void SetLiveTuning(bool on) override;
  bool WriteDuringLiveView() override;

  bool Running() const { return poller_ != nullptr; }
  // The graph window while a live view runs, else null.
  GraphWindow* Window() const { return view_ != nullptr ? &view_->Window() : nullptr; }
  const GraphSettings& Settings() const { return settings_; }
  const LiveViewShared& Shared() const { return shared_; }

  // Space or the plot's menu: freezes the picture as it is shown (polling and logging go on) or
  // resumes it with the current data.
  void TogglePause();
  bool Paused() const { return frozen_ != nullptr; }
  // The plot's menu "画像を保存...": the picture shown now, as PNG, to a file the user chooses.
  void SavePlotImage();
  // Whether the redraw worker draws its frames, from its next frame on (the plot has a switch of
  // its own for the copy to the screen).
  void SetFramePixels(FramePixels pixels) { framePixels_.store(pixels); }

 private:
  void OpenGraphWindow();
  void SettingsChanged(const GraphSettings& settings) override;
  void CloseRequested() override { StopLiveView(); }
  void PauseToggleRequested() override { TogglePause(); }
  void SaveImageRequested() override { SavePlotImage(); }
  void AnalysisRequested() override {
    if (view_ != nullptr) view_->ShowAnalysis(shared_.Run());
  }
  void WindowGone() override { view_ = nullptr; }
  // The link's health so far, in the window: once a second while the live view runs.
  void ShowLinkHealth();
  // Whenever a worker has woken the user-interface thread: the workers' requests, the outcome
  // of a write and the newest frame.
  void ServeWorkers();
  // kIdWrite during a live view: enabled with live tuning on and no write under way.
  void ApplyWriteButtonRule();
  // A write during the live view has ended: the mark, the button and, unless the live view is
  // stopping, the messages a normal write shows.
  void WriteEnded(const LiveWriteOutcome& outcome, bool showMessages);

  QWidget& owner_;
  MainWindow& mainWindow_;
  SerialLink& link_;
  wendrix::Clock& clock_;
  UiWakeUp wake_;
  GuiRequestGate gate_;
  FrameMailbox frames_;
  LinkPortForPoller pollerPort_;
  LiveViewShared shared_;
  GraphSettings settings_;
  int capturedChannel_ = 0;
  std::unique_ptr<FramePainter> painter_;
  std::unique_ptr<SampleHistory> history_;
  SampleLog log_;
  bool liveTuning_ = false;  // the 設定 menu's "ライブ調整", off at every start
  LiveWriteQueue writes_;
  bool writeUnderWay_ = false;
  WriteTrack writeTrack_;
  std::unique_ptr<TelemetryPoller> poller_;
  std::unique_ptr<RedrawWorker> redraw_;
  QTimer linkHealthTimer_;
  std::atomic<FramePixels> framePixels_{FramePixels::kDrawn};
  GraphView* view_ = nullptr;  // owned by the owner widget
  // The samples of the paused picture; null while the plot runs.
  std::shared_ptr<const SampleHistory> frozen_;
  // The frame shown last while the mailbox keeps it for the window (until the next take), from
  // which a pause freezes the picture.
  const PlotFrame* shown_ = nullptr;
};

}  // namespace kolvasko
