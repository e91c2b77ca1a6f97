#pragma once

#include <cstddef>
#include <string>

#include "look/MessageIcon.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "writer/MotLoader.h"

namespace romburn {

using wendrix::MessageIcon;
enum class MessageOwner { Dialog, NoWindow };

// What stopped a write, for a progress that tells it in words of its own.
struct WriteFailure {
  enum class Kind {
    TransferProgramFile,  // not loadable (fileError, fileLine), or no transfer program
    FirmwareFile,         // not loadable (fileError, fileLine)
    PortOpen,             // the port cannot be opened or set up (openError)
    BootPhase,            // the boot ROM did not take the transfer program (statusId says how)
    Block,                // a step of a block failed
  };
  Kind kind = Kind::Block;
  MotError fileError = MotError::None;
  std::size_t fileLine = 0;
  wendrix::OpenError openError = wendrix::OpenError::None;
  int statusId = 0;
  // BootPhase: the board answered as the robot's own firmware does (text, a prompt): it was
  // not put into boot mode.
  bool firmwareAnswered = false;
  // The transfer program had started, which erases the flash: the board now holds at most part
  // of a firmware and must be written again through boot mode.
  bool boardChanged = false;
  // File: the S5/S6 count and the data records the file holds (MotError::CountMismatch).
  std::size_t statedRecords = 0;
  std::size_t dataRecords = 0;
  // Block: the step (1 to 14) and its kind (string 231, 232 or 233); the block's address, or for
  // a verify error the differing byte's, with the byte written and the byte read back.
  int step = 0;
  int stepKind = 0;
  unsigned address = 0;
  int expected = 0;
  int received = 0;
};

// The progress dialog as the worker sees it. Each call is carried out by the dialog's thread
// and returns when it is done; a message returns when the user has closed its box.
class WriterProgress {
 public:
  virtual ~WriterProgress() = default;
  virtual void SetStatus(int stringId) = 0;
  virtual void SetProgress(int position) = 0;  // 0 to 100
  virtual void ShowMessage(const std::string& text, MessageIcon icon, MessageOwner owner) = 0;
  virtual void EndDialog() = 0;
  // Set once the dialog has been closed by the user, by any means.
  virtual bool AbortRequested() = 0;
  // A block of the write phase is done: written and verified, or passed over as erased. `end`
  // is the length of the write buffer. The dialog's bar follows SetProgress instead.
  virtual void BlockDone(std::size_t /*address*/, std::size_t /*end*/, bool /*written*/) {}
  // The write failed; told before the failure's message is shown.
  virtual void Failed(const WriteFailure& /*failure*/) {}
  // The port is open at the boot setting and the bit-rate matching begins.
  virtual void BootPortOpened() {}
};

// The two line settings of the writer's port.
enum class WriterSetting {
  Boot,   // 9600 baud, 8 data bits, no parity, 1 stop bit: the boot ROM
  Write,  // 115200 baud, 8 data bits, even parity, 1 stop bit: the transfer program
};

// Both settings hold DTR and RTS off and read with a 200 ms interval and 200 + n ms in all.
wendrix::LineSettings WriterLineSettings(WriterSetting setting);

// How long the handshake passes over 0x00 answers before it gives up.
inline constexpr std::int64_t kHandshakeLimitMs = 10000;

struct WriteJob {
  std::string portName;             // the device to open
  std::string firmwarePath;         // the chosen firmware file
  std::string transferProgramPath;  // the transfer program loaded in the boot phase
};

enum class WriteOutcome {
  Finished,  // every block written and verified; message 226 shown
  Failed,    // a failure message shown and the dialog ended
  Aborted,   // the user closed the dialog in the write phase; message 29 shown
  CutOff,    // the user closed the dialog before the write phase; nothing more shown
};

// Writes a firmware: loads and checks the transfer program and the firmware (a file that fails
// leaves the board untouched), puts the transfer program into the board through the boot ROM at
// the boot setting, then writes, reads back and confirms the firmware block by block at the
// write setting. Runs on the worker thread and reports only through `progress`; every way out
// closes the port. The clock measures the handshake's limit; reads wait by the port's time-outs,
// counted from the moment a long write has left the port.
WriteOutcome WriteWorker(const WriteJob& job, wendrix::PortOpener& opener, wendrix::Clock& clock,
                         WriterProgress& progress);

}  // namespace romburn
