#include "terminal/telemetry/TelemetryPoller.h"

#include <array>

#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

using ReceiveBuffer = std::array<std::uint8_t, kReceiveBufferSize>;

LinkHealth::Reply ReplyOf(int received) {
  if (received == 0) return LinkHealth::Reply::None;
  return received == wendrix::kReadLineError ? LinkHealth::Reply::Damaged
                                             : LinkHealth::Reply::Whole;
}

// One write of the request, one read of the reply, counted in the link's health. The number of
// bytes received; 0 when nothing came or the device failed; kReadLineError when a byte of the
// reply came damaged. A read that the stop cut short brought nothing, which says nothing about
// the link, so it is not counted.
int Exchange(PollerContext& context, wendrix::SerialPort& port, std::string_view request,
             ReceiveBuffer& buffer) {
  const std::int64_t sentMs = context.clock.NowMs();
  if (!request.empty()) port.Write(request);
  buffer.fill(0);
  const int read = port.Read(buffer);
  const int received = read > 0 || read == wendrix::kReadLineError ? read : 0;
  if (received != 0 || context.run) {
    context.shared.CountExchange(sentMs, context.clock.NowMs(), ReplyOf(received));
  }
  return received;
}

// A read that brought nothing: PollerStatus::NoData, then the port closed and opened again. Once
// the live view is stopping the port is left to the stop, so a failed exchange that overlaps the
// stop never reopens it; and the stop cuts the read short, which says nothing about the robot, so
// the status keeps what the last reply made it.
void HandleSilence(PollerContext& context, bool alwaysClose) {
  if (context.run) context.shared.SetStatus(PollerStatus::NoData);
  if (context.port.Port() != nullptr && (alwaysClose || context.run)) context.port.ClosePort();
  if (context.port.Port() == nullptr && context.run) context.port.ReopenPort();
}

// The port stays the same through a tick's steps until an exchange fails, which ends the steps.
void UsbSteps(PollerContext& context, wendrix::SerialPort& port, ReceiveBuffer& buffer) {
  for (const UsbGroup& group : kUsbGroups) {
    const ChannelFlags on = context.shared.Settings().channelOn;
    bool wanted = false;
    for (int i = 0; i < group.channelCount; ++i) {
      wanted = wanted || on[static_cast<std::size_t>(group.channels[static_cast<std::size_t>(i)])];
    }
    if (!wanted) continue;
    const int received = Exchange(context, port, std::string_view(&group.command, 1), buffer);
    if (received == 0) {
      HandleSilence(context, false);
      return;
    }
    // A damaged reply is dropped: its values keep what the last good reply gave.
    if (received == wendrix::kReadLineError) continue;
    context.shared.SetStatus(PollerStatus::Ok);
    ParseUsbReply(std::span(buffer.data(), static_cast<std::size_t>(received)), context.latest);
  }
}

void InfraredStep(PollerContext& context, wendrix::SerialPort& port, ReceiveBuffer& buffer) {
  const int received = Exchange(context, port, InfraredCommand(context.capturedChannel), buffer);
  if (received == 0) {
    HandleSilence(context, true);
    return;
  }
  if (received == wendrix::kReadLineError) return;  // dropped, as a damaged USB reply
  context.shared.SetStatus(PollerStatus::Ok);
  ParseInfraredReply(std::span(buffer.data(), static_cast<std::size_t>(received)), context.latest);
}

// Between two ticks: the write asked for since the last one, through the port the poller holds.
// Once the live view is stopping, a write not yet begun is left to the stop, which drops it.
// While it runs the status says so. A write whose reconnects met a silent robot leaves the port
// closed: that is handled as a silent read is, so the live view reopens the port and goes on
// asking; only a port that cannot be opened again ends the poller at the next tick.
void RunQueuedWrite(PollerContext& context, LiveWriteQueue& writes) {
  if (!context.run) return;
  const std::optional<LiveWriteRequest> request = writes.Take();
  if (!request) return;
  const PollerStatus status = context.shared.Status();
  context.shared.SetStatus(PollerStatus::Writing);
  const LiveWriteOutcome outcome = context.port.WriteImage(*request, context.run);
  context.shared.PostWrite({outcome.written, outcome.gains});
  writes.Finish(outcome);
  if (context.port.Port() == nullptr) {
    HandleSilence(context, false);
  } else {
    context.shared.SetStatus(status);
  }
}

}  // namespace

std::string PollerStatusText(PollerStatus status) {
  switch (status) {
    case PollerStatus::None:
      return "";
    case PollerStatus::Ok:
      return "OK";
    case PollerStatus::NoData:
      return Text(kStrNoData);
    case PollerStatus::PortClosed:
      return Text(kStrPortClosed);
    case PollerStatus::Writing:
      return Text(kStrLiveWriteRunning);
  }
  return "";
}

TickOutcome PollTick(PollerContext& context) {
  wendrix::SerialPort* port = context.port.Port();
  if (port == nullptr) {
    context.shared.SetStatus(PollerStatus::PortClosed);
    return TickOutcome::PollerEnds;
  }
  context.shared.CountTick();
  ReceiveBuffer buffer{};
  if (context.shared.Settings().routeRadio == 0) {
    UsbSteps(context, *port, buffer);
  } else {
    InfraredStep(context, *port, buffer);
  }
  context.shared.SetLatestRow(context.latest.values);
  return TickOutcome::Continue;
}

void TelemetryPoller::Body() {
  PollerContext context{port_, shared_, latest_, capturedChannel_, RunFlag(), clock_};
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
