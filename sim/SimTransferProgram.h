#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wendrix::sim {

// The virtual board's transfer program: what its boot ROM accepts and starts. It is no program
// for a real microcontroller, only a recognisable block of bytes (it begins with a text saying
// so) that the boot ROM compares with what it receives; anything else is not started. It exists
// for the tests and the demo and must never be installed beside romburn for real boards.
inline constexpr std::uint32_t kSimTransferProgramAddress = 0xF780;

// Its bytes, loaded at kSimTransferProgramAddress (1920 bytes, ending at 0xFF00).
const std::vector<std::uint8_t>& SimTransferProgram();

// It as an S-record file whose S0 header names it as the virtual board's.
std::string SimTransferProgramMot();

// The environment variable from which romburn takes the transfer program to load instead of the
// "write.mot" beside it.
inline constexpr const char* kRomburnTransferProgramVariable = "ROMBURN_TRANSFER_PROGRAM";

// For a demo on the virtual board: writes into `folder` the transfer program ("write.mot") and
// a made-up 16 KiB firmware to choose in romburn's file dialog ("demo-firmware.mot"), and sets
// the variable above in this process's environment, so every romburn started from this process
// from then on loads that transfer program. False when a file cannot be written.
bool PrepareRomburnDemo(const std::string& folder);

}  // namespace wendrix::sim
