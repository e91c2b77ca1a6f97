#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wendrix::sim {

// The flash of the board's microcontroller: 56 KiB from address 0.
inline constexpr std::size_t kFlashSize = 0xE000;

// The parameter block a newly written firmware starts with: the tuning terminal's defaults, the
// bytes it does not interpret erased.
inline constexpr std::array<std::uint8_t, 32> kFirmwareDefaultParameters = {
    0x0a, 0xf0, 0x01, 0x90, 0x08, 0x98, 0x27, 0x10, 0x13, 0x88, 0x00, 0xff, 0x20, 0x05, 0x0a, 0x0f,
    0x05, 0x0a, 0x0f, 0x19, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The memories of the virtual board that outlive a change of line settings.
struct BoardMemory {
  // The 32-byte parameter block at address 0 of the robot's memory. It starts differing from
  // the terminal's defaults, with bytes 11 and 21 to 31 not 0xFF, so a read and a later write
  // are both visible.
  std::array<std::uint8_t, 32> parameters = {0x0b, 0xb8, 0x01, 0xf4, 0x07, 0xd0, 0x2a, 0xf8,
                                             0x11, 0x94, 0x80, 0x5a, 0x28, 0x04, 0x0b, 0x10,
                                             0x06, 0x0c, 0x12, 0x1e, 0x00, 0x11, 0x22, 0x33,
                                             0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb};
  // The CPU board's flash, erased.
  std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashSize, 0xFF);
  // Set by the boot ROM once it has loaded and started a transfer program: from then on the
  // board answers at 115200 baud as that program, not as the robot's firmware.
  bool transferProgramRunning = false;
  // The transfer program as the boot ROM received it.
  std::vector<std::uint8_t> transferProgram;
  // The address of every block the transfer program wrote, in order.
  std::vector<std::uint32_t> blockWrites;
};

// One behaviour of the virtual board: the robot's firmware, the boot ROM or the transfer
// program. It receives the bytes of one write of the program under test (as far as the
// pseudo-terminal keeps them together) and appends its answer.
class BoardMode {
 public:
  virtual ~BoardMode() = default;
  virtual void Receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                       std::vector<std::uint8_t>& answer) = 0;
  // Called about every millisecond; for answers that are not replies to received bytes.
  virtual void Idle(std::int64_t /*nowMs*/, std::vector<std::uint8_t>& /*answer*/) {}
};

}  // namespace wendrix::sim
