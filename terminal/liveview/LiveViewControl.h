#pragma once

namespace kolvasko {

// The live view as the main window sees it: started by kIdGraphButton, stopped when the graph
// window or the main window closes. Implemented by the graph window's owner.
class LiveViewControl {
 public:
  virtual ~LiveViewControl() = default;
  virtual void StartLiveView() = 0;  // graph button clicked (asks and checks first)
  virtual void StopLiveView() = 0;   // no-op when no live view runs
  virtual void BrowseLogFile() = 0;  // kIdBrowse "参照..."
  // A route radio was clicked (0 = "USB", 1 = "赤外線"): a running poller uses it from its next
  // tick.
  virtual void RouteRadioChanged(int index) = 0;
  // The 設定 menu's "ライブ調整" was checked or cleared: with it on, kIdWrite stays enabled
  // during a live view and writes through the live view's port.
  virtual void SetLiveTuning(bool on) = 0;
  // kIdWrite: while a live view runs, the write goes to its poller (true); false when no
  // live view runs, and the write is the normal one.
  virtual bool WriteDuringLiveView() = 0;
};

}  // namespace kolvasko
