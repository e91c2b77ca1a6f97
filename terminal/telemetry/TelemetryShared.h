#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "terminal/parameters/GainSet.h"
#include "terminal/telemetry/LinkHealth.h"
#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// What the poller's last exchange came to.
enum class PollerStatus {
  None,        // nothing asked yet since the terminal started
  Ok,          // a read returned data, whatever the reply held
  NoData,      // a read returned nothing (kStrNoData)
  PortClosed,  // the port was closed at a tick, which ended the poller (kStrPortClosed)
  Writing,     // a write during the live view runs (kStrLiveWriteRunning)
};

// The status as the plot's status line shows it: "", "OK" or the text of kStrNoData or
// kStrPortClosed.
std::string PollerStatusText(PollerStatus status);

// What the poller asks for: the route radio's index (0 = "USB", 1 = "赤外線") and, over USB, the
// channels whose groups it requests.
struct PollerSettings {
  int routeRadio = 0;
  ChannelFlags channelOn{};
};

// A write during a live view that has ended, as the frames show it.
struct WriteEvent {
  bool written = false;  // the robot acknowledged the image
  GainSet gains;
};

// What the poller shares with the threads beside it: the settings it polls by, its status, the
// latest row it hands over, the writes it ran and the link's health. Every value is read and
// written whole under one lock, so a reader always sees a consistent snapshot (a frame never takes
// a latest row that is half from one tick and half from the next).
class TelemetryShared {
 public:
  ChannelRow LatestRow() const {
    std::lock_guard lock(mutex_);
    return latestRow_;
  }
  void SetLatestRow(const ChannelRow& row) {
    std::lock_guard lock(mutex_);
    latestRow_ = row;
  }

  PollerStatus Status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }
  void SetStatus(PollerStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }

  PollerSettings Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void SetSettings(const PollerSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }
  void SetRouteRadio(int index) {
    std::lock_guard lock(mutex_);
    settings_.routeRadio = index;
  }
  void SetChannels(const ChannelFlags& on) {
    std::lock_guard lock(mutex_);
    settings_.channelOn = on;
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

  // The link's health since the last reset, which a live view makes at its start.
  LinkHealth Health() const {
    std::lock_guard lock(mutex_);
    return health_;
  }
  void ResetHealth() {
    std::lock_guard lock(mutex_);
    health_ = {};
  }
  void CountTick() {
    std::lock_guard lock(mutex_);
    health_.CountTick();
  }
  void CountExchange(std::int64_t sentMs, std::int64_t endedMs, LinkHealth::Reply reply) {
    std::lock_guard lock(mutex_);
    health_.CountExchange(sentMs, endedMs, reply);
  }

 private:
  mutable std::mutex mutex_;
  ChannelRow latestRow_{};
  PollerStatus status_ = PollerStatus::None;
  PollerSettings settings_;
  std::vector<WriteEvent> writes_;
  LinkHealth health_;
};

}  // namespace kolvasko
