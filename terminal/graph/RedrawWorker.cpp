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

// The notices after the status text: the log's, then the pause's.
std::string FrameNotice(const SampleLog& log, bool paused) {
  std::string notice = LogStoppedNotice(log);
  if (!paused) return notice;
  return notice.empty() ? Text(kStrPlotPaused) : notice + "  " + Text(kStrPlotPaused);
}

}  // namespace

FrameSource MakeFrame(FrameContext& context, const std::atomic<bool>& run) {
  FrameSource source{context.shared.Settings(), context.shared.Frozen()};
  context.history.ShiftHistory(context.shared.LatestRow());
  if (!run) return source;
  context.painter.DrawGrid();
  if (!run) return source;
  context.painter.DrawTraces(source.frozen ? *source.frozen : context.history, source.settings,
                             context.shared.Status(),
                             FrameNotice(context.log, source.frozen != nullptr));
  context.log.AppendRow(context.history.Newest());
  return source;
}

void CGUpdatethread::Body() {
  constexpr std::int64_t kFramePeriodMs = 20;
  while (RunFlag()) {
    clock_.SleepUntilNextMultiple(kFramePeriodMs);
    if (!RunFlag()) break;
    const FrameSource source = MakeFrame(context_, RunFlag());
    if (!RunFlag()) break;
    mailbox_.Put(context_.painter, context_.history, source);
    frameReady_();
  }
}

}  // namespace kolvasko
