/*
 * Routes each batch of bytes from the line to one of three board modes, chosen afresh on every
 * call from the baud rate and the transferProgramRunning flag. The modes are built on one shared
 * BoardMemory, through which a mode hands over to another. The mutex guards that memory and the
 * modes, so ModeFor must be called with it held.
 */
#include "sim/VirtualBoard.h"

#include "boot/BootContract.h"

namespace wendrix::sim {

VirtualBoard::VirtualBoard(const SimOptions& options)
    : firmwareOnly_(options.bootFault == BootFault::FirmwareRunning),
      firmware_(MakeFirmware(memory_, options)),
      bootRom_(MakeBootRom(memory_, options)),
      transferProgram_(MakeTransferProgram(memory_, options)) {}

BoardMode& VirtualBoard::ModeFor(int baudRate) {
  if (firmwareOnly_) return *firmware_;
  if (baudRate == boot::kBootBaudRate) return *bootRom_;
  // Reached at any rate other than the boot rate, not just at 115200 baud.
  return memory_.transferProgramRunning ? *transferProgram_ : *firmware_;
}

void VirtualBoard::Receive(int baudRate, std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                           std::vector<std::uint8_t>& answer) {
  std::lock_guard lock(mutex_);
  BoardMode& mode = ModeFor(baudRate);
  mode.Receive(bytes, nowMs, answer);
  // The transfer program gave way to a restarted firmware: the bytes are the firmware's.
  if (&mode == transferProgram_.get() && !memory_.transferProgramRunning) {
    // The byte that caused the restart got no answer from the transfer program, so without this
    // the program's first request to the restarted firmware would be lost.
    firmware_->Receive(bytes, nowMs, answer);
  }
}

void VirtualBoard::Idle(int baudRate, std::int64_t nowMs, std::vector<std::uint8_t>& answer) {
  std::lock_guard lock(mutex_);
  ModeFor(baudRate).Idle(nowMs, answer);
}

// Needs no lock, because firmwareOnly_ is const.
int VirtualBoard::AnswerBaud(int baudRate) const {
  return firmwareOnly_ ? boot::kWriteBaudRate : baudRate;
}

std::array<std::uint8_t, 32> VirtualBoard::Parameters() const {
  std::lock_guard lock(mutex_);
  return memory_.parameters;
}

void VirtualBoard::SetParameters(const std::array<std::uint8_t, 32>& block) {
  std::lock_guard lock(mutex_);
  memory_.parameters = block;
}

std::vector<std::uint8_t> VirtualBoard::Flash() const {
  std::lock_guard lock(mutex_);
  return memory_.flash;
}

bool VirtualBoard::TransferProgramRunning() const {
  std::lock_guard lock(mutex_);
  return memory_.transferProgramRunning;
}

std::vector<std::uint32_t> VirtualBoard::BlockWrites() const {
  std::lock_guard lock(mutex_);
  return memory_.blockWrites;
}

}  // namespace wendrix::sim
