#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

class SerialLink;

// A write asked for during a live view: the image the form's values encode, the gains it holds
// and the port the live view polls, for a reconnect between a command's attempts.
struct LiveWriteRequest {
  ParameterImage image{};
  GainSet gains;
  std::string portName;  // empty: no port was chosen
};

// How a write during a live view ended.
struct LiveWriteOutcome {
  bool written = false;               // the robot acknowledged "f M"
  GainSet gains;                      // what was written
  std::vector<std::string> messages;  // the boxes a normal write would have shown, in order
};

// The write exchange of kIdWrite on the live view's open port, run by the poller between two
// ticks: no connect handshake before it and the port left open after it. A reconnect between a
// command's attempts opens `request.portName` with a handshake as usual, but shows nothing: its
// messages are collected for the user-interface thread. Once `run` is cleared (the live view is
// stopping) nothing reconnects and nothing is collected, so a write the stop cuts short ends at
// once and reports nothing.
LiveWriteOutcome WriteDuringLiveView(SerialLink& link, const LiveWriteRequest& request,
                                     const std::atomic<bool>& run);

// One write at a time from the user-interface thread to the poller and its outcome back.
class LiveWriteQueue {
 public:
  // User-interface thread: false while a write is queued, running or its outcome not yet taken.
  bool Submit(const LiveWriteRequest& request);
  // Poller: the queued write, which is running from now on.
  std::optional<LiveWriteRequest> Take();
  // Poller: the running write has ended.
  void Finish(const LiveWriteOutcome& outcome);
  // Poller, when it ends: a write queued now or later fails as one through a closed port would.
  void Close();
  // User-interface thread: the outcome of the write that ended, once.
  std::optional<LiveWriteOutcome> TakeOutcome();
  // User-interface thread, when a live view starts: nothing queued, accepting writes.
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::optional<LiveWriteRequest> queued_;
  bool running_ = false;
  std::optional<LiveWriteOutcome> outcome_;
  bool closed_ = false;
};

}  // namespace kolvasko
