#include "cli/LogCommand.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "cli/CliLinkHost.h"
#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/LiveWriteQueue.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/telemetry/TelemetryPoller.h"
#include "terminal/telemetry/TelemetryShared.h"
#include "terminal/text/NumberText.h"

namespace wendrix::cli {
namespace {

using kolvasko::ChannelFlags;
using kolvasko::kChannelCount;
using kolvasko::kChannels;
using kolvasko::kTickPeriodMs;

constexpr std::int64_t kProgressEveryMs = 250;         // on a terminal
constexpr std::int64_t kPlainProgressEveryMs = 10000;  // as lines, elsewhere

// The poller's port: the link's own, closed and reopened without a handshake as in a live view.
class LinkPort final : public kolvasko::PollerPort {
 public:
  explicit LinkPort(kolvasko::SerialLink& link) : link_(link) {}
  SerialPort* Port() override { return link_.Port(); }
  void ClosePort() override { link_.ClosePort(); }
  void ReopenPort() override { link_.ReopenPort(); }
  // The log queues no writes; a write would take the live view's way all the same.
  kolvasko::LiveWriteOutcome WriteImage(const kolvasko::LiveWriteRequest& request,
                                        const std::atomic<bool>& run) override {
    return kolvasko::WriteDuringLiveView(link_, request, run);
  }

 private:
  kolvasko::SerialLink& link_;
};

// The log on stdout (`-o -`): rows go out as they are made, so a reader sees each at once.
class OutputLogFile final : public kolvasko::LogFile {
 public:
  explicit OutputLogFile(std::ostream& out) : out_(out) {}
  bool Write(std::string_view line) override {
    out_ << line << std::flush;
    return !out_.fail();
  }

 private:
  std::ostream& out_;
};

std::string AllChannelNames() {
  std::string names;
  for (const kolvasko::ChannelSpec& channel : kChannels) {
    names.append(names.empty() ? "" : ",").append(channel.name);
  }
  return names;
}

// The channels named in `list` ("all", or names joined by ","); the first unknown name instead.
std::optional<ChannelFlags> ParseChannels(const std::string& list, std::string& unknown) {
  ChannelFlags on{};
  if (list == "all") {
    on.fill(true);
    return on;
  }
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, end - start);
    bool found = false;
    for (int k = 0; k < kChannelCount; ++k) {
      if (name == kChannels[static_cast<std::size_t>(k)].name)
        on[static_cast<std::size_t>(k)] = found = true;
    }
    if (!found) {
      unknown = name;
      return std::nullopt;
    }
    start = end + 1;
  }
  return on;
}

std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) / 1000.0);
  return text;
}

// "link: 1500 ticks, 3 of 6000 replies missing (1 damaged), longest gap 120 ms, mean reply 4.2 ms"
std::string LinkLine(const kolvasko::LinkHealth& health) {
  const std::optional<double> mean = health.MeanReplyMs();
  const std::string damaged =
      health.RepliesDamaged() > 0
          ? Format(kCliLogLinkDamaged, {std::to_string(health.RepliesDamaged())})
          : "";
  return Format(kCliLogLink,
                {std::to_string(health.Ticks()), std::to_string(health.RepliesMissing()),
                 std::to_string(health.Requests()), damaged, std::to_string(health.LongestGapMs()),
                 mean ? kolvasko::FormatFixed(*mean, 1) + " ms" : "-"});
}

nlohmann::ordered_json LinkFields(const kolvasko::LinkHealth& health) {
  const std::optional<double> mean = health.MeanReplyMs();
  return {{"ticks", health.Ticks()},
          {"requests", health.Requests()},
          {"replies_missing", health.RepliesMissing()},
          {"replies_damaged", health.RepliesDamaged()},
          {"longest_gap_ms", health.LongestGapMs()},
          {"mean_reply_ms", mean ? nlohmann::ordered_json(std::round(*mean * 10.0) / 10.0)
                                 : nlohmann::ordered_json()}};
}

}  // namespace

