#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimOptions.h"

namespace wendrix::sim {

// The serial line between the program and the board misbehaving, whatever the board is doing:
// the faults of SimOptions::lineFault and random corruption of bytes in both directions
// (SimOptions::corruptPerMillion), at every line setting or only at lineFaultBaud.
class LineFaults {
 public:
  explicit LineFaults(const SimOptions& options);

  // The bytes the program wrote, on their way to the board at `baud`: corrupted as the line
  // does; with the echo fault the line sends them back into `echo` and the board hears nothing.
  void ToBoard(int baud, std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& echo);
  // The board's answer on its way to the program.
  void ToProgram(int baud, std::vector<std::uint8_t>& answer);
  // What the line sends on its own while the program has `queued` bytes still to take (the NUL
  // flood, kept a little ahead of what the program reads).
  void Idle(int baud, std::size_t queued, std::vector<std::uint8_t>& out);
  // Whether the line misbehaves at `baud`: the faults here, and the latency, the pieces and the
  // count of a hang-up that the host applies.
  bool Faulty(int baud) const {
    return options_.lineFaultBaud == 0 || baud == options_.lineFaultBaud;
  }

  // Bytes changed so far, by direction.
  long CorruptedToBoard() const { return corruptedToBoard_; }
  long CorruptedToProgram() const { return corruptedToProgram_; }

 private:
  std::uint8_t Random();
  long Corrupt(std::vector<std::uint8_t>& bytes);

  SimOptions options_;
  std::uint64_t state_;
  long corruptedToBoard_ = 0;
  long corruptedToProgram_ = 0;
};

}  // namespace wendrix::sim
