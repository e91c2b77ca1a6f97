#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the firmware writer and the board it writes must agree on: the microcontroller's serial
// boot mode and the transfer program's block protocol, and how a transfer program other than
// the installed one is named on the writer's command line. Header only, so the writer and the
// virtual board both follow it without linking each other.
namespace wendrix::boot {

// The writer's option naming the transfer program to load instead of the one beside it.
inline constexpr std::string_view kTransferProgramOption = "--transfer-program";

// The boot ROM listens at this rate (8 data bits, no parity); the transfer program and the
// robot's firmware at 115200 baud.
inline constexpr int kBootBaudRate = 9600;
inline constexpr int kWriteBaudRate = 115200;

// Bit-rate matching: bursts of this many 0x00, a whole burst answered with one 0x00.
inline constexpr int kBurstLength = 64;
// The handshake after matching, and the answer the boot ROM gives when it starts the program.
inline constexpr std::uint8_t kSync = 0x55;
inline constexpr std::uint8_t kSyncAnswer = 0xAA;

// Where the boot ROM loads and starts the transfer program in the board's RAM.
inline constexpr std::uint32_t kTransferProgramAddress = 0xF780;

// The transfer program's commands: write a block (the address in three bytes, low byte first,
// then the block), read back the last block (two header bytes, then the block), confirm.
inline constexpr std::size_t kBlockSize = 128;
inline constexpr std::uint8_t kBlockCommand = 0x55;
inline constexpr std::uint8_t kReadBackCommand = 0x56;
inline constexpr std::uint8_t kConfirmCommand = 0x57;
inline constexpr std::uint8_t kAcknowledge = 0xAA;
inline constexpr std::uint8_t kRefused = 0xFF;

}  // namespace wendrix::boot
