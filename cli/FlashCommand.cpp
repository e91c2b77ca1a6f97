/*
 * Drives the firmware writer from the command line and turns what it reports into text, JSON
 * fields and an exit code. FlashCommand builds the job and hands the worker a CliProgress, whose
 * callbacks print to stderr and gather the block counts, the start time and the failure. Once the
 * worker returns, Finish reads that gathered state, so a failure has to be reported before the
 * return. Messages go out in quiet and JSON runs too, while status lines and progress do not.
 */
#include "cli/FlashCommand.h"

#include <cstdio>
#include <optional>

#include "boot/BootContract.h"
#include "cli/CliLinkHost.h"
#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "terminal/link/SerialLink.h"
#include "writer/WriteWorker.h"
#include "writer/WriterPaths.h"
#include "writer/WriterStrings.h"

namespace wendrix::cli {
namespace {

using romburn::WriteFailure;

constexpr std::int64_t kRedrawEveryMs = 100;  // the progress line on a terminal

// Pads with zeros to at least `digits`, so Hex(0x1f00, 6) gives "001f00"; a longer value is not
// cut.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Finish parses this text as a JSON number, so the decimal mark has to be a point.
std::string Decimal(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The line number is that of the faulty record; the cases about the file as a whole leave it out.
std::string FileFailureMessage(const std::string& path, const WriteFailure& failure) {
  const std::string line = std::to_string(failure.fileLine);
  switch (failure.fileError) {
    case romburn::MotError::CannotOpen:
      return Format(kCliMotCannotOpen, {path});
    case romburn::MotError::NotARecord:
      return Format(kCliMotNotARecord, {path, line});
    case romburn::MotError::Malformed:
      return Format(kCliMotMalformed, {path, line});
    case romburn::MotError::ShortLine:
      return Format(kCliMotShortLine, {path, line});
    case romburn::MotError::BadCount:
      return Format(kCliMotBadCount, {path, line});
    case romburn::MotError::BadChecksum:
      return Format(kCliMotBadChecksum, {path, line});
    case romburn::MotError::BeyondImage:
      return Format(kCliMotBeyondImage, {path, line});
    case romburn::MotError::CountMismatch:
      return Format(kCliMotCountMismatch, {path, line, std::to_string(failure.statedRecords),
                                           std::to_string(failure.dataRecords)});
    case romburn::MotError::NoData:
      return Format(kCliMotNoData, {path});
    case romburn::MotError::None:
      break;
  }
  // The file loaded, but it is no transfer program.
  return Format(kCliNoTransferProgram, {path});
}

// Used for the job and for the failure message alike, so the message names the path the worker was
// given.
std::string TransferProgramPath(const FlashRequest& request) {
  return request.transferProgram.empty() ? romburn::InstalledTransferProgramPath()
                                         : request.transferProgram;
}

// Any kind other than send and receive reads as a verify step.
int StepKindText(int stepKind) {
  switch (stepKind) {
    case romburn::kStrKindSend:
      return kCliStepSend;
    case romburn::kStrKindReceive:
      return kCliStepReceive;
    default:
      return kCliStepVerify;
  }
}

// The writer's worker as `wendrix` shows it: status lines and a progress bar on stderr, the
// failure in English with its exit code.
class CliProgress final : public romburn::WriterProgress {
 public:
  // Keeps references only: the request, the options and the environment must outlive this object.
  CliProgress(const FlashRequest& request, const CommonOptions& options, CliEnvironment& env)
      : request_(request), options_(options), env_(env) {}

  void SetStatus(int stringId) override {
    // The clock starts even when nothing is shown, because Finish reports the write time in the
    // JSON record as well.
    if (stringId == romburn::kStrStatusWriting) writeStartMs_ = env_.clock.NowMs();
    const std::optional<int> text = StatusText(stringId);
    if (text && Chatty()) env_.err << CliText(*text) << '\n';
  }
  // The matching is told once it runs: a port that cannot be opened never shows it.
  void BootPortOpened() override {
    if (Chatty()) env_.err << CliText(kCliBootPreparing) << '\n';
  }
  // The percentage is worked out in BlockDone instead, which also knows the address and the time.
  void SetProgress(int) override {}
  // The worker's boxes are the dialog's: their content reaches `wendrix` through Failed, and the
  // board must already be in boot mode when the command starts (its --help says so).
  void ShowMessage(const std::string&, romburn::MessageIcon, romburn::MessageOwner) override {}
  void EndDialog() override {}
  bool AbortRequested() override { return env_.interruption.Requested(); }

  // `address` is where the finished block starts and `end` is where the image stops, so `end` must
  // not be zero. The counts are updated before the first return because Finish needs them in quiet
  // runs too.
  void BlockDone(std::size_t address, std::size_t end, bool written) override {
    lastBlock_ = address;
    (written ? blocksWritten_ : blocksSkipped_) += 1;
    // Skipped blocks add no bytes, so the rate covers written data only, while the percentage and
    // the time left count both kinds.
    if (written) bytesWritten_ += boot::kBlockSize;
    const std::int64_t now = env_.clock.NowMs();
    const std::size_t done = address + boot::kBlockSize;
    const int percent = static_cast<int>(100 * done / end);
    if (!Chatty()) return;
    const bool last = done >= end;
    if (env_.errIsTerminal) {
      // Limits redraws to one per interval, but lets the last block through so that the bar ends
      // complete.
      if (!last && now - shownAtMs_ < kRedrawEveryMs) return;
    } else if (!last && percent / 10 == shownPercent_ / 10) {
      // Without a terminal a line appears only when the tens digit changes: after 20, the values
      // 21 to 29 are dropped. The initial -1 divides to 0, just as 0 to 9 do, so the first line
      // waits for 10 percent.
      return;
    }
    shownAtMs_ = now;
    shownPercent_ = percent;
    const double seconds = static_cast<double>(now - writeStartMs_) / 1000.0;
    // The first block can finish within the same millisecond the phase began, which would divide
    // by zero.
    const double rate = seconds > 0 ? static_cast<double>(bytesWritten_) / seconds : 0.0;
    // Assumes the rest goes at the average pace so far: a quarter done after 5 seconds leaves 3 *
    // 5 = 15 seconds.
    const double left = static_cast<double>(end - done) * seconds / static_cast<double>(done);
    const std::string line =
        Format(kCliFlashProgress, {std::to_string(percent), Hex(static_cast<unsigned>(address), 6),
                                   Decimal(rate, 0), Decimal(left, 1)});
    if (env_.errIsTerminal) {
      // The carriage return redraws in place, and the escape sequence clears what a longer
      // previous line left behind. The newline after the last block keeps later messages off the
      // bar.
      env_.err << '\r' << Bar(percent) << ' ' << line << "\x1b[K" << (last ? "\n" : "")
               << std::flush;
    } else {
      env_.err << line << '\n';
    }
  }

  // Keeps a copy, since the message is made only after the worker has returned.
  void Failed(const WriteFailure& failure) override { failure_ = failure; }

  // The exit code for the worker's outcome, after telling it.
  int Finish(romburn::WriteOutcome outcome) {
    nlohmann::ordered_json& json = env_.record.fields;
    // These fields are set before the outcome is looked at, so a failed or interrupted run also
    // records how far it got.
    json["port"] = request_.port;
    json["firmware"] = request_.firmware;
    json["blocks_written"] = blocksWritten_;
    json["blocks_skipped"] = blocksSkipped_;
    json["bytes_written"] = bytesWritten_;
    if (outcome == romburn::WriteOutcome::Finished) {
      const double seconds = static_cast<double>(env_.clock.NowMs() - writeStartMs_) / 1000.0;
      json["result"] = "done";
      // Going through text rounds the number to three decimals: 12.3456 is recorded as 12.346.
      json["write_seconds"] = nlohmann::ordered_json::parse(Decimal(seconds, 3));
      Note(env_, options_,
           Format(kCliFlashDone, {std::to_string(blocksWritten_), std::to_string(bytesWritten_),
                                  Decimal(seconds, 1)}));
      return kExitDone;
    }
    // An unfinished outcome without a stored failure is taken for an interruption, so the worker
    // must call Failed for everything else.
    if (failure_) {
      Complain(env_, FailureMessage(*failure_));
      json["result"] = "failed";
      // Only a block failure has a step and an address to record.
      if (failure_->kind == WriteFailure::Kind::Block) {
        json["step"] = failure_->step;
        json["address"] = "0x" + Hex(failure_->address, 6);
      }
      return FailureCode(*failure_);
    }
    // Interrupted: before the write phase nothing was written; in it, whole blocks only.
    Complain(env_, blocksWritten_ + blocksSkipped_ == 0
                       ? CliText(kCliFlashInterruptedInBoot)
                       : Format(kCliFlashInterrupted, {Hex(static_cast<unsigned>(lastBlock_), 6)}));
    json["result"] = "interrupted";
    return env_.interruption.ExitStatus();
  }

 private:
  bool Chatty() const { return !options_.quiet && !options_.json; }

  static std::optional<int> StatusText(int stringId) {
    switch (stringId) {
      case romburn::kStrStatusHandshakeDone:
        return kCliBootHandshakeDone;
      case romburn::kStrStatusSendingProgram:
        return kCliBootSendingProgram;
      case romburn::kStrStatusProgramRunning:
        return kCliBootProgramRunning;
      case romburn::kStrStatusWriting:
        return kCliBootWriting;
      default:
        return std::nullopt;  // the preparation (see BootPortOpened) and the failures (Failed)
    }
  }

  static std::string Bar(int percent) {
    // Rounds down, so 99 percent fills 29 of 30 places and the bar is full only at 100. `percent`
    // must lie between 0 and 100, or one of the two lengths turns negative.
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kWidth - filled), '.') + "]";
  }

