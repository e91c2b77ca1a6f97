#include "writer/WriteWorker.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "boot/BootContract.h"
#include "writer/MotLoader.h"
#include "writer/WriterStrings.h"

namespace romburn {

wendrix::LineSettings WriterLineSettings(WriterSetting setting) {
  wendrix::LineSettings s;
  s.baudRate =
      setting == WriterSetting::Boot ? wendrix::boot::kBootBaudRate : wendrix::boot::kWriteBaudRate;
  s.dataBits = 8;
  s.parity = setting == WriterSetting::Boot ? wendrix::Parity::None : wendrix::Parity::Even;
  s.stopBits = 1;
  s.dtr = false;
  s.rts = false;
  s.timeouts = {200, 1, 200};
  return s;
}

namespace {

using namespace wendrix::boot;

constexpr int kMaxBursts = 52;
constexpr int kRetryReads = 52;

WriteFailure FileFailure(WriteFailure::Kind kind, const MotLoadResult& loaded) {
  WriteFailure failure;
  failure.kind = kind;
  failure.fileError = loaded.error;
  failure.fileLine = loaded.line;
  failure.statedRecords = loaded.statedRecords;
  failure.dataRecords = loaded.dataRecords;
  return failure;
}

class Worker {
 public:
  Worker(const WriteJob& job, wendrix::PortOpener& opener, wendrix::Clock& clock,
         WriterProgress& progress)
      : job_(job), opener_(opener), clock_(clock), progress_(progress) {}

  WriteOutcome Run() {
    // Both files are loaded and checked before the user is asked to put the board into boot
    // mode, which erases its flash, and before a byte goes to the port.
    const MotLoadResult program = LoadMotFile(job_.transferProgramPath);
    const std::size_t programEnd = program.image.End();
    // The program is sent from its load address on, with its size in two bytes.
    if (!program.Ok() || programEnd <= kTransferProgramAddress ||
        programEnd - kTransferProgramAddress > 0xFFFF) {
      return RefuseFile(kStrTransferProgramLoadFailed,
                        FileFailure(WriteFailure::Kind::TransferProgramFile, program));
    }
    MotLoadResult firmware = LoadMotFile(job_.firmwarePath);
    if (!firmware.Ok()) {
      return RefuseFile(kStrFirmwareLoadFailed,
                        FileFailure(WriteFailure::Kind::FirmwareFile, firmware));
    }

    progress_.ShowMessage(LoadResString(kStrEnterBootMode), MessageIcon::Warning,
                          MessageOwner::Dialog);
    if (progress_.AbortRequested()) return WriteOutcome::CutOff;
    progress_.SetStatus(kStrStatusPreparing);
    if (!OpenPort(WriterSetting::Boot)) return WriteOutcome::Failed;
    progress_.BootPortOpened();
    if (const auto outcome = BootPhase(program.image.bytes)) return *outcome;
    return WritePhase(std::move(firmware.image.bytes));
  }

 private:
  bool OpenPort(WriterSetting setting) {
    wendrix::OpenResult opened = opener_.Open(job_.portName, WriterLineSettings(setting));
    if (opened.port == nullptr) {
      WriteFailure failure;
      failure.kind = WriteFailure::Kind::PortOpen;
      failure.openError = opened.error;
      failure.boardChanged = setting == WriterSetting::Write;
      progress_.Failed(failure);
      progress_.ShowMessage(LoadResString(kStrPortOpenFailed), MessageIcon::Error,
                            MessageOwner::Dialog);
      progress_.EndDialog();
      return false;
    }
    port_ = std::move(opened.port);
    return true;
  }

  void ClosePort() { port_.reset(); }

  WriteOutcome RefuseFile(int messageId, const WriteFailure& failure) {
    progress_.Failed(failure);
    progress_.ShowMessage(LoadResString(messageId), MessageIcon::Error, MessageOwner::Dialog);
    progress_.EndDialog();
    return WriteOutcome::Failed;
  }

