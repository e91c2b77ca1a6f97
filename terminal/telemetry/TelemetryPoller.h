#pragma once

#include <atomic>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/parameters/LiveWriteQueue.h"
#include "terminal/telemetry/TelemetryReply.h"
#include "terminal/telemetry/TelemetryShared.h"
#include "terminal/telemetry/WorkerThread.h"

namespace kolvasko {

// The main window's port as the poller uses it: PortHandle and the two port operations.
class PollerPort {
 public:
  virtual ~PollerPort() = default;
  virtual wendrix::SerialPort* Port() = 0;  // null when closed
  virtual void ClosePort() = 0;
  virtual void ReopenPort() = 0;  // may ask the user to select a port (kStrSelectPort)
  // The write exchange of kIdWrite on the open port (see WriteDuringLiveView).
  virtual LiveWriteOutcome WriteImage(const LiveWriteRequest& request,
                                      const std::atomic<bool>& run) = 0;
};

enum class TickOutcome { Continue, PollerEnds };

// What one tick of the poller works on.
struct PollerContext {
  PollerPort& port;
  TelemetryShared& shared;
  LatestValues& latest;
  int capturedChannel;           // kIdChannelCombo's index when the live view started
  const std::atomic<bool>& run;  // cleared by the live-view stop
  wendrix::Clock& clock;         // times the exchanges for the link's health
};

// One tick: asks the robot by the route (the USB groups whose channels are on, or the captured
// channel over infrared), parses the replies into the latest values and hands them over as the
// latest row. A closed port ends the poller (PollerStatus::PortClosed); a read that brings nothing
// sets PollerStatus::NoData and closes and reopens the port. The tick and its exchanges are
// counted in the shared link health.
TickOutcome PollTick(PollerContext& context);

// The telemetry poller: ticks on the clock's grid of kTickPeriodMs while its run flag is set. A
// write queued during the live view runs after the tick in progress; the next tick comes at the
// first mark after the write has ended, so polling pauses for the write alone. A poller that ends
// by itself (the port is closed) fails every write queued then or later.
class TelemetryPoller final : public WorkerThread {
 public:
  TelemetryPoller(PollerPort& port, TelemetryShared& shared, LatestValues& latest,
                  int capturedChannel, LiveWriteQueue& writes, wendrix::Clock& clock)
      : port_(port),
        shared_(shared),
        latest_(latest),
        capturedChannel_(capturedChannel),
        writes_(writes),
        clock_(clock) {}

 protected:
  void Body() override;

 private:
  PollerPort& port_;
  TelemetryShared& shared_;
  LatestValues& latest_;
  int capturedChannel_;
  LiveWriteQueue& writes_;
  wendrix::Clock& clock_;
};

}  // namespace kolvasko
