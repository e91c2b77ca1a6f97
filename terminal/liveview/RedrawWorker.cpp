#include "terminal/liveview/RedrawWorker.h"

#include <initializer_list>

#include "terminal/telemetry/TelemetryChannel.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

// The notice after the status text while the log has stopped: a write failed or the file is full.
std::string LogStoppedNotice(const SampleLog& log) {
  if (log.Failed()) return Text(kStrLogWriteFailed);
  if (log.Full()) return Text(kStrLogRowLimit);
  return {};
}

// The notices that are not empty, two blanks apart.
std::string JoinNotices(std::initializer_list<std::string> notices) {
  std::string joined;
  for (const std::string& notice : notices) {
    if (notice.empty()) continue;
    if (!joined.empty()) joined += "  ";
    joined += notice;
  }
  return joined;
}

}  // namespace

FrameSource MakeFrame(FrameContext& context, const std::atomic<bool>& run, FramePixels pixels) {
  FrameSource source{context.shared.Settings(), context.shared.Frozen()};
  context.history.ShiftHistory(context.shared.LatestRow());
  context.writes.NextFrame(context.shared.TakeWrites(), context.history);
  if (!run) return source;
  if (pixels == FramePixels::kDrawn) {
    const SampleHistory& drawn = source.frozen ? *source.frozen : context.history;
    const std::string paused = source.frozen ? Text(kStrPlotPaused) : std::string();
    context.painter.DrawLiveFrame(
        drawn, drawn.Markers(), source.settings, context.shared.Status(),
        JoinNotices({LogStoppedNotice(context.log), context.writes.LogNotice(),
                     context.writes.Notice(), paused}));
  }
  const int count = context.log.RowsWritten();
  context.log.AppendRow(context.history.Newest());
  context.shared.Run().Append(context.history.Newest(), context.writes.FrameWrites());
  context.writes.LogGains(context.log.RowsWritten() > count ? std::optional(count) : std::nullopt);
  return source;
}

void RedrawWorker::Body() {
  // A frame per tick, drawn halfway between the poller's ticks: the two never wake together, so
  // on a laptop's two cores a frame does not hold back a tick's first request.
  constexpr std::int64_t kFramePhaseMs = kTickPeriodMs / 2;
  while (RunFlag()) {
    clock_.SleepUntilNextMultiple(kTickPeriodMs, kFramePhaseMs);
    if (!RunFlag()) break;
    const FrameSource source =
        MakeFrame(context_, RunFlag(), pixels_.load(std::memory_order_relaxed));
    if (!RunFlag()) break;
    mailbox_.Put(context_.painter, context_.history, source);
    frameReady_();
  }
}

}  // namespace kolvasko
