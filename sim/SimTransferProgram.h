#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wendrix::sim {

// The virtual board's transfer program: what its boot ROM accepts and starts. It is no program
// for a real microcontroller, only a recognisable block of bytes (it begins with a text saying
// so) that the boot ROM compares with what it receives; anything else is not started. It exists
// for the tests and the demo and must never be installed beside romburn for real boards.

// Its bytes, loaded at the transfer program's address (1920 bytes, ending at 0xFF00).
const std::vector<std::uint8_t>& SimTransferProgram();

// It as an S-record file whose S0 header names it as the virtual board's.
std::string SimTransferProgramMot();

// The files of a demo of romburn on the virtual board.
struct RomburnDemoFiles {
  std::string transferProgram;  // the virtual board's transfer program, for that board only
  std::string firmware;         // a made-up 16 KiB firmware to choose in romburn's file dialog
};

// Writes the demo's files into `folder`; nothing when a file cannot be written. The transfer
// program is handed to romburn on its command line, and only for the virtual board's port.
std::optional<RomburnDemoFiles> PrepareRomburnDemo(const std::string& folder);

}  // namespace wendrix::sim