  // Writes `bytes` and waits until they have left the port, so that the time-out of the read
  // that follows counts from the end of sending: a write returns while most of a long one is
  // still queued (the transfer program takes two seconds at 9600 baud).
  bool SendAndWait(std::span<const std::uint8_t> bytes) {
    return port_->Write(bytes) && port_->Drain();
  }

  // ---- boot phase -------------------------------------------------------------------------

  // Ends the boot phase on a failure: the status, message 229, the port closed, the dialog
  // ended. When the user has closed the dialog meanwhile, the writer is ending: nothing is shown.
  WriteOutcome FailBoot(int statusId, bool firmwareAnswered = false) {
    if (progress_.AbortRequested()) return CutOff();
    progress_.SetStatus(statusId);
    WriteFailure failure;
    failure.kind = WriteFailure::Kind::BootPhase;
    failure.statusId = statusId;
    failure.firmwareAnswered = firmwareAnswered;
    progress_.Failed(failure);
    progress_.ShowMessage(LoadResString(kStrTransferFailed), MessageIcon::Error,
                          MessageOwner::Dialog);
    ClosePort();
    progress_.EndDialog();
    return WriteOutcome::Failed;
  }

  WriteOutcome CutOff() {
    ClosePort();
    return WriteOutcome::CutOff;
  }

  void SendByte(std::uint8_t value) {
    if (!port_->Write(std::span(&value, 1))) {
      progress_.ShowMessage(LoadResString(kStrWriteAborted), MessageIcon::Error,
                            MessageOwner::Dialog);
    }
  }

  void ShowReadFailed() {
    progress_.ShowMessage(ReadFailedText(job_.portName), MessageIcon::Error, MessageOwner::Dialog);
  }

  // One read of one byte: 1 with `byte` set, 0 (byte set to 0x00) when nothing came,
  // kReadLineError when it came damaged, -1 when the read failed (after its box, byte
  // unchanged).
  int ReadByte(std::uint8_t& byte) {
    std::uint8_t got = 0;
    const int n = port_->Read(std::span(&got, 1));
    if (n == wendrix::kReadLineError) return n;
    if (n < 0) {
      ShowReadFailed();
      return -1;
    }
    byte = n == 1 ? got : 0x00;
    return n;
  }

  // Up to 52 one-byte reads: the first byte that comes within the first 51 is stored and
  // returned; otherwise 0xFF with `byte` unchanged. Stops early when the dialog has gone.
  int ReadByteRetry(std::uint8_t& byte) {
    for (int read = 1; read <= kRetryReads; ++read) {
      if (progress_.AbortRequested()) return kRefused;
      std::uint8_t got = 0;
      const int n = port_->Read(std::span(&got, 1));
      if (n < 0) {
        ShowReadFailed();
        return kRefused;
      }
      if (n == 1 && read < kRetryReads) {
        byte = got;
        return got;
      }
    }
    return kRefused;
  }

  // After a wrong answer `first` in the boot phase: whether it and what follows it look like the
  // robot's own firmware (its command interpreter answers text and its ">" prompt), which
  // means the board was not put into boot mode. The boot ROM answers single bytes only.
  bool FirmwareAnswers(std::uint8_t first) {
    std::array<std::uint8_t, 64> rest{};
    const int got = port_->Read(rest);
    std::vector<std::uint8_t> answer{first};
    if (got > 0) answer.insert(answer.end(), rest.begin(), rest.begin() + got);
    const bool prompt = std::find(answer.begin(), answer.end(), '>') != answer.end();
    const bool lineEnd = std::find(answer.begin(), answer.end(), '\n') != answer.end() ||
                         std::find(answer.begin(), answer.end(), '\r') != answer.end();
    return prompt || (lineEnd && answer.size() > 1);
  }

