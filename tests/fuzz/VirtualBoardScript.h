#pragma once

// A script for the virtual board: a sequence of steps, each bytes arriving at the current line
// setting, time passing with the line idle, or (from the boot setting) a change of setting.
#include "sim/VirtualBoard.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"

namespace wendrix::fuzz {

// Runs the script; `bootFirst` starts at the boot setting, as after a board restarted in boot
// mode, and lets the script switch settings.
inline void RunBoard(wendrix::fuzz::FuzzInput& input, bool bootFirst) {
  wendrix::sim::VirtualBoard board({});
  int baud = bootFirst ? 9600 : 115200;
  std::int64_t nowMs = 0;
  std::vector<std::uint8_t> answer;
  while (!input.Empty()) {
    answer.clear();
    switch (input.Choice(4)) {
      case 0:
        nowMs += input.Byte();
        board.Idle(baud, nowMs, answer);
        break;
      case 1:
        if (bootFirst) baud = baud == 9600 ? 115200 : 9600;
        break;
      default:
        board.Receive(baud, input.Run(), nowMs, answer);
        break;
    }
    // An answer is the board's reply to what it received or its telemetry: never a flood.
    FUZZ_CHECK(answer.size() <= 4096);
  }
}

}  // namespace wendrix::fuzz
