#include "terminal/graph/RedrawWorker.h"

#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

// The notice after the status text while the log has stopped: a write failed or the file is full.
std::string LogStoppedNotice(const SampleLog& log) {
  if (log.Failed()) return Text(kStrLogWriteFailed);
  if (log.Full()) return Text(kStrLogRowLimit);
  return {};
}

std::string JoinNotices(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + "  " + second;
}

}  // namespace

void MakeFrame(FrameContext& context, const std::atomic<bool>& run) {
  context.history.ShiftHistory(context.shared.LatestRow());
  context.writes.NextFrame(context.shared.TakeWrites());
  if (!run) return;
  const GraphSettings settings = context.shared.Settings();
  context.painter.DrawGrid();
  context.painter.DrawWriteMarkers(context.writes.MarkerSamples(), settings);
  if (!run) return;
  context.painter.DrawTraces(context.history, settings, context.shared.Status(),
                             JoinNotices(LogStoppedNotice(context.log), context.writes.Notice()));
  const int count = context.log.RowsWritten();
  context.log.AppendRow(context.history.Newest());
  context.writes.LogGains(context.log.RowsWritten() > count ? std::optional(count) : std::nullopt);
}

void CGUpdatethread::Body() {
  constexpr std::int64_t kFramePeriodMs = 20;
  while (RunFlag()) {
    clock_.SleepUntilNextMultiple(kFramePeriodMs);
    if (!RunFlag()) break;
    MakeFrame(context_, RunFlag());
    // The image goes out as a copy of its own, so the next frame never paints into pixels the
    // user-interface thread is still showing; as an opaque image, which the window shows by a
    // plain copy instead of blending it.
    if (RunFlag()) mailbox_.Put(context_.painter.Image().convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace kolvasko