  std::string FailureMessage(const WriteFailure& failure) const {
    const std::string& port = request_.port;
    switch (failure.kind) {
      case WriteFailure::Kind::TransferProgramFile:
        // The one beside the program is missing: no transfer program for real boards ships.
        if (request_.transferProgram.empty() &&
            failure.fileError == romburn::MotError::CannotOpen) {
          return Format(kCliNoTransferProgramShipped, {TransferProgramPath(request_)});
        }
        return FileFailureMessage(TransferProgramPath(request_), failure);
      case WriteFailure::Kind::FirmwareFile:
        return FileFailureMessage(request_.firmware, failure);
      case WriteFailure::Kind::PortOpen: {
        // Filled in by hand so that LinkFailureMessage words a port that cannot be opened as it
        // does for the other commands.
        kolvasko::LinkFailure link;
        link.kind = kolvasko::LinkFailure::Kind::CannotOpen;
        link.port = port;
        link.openError = failure.openError;
        link.owningGroup = kolvasko::OwningGroupName(port);
        const std::string message = LinkFailureMessage(link);
        // If the board was already changed when the port failed, the message is wrapped in the
        // same warning a failed block gets.
        return failure.boardChanged ? Format(kCliBoardHoldsPart, {message}) : message;
      }
      case WriteFailure::Kind::BootPhase:
        // Checked before the status, because an answer from the firmware explains the failure
        // better than the boot step that stopped.
        if (failure.firmwareAnswered) return Format(kCliBootNotInBootMode, {port});
        switch (failure.statusId) {
          case romburn::kStrStatusBurstFailed:
            return Format(kCliBootBurstFailed, {port});
          case romburn::kStrStatusNoAnswer:
            return Format(kCliBootNoAnswer, {port});
          case romburn::kStrStatusWrongAnswer:
            return Format(kCliBootWrongAnswer, {port});
          default:
            return Format(kCliBootProgramFailed, {port});
        }
      case WriteFailure::Kind::Block:
        break;
    }
    // Only a verify step has an expected and a received byte to show; for the others this part
    // stays empty.
    const std::string bytes =
        failure.stepKind == romburn::kStrKindVerify
            ? Format(kCliVerifyBytes, {Hex(static_cast<unsigned>(failure.expected), 2),
                                       Hex(static_cast<unsigned>(failure.received), 2)})
            : "";
    return Format(
        kCliBoardHoldsPart,
        {Format(kCliStepFailed, {port, CliText(StepKindText(failure.stepKind)),
                                 Hex(failure.address, 6), std::to_string(failure.step), bytes})});
  }

