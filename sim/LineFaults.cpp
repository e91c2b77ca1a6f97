/*
 * Alters the bytes passing between program and board in place, at the line speeds where Faulty
 * holds. Both directions draw from one generator state, so what a seed yields depends on the order
 * of calls and the bytes passed. Changed bytes are counted per direction.
 */
#include "sim/LineFaults.h"

namespace wendrix::sim {

// The added constant keeps seed 0 from giving state 0, which xorshift could never leave.
LineFaults::LineFaults(const SimOptions& options)
    : options_(options), state_(options.seed * 2654435761u + 0x9E3779B97F4A7C15u) {}

// xorshift64*: reproducible from the seed, so a failing run can be run again.
std::uint8_t LineFaults::Random() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<std::uint8_t>((state_ * 0x2545F4914F6CDD1Dull) >> 56);
}

long LineFaults::Corrupt(std::vector<std::uint8_t>& bytes) {
  if (options_.corruptPerMillion <= 0) return 0;
  long changed = 0;
  for (std::uint8_t& b : bytes) {
    const std::uint32_t draw =
        std::uint32_t{Random()} << 16 | std::uint32_t{Random()} << 8 | Random();
    if (draw % 1000000 >= static_cast<std::uint32_t>(options_.corruptPerMillion)) continue;
    // Setting bit 0 keeps the mask non-zero: a draw of 0x40 becomes 0x41 and turns 0x55 into 0x14.
    b = static_cast<std::uint8_t>(b ^ (Random() | 1));  // some other byte
    ++changed;
  }
  return changed;
}

void LineFaults::ToBoard(int baud, std::vector<std::uint8_t>& bytes,
                         std::vector<std::uint8_t>& echo) {
  // Corruption comes first, so an echo carries the altered bytes.
  if (Faulty(baud)) corruptedToBoard_ += Corrupt(bytes);
  if (Faulty(baud) && options_.lineFault == LineFault::Echo) {
    echo.insert(echo.end(), bytes.begin(), bytes.end());
    bytes.clear();
  }
}

void LineFaults::ToProgram(int baud, std::vector<std::uint8_t>& answer) {
  if (Faulty(baud)) {
    switch (options_.lineFault) {
      case LineFault::Silence:
      case LineFault::NulFlood:
        answer.clear();
        break;
      case LineFault::Garbage:
        for (std::uint8_t& b : answer) b = Random();
        break;
      case LineFault::None:
      case LineFault::Echo:
        break;
    }
  }
  if (Faulty(baud)) corruptedToProgram_ += Corrupt(answer);
}

void LineFaults::Idle(int baud, std::size_t queued, std::vector<std::uint8_t>& out) {
  constexpr std::size_t kFloodAhead = 64;
  if (Faulty(baud) && options_.lineFault == LineFault::NulFlood && queued < kFloodAhead) {
    // Tops the queue up to 64: with 50 bytes waiting, 14 zeros are added.
    out.insert(out.end(), kFloodAhead - queued, 0);
  }
}

}  // namespace wendrix::sim