  // Returns the outcome when the boot phase ended the write, nothing when the transfer program
  // is running.
  std::optional<WriteOutcome> BootPhase(const std::vector<std::uint8_t>& program) {
    std::uint8_t answer = 0x00;

    // Bit-rate matching: bursts of 0x00 until the boot ROM answers one with 0x00.
    const std::array<std::uint8_t, kBurstLength> burst{};
    for (int count = 1;; ++count) {
      if (progress_.AbortRequested()) return CutOff();
      if (!SendAndWait(burst)) return FailBoot(kStrStatusBurstFailed);
      const int n = ReadByte(answer);
      // Bytes that arrive with framing errors at the boot rate are sent at another one: the
      // robot's firmware answers at its own rate when the board is not in boot mode.
      if (n == wendrix::kReadLineError) return FailBoot(kStrStatusWrongAnswer, true);
      if (n < 0 || count == kMaxBursts) return FailBoot(kStrStatusNoAnswer);
      if (n == 0) continue;
      if (answer != 0x00) return FailBoot(kStrStatusWrongAnswer, FirmwareAnswers(answer));
      break;
    }

    // Handshake: 0x55 is answered by 0xAA; late 0x00 answers to bursts are passed over, but
    // not for ever.
    SendByte(kSync);
    const std::int64_t handshakeStart = clock_.NowMs();
    while (ReadByteRetry(answer) == 0x00) {
      if (clock_.NowMs() - handshakeStart >= kHandshakeLimitMs) {
        return FailBoot(kStrStatusWrongAnswer);
      }
    }
    if (answer != kSyncAnswer) {
      return FailBoot(kStrStatusWrongAnswer, answer != kRefused && FirmwareAnswers(answer));
    }
    progress_.SetStatus(kStrStatusHandshakeDone);

    // The transfer program: its size high byte first, each echoed, then the program itself,
    // echoed byte for byte, then 0xAA when the boot ROM starts it.
    const std::size_t end = program.size();
    const std::size_t size = end - kTransferProgramAddress;
    SendByte(static_cast<std::uint8_t>(size >> 8));
    ReadByteRetry(answer);
    SendByte(static_cast<std::uint8_t>(size & 0xFF));
    ReadByteRetry(answer);
    if (progress_.AbortRequested()) return CutOff();
    progress_.SetStatus(kStrStatusSendingProgram);

    const auto sent = std::span(program).subspan(kTransferProgramAddress);
    SendAndWait(sent);  // a failure shows in the echo
    std::vector<std::uint8_t> echo(size, 0x00);
    const int got = port_->Read(echo);
    const std::size_t echoed = got > 0 ? static_cast<std::size_t>(got) : 0;
    int shown = -1;
    for (std::size_t i = 0; i < size; ++i) {
      const int position = static_cast<int>(100 * (kTransferProgramAddress + i) / end);
      if (position != shown) progress_.SetProgress(shown = position);
      // A byte that did not come back is a failure as much as a wrong one.
      if (i >= echoed || echo[i] != sent[i]) return FailBoot(kStrStatusProgramFailed);
    }
    if (ReadByteRetry(answer) != kSyncAnswer) return FailBoot(kStrStatusProgramFailed);
    progress_.SetStatus(kStrStatusProgramRunning);
    ClosePort();
    progress_.SetProgress(0);
    return std::nullopt;
  }

  // ---- write phase ------------------------------------------------------------------------

  WriteOutcome WritePhase(std::vector<std::uint8_t> buffer) {
    // Whole blocks, and one erased block more when the image ends on a block boundary.
    const std::size_t length = (buffer.size() / kBlockSize + 1) * kBlockSize;
    buffer.resize(length, 0xFF);

    if (!OpenPort(WriterSetting::Write)) return WriteOutcome::Failed;
    progress_.SetStatus(kStrStatusWriting);

    std::size_t done = 0;
    for (std::size_t address = 0; address < length; address += kBlockSize) {
      if (progress_.AbortRequested()) {
        ClosePort();
        progress_.ShowMessage(LoadResString(kStrWriteAborted), MessageIcon::Warning,
                              MessageOwner::NoWindow);
        return WriteOutcome::Aborted;
      }
      const auto block = std::span(buffer).subspan(address, kBlockSize);
      const bool erased = std::all_of(block.begin(), block.end(), [](auto b) { return b == 0xFF; });
      if (!erased) {
        if (const auto error = ExchangeBlock(static_cast<unsigned>(address), block)) {
          return ReportStepError(*error);
        }
      }
      progress_.BlockDone(address, length, !erased);
      done += 12800;
      progress_.SetProgress(static_cast<int>(done / length));
    }
    ClosePort();
    progress_.ShowMessage(LoadResString(kStrWriteFinished), MessageIcon::None,
                          MessageOwner::NoWindow);
    progress_.EndDialog();
    return WriteOutcome::Finished;
  }

