#include "terminal/graph/TelemetryPoller.h"

#include <array>

#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

constexpr std::int64_t kTickPeriodMs = 20;

// One write of the request, one read of the reply. The number of bytes received; 0 when
// nothing came or the device failed; kReadLineError when a byte of the reply came damaged.
int Exchange(wendrix::SerialPort& port, std::string_view request,
             std::array<std::uint8_t, kReceiveBufferSize>& buffer) {
  if (!request.empty()) port.Write(request);
  buffer.fill(0);
  const int received = port.Read(buffer);
  return received > 0 || received == wendrix::kReadLineError ? received : 0;
}

// A read that brought nothing: status 118, then the port closed and opened again. Once the live
// view is stopping the port is left to the stop, so a failed exchange that overlaps the stop
// never reopens it; and the stop cuts the read short, which says nothing about the robot, so
// the status keeps what the last reply made it.
void HandleSilence(PollerContext& context, bool alwaysClose) {
  if (context.run) context.shared.SetStatus(Text(kStrNoData));
  if (context.port.Port() != nullptr && (alwaysClose || context.run)) context.port.ClosePort();
  if (context.port.Port() == nullptr && context.run) context.port.ReopenPort();
}

using ReceiveBuffer = std::array<std::uint8_t, kReceiveBufferSize>;

// The port stays the same through a tick's steps until an exchange fails, which ends the steps.
void UsbSteps(PollerContext& context, wendrix::SerialPort& port, ReceiveBuffer& buffer) {
  for (const UsbGroup& group : kUsbGroups) {
    const ChannelFlags on = context.shared.Settings().channelOn;
    bool wanted = false;
    for (int i = 0; i < group.channelCount; ++i) {
      wanted = wanted || on[static_cast<std::size_t>(group.channels[static_cast<std::size_t>(i)])];
    }
    if (!wanted) continue;
    const int received = Exchange(port, std::string_view(&group.command, 1), buffer);
    if (received == 0) {
      HandleSilence(context, false);
      return;
    }
    // A damaged reply is dropped: its values keep what the last good reply gave.
    if (received == wendrix::kReadLineError) continue;
    context.shared.SetStatus("OK");
    ParseUsbReply(std::span(buffer.data(), static_cast<std::size_t>(received)), context.latest);
  }
}

void InfraredStep(PollerContext& context, wendrix::SerialPort& port, ReceiveBuffer& buffer) {
  const int received = Exchange(port, InfraredCommand(context.capturedChannel), buffer);
  if (received == 0) {
    HandleSilence(context, true);
    return;
  }
  if (received == wendrix::kReadLineError) return;  // dropped, as a damaged USB reply
  context.shared.SetStatus("OK");
  ParseInfraredReply(std::span(buffer.data(), static_cast<std::size_t>(received)), context.latest);
}

// Between two ticks: the write asked for since the last one, through the port the poller holds.
// Once the live view is stopping, a write not yet begun is left to the stop, which drops it.
void RunQueuedWrite(PollerContext& context, LiveWriteQueue& writes) {
  if (!context.run) return;
  const std::optional<LiveWriteRequest> request = writes.Take();
  if (!request) return;
  const LiveWriteOutcome outcome = context.port.WriteImage(*request, context.run);
  context.shared.PostWrite({outcome.written, outcome.gains});
  writes.Finish(outcome);
}

}  // namespace

TickOutcome PollTick(PollerContext& context) {
  wendrix::SerialPort* port = context.port.Port();
  if (port == nullptr) {
    context.shared.SetStatus(Text(kStrPortClosed));
    return TickOutcome::PollerEnds;
  }
  ReceiveBuffer buffer{};
  if (context.shared.RouteRadio() == 0) {
    UsbSteps(context, *port, buffer);
  } else {
    InfraredStep(context, *port, buffer);
  }
  context.shared.SetLatestRow(context.latest.values);
  return TickOutcome::Continue;
}

void CtestThread::Body() {
  PollerContext context{port_, shared_, latest_, capturedChannel_, RunFlag()};
  while (RunFlag()) {
    clock_.SleepUntilNextMultiple(kTickPeriodMs);
    if (!RunFlag()) break;
    if (PollTick(context) == TickOutcome::PollerEnds) {
      writes_.Close();
      break;
    }
    RunQueuedWrite(context, writes_);
  }
}

}  // namespace kolvasko
