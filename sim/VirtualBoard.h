#pragma once

#include <memory>
#include <mutex>

#include "sim/BoardMode.h"
#include "sim/SimOptions.h"

namespace wendrix::sim {

std::unique_ptr<BoardMode> MakeFirmware(BoardMemory& memory, const SimOptions& options);
std::unique_ptr<BoardMode> MakeBootRom(BoardMemory& memory, const SimOptions& options);
std::unique_ptr<BoardMode> MakeTransferProgram(BoardMemory& memory, const SimOptions& options);

// The virtual Wendrix board: which of its behaviours answers depends on the line settings the
// program applied, as on the real board. At 9600 baud it is the microcontroller's boot ROM; at
// 115200 baud it is the transfer program once the boot ROM has started one, else the robot's
// firmware.
class VirtualBoard {
 public:
  explicit VirtualBoard(const SimOptions& options);

  void Receive(int baudRate, std::span<const std::uint8_t> bytes, std::int64_t nowMs,
               std::vector<std::uint8_t>& answer);
  void Idle(int baudRate, std::int64_t nowMs, std::vector<std::uint8_t>& answer);
  // The rate at which the board answers a program talking at `baudRate`: the same, except for a
  // board left running its firmware, which keeps its own.
  int AnswerBaud(int baudRate) const;

  // Copies of the board's memories, for tests and demos.
  std::array<std::uint8_t, 32> Parameters() const;
  void SetParameters(const std::array<std::uint8_t, 32>& block);
  std::vector<std::uint8_t> Flash() const;
  bool TransferProgramRunning() const;
  std::vector<std::uint32_t> BlockWrites() const;

 private:
  BoardMode& ModeFor(int baudRate);

  mutable std::mutex mutex_;
  const bool firmwareOnly_;  // not in boot mode: the firmware answers at every rate
  BoardMemory memory_;
  std::unique_ptr<BoardMode> firmware_;
  std::unique_ptr<BoardMode> bootRom_;
  std::unique_ptr<BoardMode> transferProgram_;
};

}  // namespace wendrix::sim