  bool Send(std::span<const std::uint8_t> bytes) { return port_->Write(bytes); }
  bool Send(std::uint8_t byte) { return port_->Write(std::span(&byte, 1)); }

  static WriteFailure StepError(int kind, unsigned address, int step, int expected = 0,
                                int received = 0) {
    WriteFailure failure;
    failure.kind = WriteFailure::Kind::Block;
    failure.stepKind = kind;
    failure.address = address;
    failure.step = step;
    failure.expected = expected;
    failure.received = received;
    return failure;
  }

  // Writes one block, reads it back and confirms it; the first failed step, or nothing.
  std::optional<WriteFailure> ExchangeBlock(unsigned a, std::span<const std::uint8_t> block) {
    std::uint8_t answer = kAcknowledge;  // an acknowledgement that does not come counts as given
    const std::array<std::uint8_t, 3> address = {static_cast<std::uint8_t>(a & 0xFF),
                                                 static_cast<std::uint8_t>((a >> 8) & 0xFF),
                                                 static_cast<std::uint8_t>((a >> 16) & 0xFF)};
    if (!Send(kBlockCommand)) return StepError(kStrKindSend, a, 1);
    if (!Send(address)) return StepError(kStrKindSend, a, 2);
    if (!SendAndWait(block)) return StepError(kStrKindSend, a, 3);
    std::uint8_t byte = 0;
    int n = port_->Read(std::span(&byte, 1));
    if (n < 0) return StepError(kStrKindReceive, a, 4);
    if (n == 1) answer = byte;
    if (answer == kRefused) return StepError(kStrKindReceive, a, 5);
    if (answer != kAcknowledge) return StepError(kStrKindReceive, a, 6);

    if (!Send(kReadBackCommand)) return StepError(kStrKindSend, a, 7);
    std::array<std::uint8_t, 2> header{};
    if (port_->Read(header) < 0) return StepError(kStrKindReceive, a, 8);
    for (unsigned i = 0; i < kBlockSize; ++i) {
      // A read-back byte that does not come is a failure of its own, never a match.
      if (port_->Read(std::span(&byte, 1)) != 1) return StepError(kStrKindReceive, a, 9);
      if (byte != block[i]) return StepError(kStrKindVerify, a + i, 10, block[i], byte);
    }

    if (!Send(kConfirmCommand)) return StepError(kStrKindSend, a, 11);
    n = port_->Read(std::span(&byte, 1));
    if (n < 0) return StepError(kStrKindReceive, a, 12);
    if (n == 1) answer = byte;
    if (answer == kRefused) return StepError(kStrKindSend, a, 13);
    if (answer != kAcknowledge) return StepError(kStrKindSend, a, 14);
    return std::nullopt;
  }

  WriteOutcome ReportStepError(WriteFailure e) {
    e.boardChanged = true;
    progress_.Failed(e);
    progress_.ShowMessage(StepErrorText(e.stepKind, e.address, e.step, e.expected, e.received),
                          MessageIcon::Error, MessageOwner::Dialog);
    ClosePort();
    progress_.EndDialog();
    return WriteOutcome::Failed;
  }

  const WriteJob& job_;
  wendrix::PortOpener& opener_;
  wendrix::Clock& clock_;
  WriterProgress& progress_;
  std::unique_ptr<wendrix::SerialPort> port_;
};

}  // namespace

WriteOutcome WriteWorker(const WriteJob& job, wendrix::PortOpener& opener, wendrix::Clock& clock,
                         WriterProgress& progress) {
  return Worker(job, opener, clock, progress).Run();
}

}  // namespace romburn