  // A block that reads back differently gives kExitVerify, while a send or receive failure on the
  // same block counts as a link failure.
  static int FailureCode(const WriteFailure& failure) {
    switch (failure.kind) {
      case WriteFailure::Kind::TransferProgramFile:
      case WriteFailure::Kind::FirmwareFile:
        return kExitFile;
      case WriteFailure::Kind::Block:
        return failure.stepKind == romburn::kStrKindVerify ? kExitVerify : kExitLink;
      case WriteFailure::Kind::PortOpen:
      case WriteFailure::Kind::BootPhase:
        break;
    }
    return kExitLink;
  }

  const FlashRequest& request_;
  const CommonOptions& options_;
  CliEnvironment& env_;
  std::optional<WriteFailure> failure_;
  std::int64_t writeStartMs_ = 0;
  std::int64_t shownAtMs_ = 0;
  int shownPercent_ = -1;
  // Finish names this address when interrupted; it means something only once a block has been
  // counted.
  std::size_t lastBlock_ = 0;
  std::size_t blocksWritten_ = 0;
  std::size_t blocksSkipped_ = 0;
  std::size_t bytesWritten_ = 0;
};

}  // namespace

int FlashCommand(const FlashRequest& request, const CommonOptions& options, CliEnvironment& env) {
  const romburn::WriteJob job{request.port, request.firmware, TransferProgramPath(request)};
  CliProgress progress(request, options, env);
  // The worker runs to its end before Finish is entered, so the counts and the failure are final
  // by then.
  return progress.Finish(romburn::WriteWorker(job, env.opener, env.clock, progress));
}

}  // namespace wendrix::cli
