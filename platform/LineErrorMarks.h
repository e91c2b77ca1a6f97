#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wendrix {

// Undoes the marking a termios line does with INPCK and PARMRK: a byte received with a parity or
// framing error arrives as 0xFF 0x00 BYTE, a break as 0xFF 0x00 0x00, and a real 0xFF as
// 0xFF 0xFF. A marking may be split between two reads; the decoder carries it over.
class LineErrorMarks {
 public:
  // Decodes `raw` into `out`, which may be `raw` itself (the output is never longer), and
  // returns the number of bytes it put there. A marked byte is left out and sets `lineError`.
  std::size_t Decode(std::span<const std::uint8_t> raw, std::uint8_t* out, bool& lineError);

 private:
  enum class State { Plain, AfterFF, AfterMark };
  State state_ = State::Plain;
};

}  // namespace wendrix
