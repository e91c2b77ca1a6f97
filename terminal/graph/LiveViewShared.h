#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "terminal/graph/SampleHistory.h"
#include "terminal/graph/TelemetryChannel.h"
#include "terminal/parameters/GainSet.h"

namespace kolvasko {

// The graph window's settings: kept across live views, shown in its controls.
struct GraphSettings {
  ChannelFlags channelOn = {true, false, false, false, false, false, false, false, false};
  std::array<int, kChannelCount> scaleSelection = {
      kDefaultScaleSelection, kDefaultScaleSelection, kDefaultScaleSelection,
      kDefaultScaleSelection, kDefaultScaleSelection, kDefaultScaleSelection,
      kDefaultScaleSelection, kDefaultScaleSelection, kDefaultScaleSelection};
  int horizontalSelection = 0;

  bool operator==(const GraphSettings&) const = default;
};

// A write during a live view that has ended, as the frames show it.
struct WriteEvent {
  bool written = false;  // the robot acknowledged the image
  GainSet gains;
};

// What the user-interface thread, the poller and the redraw worker share during a live view.
// Every value is read and written whole under one lock, so a reader always sees a consistent
// snapshot (a frame never takes a latest row that is half from one tick and half from the next).
class LiveViewShared {
 public:
  ChannelRow LatestRow() const {
    std::lock_guard lock(mutex_);
    return latestRow_;
  }
  void SetLatestRow(const ChannelRow& row) {
    std::lock_guard lock(mutex_);
    latestRow_ = row;
  }

  std::string Status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }
  void SetStatus(const std::string& text) {
    std::lock_guard lock(mutex_);
    status_ = text;
  }

  GraphSettings Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void SetSettings(const GraphSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }

  // The samples a paused plot shows; null while it runs.
  std::shared_ptr<const SampleHistory> Frozen() const {
    std::lock_guard lock(mutex_);
    return frozen_;
  }
  void SetFrozen(std::shared_ptr<const SampleHistory> samples) {
    std::lock_guard lock(mutex_);
    frozen_ = std::move(samples);
  }

  // The main window's route radio index: 0 = USB, 1 = infrared.
  int RouteRadio() const {
    std::lock_guard lock(mutex_);
    return routeRadio_;
  }
  void SetRouteRadio(int index) {
    std::lock_guard lock(mutex_);
    routeRadio_ = index;
  }

  // Writes that ended, from the poller to the next frame.
  void PostWrite(const WriteEvent& event) {
    std::lock_guard lock(mutex_);
    writes_.push_back(event);
  }
  std::vector<WriteEvent> TakeWrites() {
    std::lock_guard lock(mutex_);
    return std::exchange(writes_, {});
  }

 private:
  mutable std::mutex mutex_;
  ChannelRow latestRow_{};
  std::string status_;
  GraphSettings settings_;
  int routeRadio_ = 0;
  std::vector<WriteEvent> writes_;
  std::shared_ptr<const SampleHistory> frozen_;
};

}  // namespace kolvasko
