#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/liveview/PlotGeometry.h"
#include "terminal/telemetry/RunRecorder.h"
#include "terminal/telemetry/SampleHistory.h"
#include "terminal/telemetry/TelemetryChannel.h"
#include "terminal/telemetry/TelemetryShared.h"

namespace kolvasko {

// The scale combo box's item of each channel's default scale.
inline constexpr std::array<int, kChannelCount> kDefaultScaleSelections = [] {
  std::array<int, kChannelCount> selections{};
  for (std::size_t k = 0; k < kChannels.size(); ++k) {
    const auto item = std::find(kScaleItems.begin(), kScaleItems.end(), kChannels[k].defaultScale);
    if (item == kScaleItems.end())
      throw "a channel's default scale is no item of the scale combo box";
    selections[k] = static_cast<int>(item - kScaleItems.begin());
  }
  return selections;
}();

// The graph window's settings: kept across live views, shown in its controls.
struct GraphSettings {
  ChannelFlags channelOn = ChannelColumn(&ChannelSpec::shownAtFirst);
  std::array<int, kChannelCount> scaleSelection = kDefaultScaleSelections;
  int horizontalSelection = 0;

  bool operator==(const GraphSettings&) const = default;
};

// What the user-interface thread, the poller and the redraw worker share during a live view: the
// poller's part (its settings, status, latest row and writes) and the graph's settings and frozen
// samples. Every value is read and written whole under a lock, so a reader always sees a
// consistent snapshot.
class LiveViewShared {
 public:
  // The poller's part.
  TelemetryShared& Telemetry() { return telemetry_; }

  ChannelRow LatestRow() const { return telemetry_.LatestRow(); }
  void SetLatestRow(const ChannelRow& row) { telemetry_.SetLatestRow(row); }

  // The status as the plot shows it.
  std::string Status() const { return PollerStatusText(telemetry_.Status()); }
  void SetStatus(PollerStatus status) { telemetry_.SetStatus(status); }

  // The channels that are on go to the poller too.
  GraphSettings Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void SetSettings(const GraphSettings& settings) {
    {
      std::lock_guard lock(mutex_);
      settings_ = settings;
    }
    telemetry_.SetChannels(settings.channelOn);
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
  int RouteRadio() const { return telemetry_.Settings().routeRadio; }
  void SetRouteRadio(int index) { telemetry_.SetRouteRadio(index); }

  // The link's health since the live view started.
  LinkHealth Health() const { return telemetry_.Health(); }

  void PostWrite(const WriteEvent& event) { telemetry_.PostWrite(event); }
  // The live view's rows and writes so far, for its analysis.
  RunRecorder& Run() { return run_; }
  std::vector<WriteEvent> TakeWrites() { return telemetry_.TakeWrites(); }

 private:
  mutable std::mutex mutex_;
  TelemetryShared telemetry_;
  GraphSettings settings_;
  std::shared_ptr<const SampleHistory> frozen_;
  RunRecorder run_;
};

}  // namespace kolvasko