int LogCommand(const LogRequest& request, const CommonOptions& options, CliEnvironment& env) {
  std::string unknown;
  const std::optional<ChannelFlags> channels = ParseChannels(request.channels, unknown);
  if (!channels) {
    Complain(env, Format(kCliLogChannelsUnknown, {unknown, AllChannelNames()}));
    return kExitUsage;
  }
  const bool infrared = request.route == "ir";
  int capturedChannel = 0;
  if (infrared) {
    int count = 0;
    for (int k = 0; k < kChannelCount; ++k) {
      if ((*channels)[static_cast<std::size_t>(k)]) {
        ++count;
        capturedChannel = kolvasko::InfraredIndexOfChannel(k);
      }
    }
    if (count != 1) {
      Complain(env, CliText(kCliLogInfraredOneChannel));
      return kExitUsage;
    }
  }

  const bool toOutput = request.output == "-";
  const std::string fileName = toOutput ? "standard output" : request.output;
  env.record.fields["port"] = request.port;
  env.record.fields["file"] = request.output;
  // The port first: a file that is there is emptied only for a log that can start.
  CliLinkHost host(request.port, env);
  kolvasko::SerialLink link(host, env.opener, env.clock);
  const Interruption::Registration cancel =
      env.interruption.OnRequest([&link] { link.CancelReads(); });
  link.ReopenPort();
  if (link.Port() == nullptr) {
    Complain(env, LinkFailureMessage(link.LastOpenFailure()));
    return kExitLink;
  }
  kolvasko::SampleLog log;
  const kolvasko::LogFileCreator createOutput = [&env](const std::string&) {
    return std::make_unique<OutputLogFile>(env.out);
  };
  // Count goes on past the terminal's 65,533 rows, as far as its 32 bits reach (over a year of
  // ticks, more than --seconds allows).
  log.Open(true, request.output, toOutput ? createOutput : kolvasko::CreateLogFile,
           std::numeric_limits<int>::max());
  if (log.Failed()) {
    Complain(env, Format(kCliLogCannotCreate, {request.output}));
    return kExitFile;
  }

  kolvasko::TelemetryShared shared;
  shared.SetSettings({infrared ? 1 : 0, *channels});
  kolvasko::LatestValues latest;
  const std::atomic<bool> run{true};
  LinkPort port(link);
  kolvasko::PollerContext context{port, shared, latest, capturedChannel, run, env.clock};

  const std::int64_t start = env.clock.NowMs();
  const std::int64_t limitMs = static_cast<std::int64_t>(request.seconds * 1000.0);
  std::int64_t shownAt = start;
  // The link's health as of the last tick the log counted: a tick that an interruption cut short
  // is no tick of the log, and its cut-short read no missing reply.
  kolvasko::LinkHealth health;
  long long ticksWithoutData = 0;
  int code = kExitDone;
  while (!env.interruption.Requested() && (limitMs <= 0 || env.clock.NowMs() - start < limitMs)) {
    env.clock.SleepUntilNextMultiple(kTickPeriodMs);
    if (kolvasko::PollTick(context) == kolvasko::TickOutcome::PollerEnds) {
      Complain(env, Format(kCliLogPortLost, {request.port}));
      code = kExitLink;
      break;
    }
    // A tick that an interruption cut short is no tick of the log.
    if (env.interruption.Requested()) break;
    health = shared.Health();
    // Every read of a tick that brought data sets PollerStatus::Ok; one that brought nothing
    // ends the tick.
    if (shared.Status() != kolvasko::PollerStatus::Ok) ++ticksWithoutData;
    log.AppendRow(shared.LatestRow());
    if (log.Failed()) {
      // A reader that went away ends the log quietly, as a closed pipe ends any filter.
      if (toOutput && env.outError() == EPIPE) {
        code = kExitOutputClosed;
      } else {
        Complain(env, Format(kCliLogWriteFailed, {fileName}));
        code = kExitFile;
      }
      break;
    }
    if (log.Full()) {
      Complain(env, CliText(kCliLogRowLimit));
      code = kExitFile;
      break;
    }
    const std::int64_t now = env.clock.NowMs();
    if (!options.quiet && !options.json &&
        now - shownAt >= (env.errIsTerminal ? kProgressEveryMs : kPlainProgressEveryMs)) {
      shownAt = now;
      const std::string status = shared.Status() == kolvasko::PollerStatus::Ok ? "" : "  (no data)";
      env.err << (env.errIsTerminal ? "\r" : "")
              << Format(kCliLogProgress,
                        {std::to_string(log.RowsWritten()), Seconds(now - start), status})
              << (env.errIsTerminal ? "\x1b[K" : "\n") << std::flush;
    }
  }
  log.Close();
  link.ClosePort();
  const std::string seconds = Seconds(env.clock.NowMs() - start);
  env.record.fields["rows"] = log.RowsWritten();
  env.record.fields["seconds"] = nlohmann::ordered_json::parse(seconds);
  env.record.fields["ticks_without_data"] = ticksWithoutData;
  env.record.fields["link"] = LinkFields(health);
  if (code == kExitOutputClosed) return code;
  if (!options.quiet && !options.json && env.errIsTerminal) env.err << "\r\x1b[K";
  Note(env, options, Format(kCliLogDone, {std::to_string(log.RowsWritten()), seconds, fileName}));
  Note(env, options, LinkLine(health));
  if (code != kExitDone) return code;
  const long long ticks = health.Ticks();
  if (ticks > 0 && ticksWithoutData == ticks) {
    Complain(env, Format(kCliLogNoData, {request.port, seconds}));
    code = kExitLink;
  } else if (ticksWithoutData > 0) {
    Complain(env,
             Format(kCliLogSomeNoData, {std::to_string(ticksWithoutData), std::to_string(ticks)}));
    code = kExitIncomplete;
  }
  // An interruption's status tells a script that the log ended early, whatever it holds.
  if (env.interruption.Requested()) {
    Complain(env, CliText(kCliLogInterrupted));
    code = env.interruption.ExitStatus();
  }
  return code;
}

}  // namespace wendrix::cli
