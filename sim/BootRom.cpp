#include "boot/BootContract.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {

using namespace wendrix::boot;

// The microcontroller's serial boot mode at 9600 baud: bit-rate matching on bursts of 0x00,
// the 0x55/0xAA handshake, then the transfer program's size and bytes, each echoed, and 0xAA
// when it starts the program. Only the virtual board's own transfer program is started.
class BootRom final : public BoardMode {
 public:
  BootRom(BoardMemory& memory, const SimOptions& options) : memory_(memory), options_(options) {}

  void Receive(std::span<const std::uint8_t> bytes, std::int64_t,
               std::vector<std::uint8_t>& answer) override {
    if (options_.bootFault == BootFault::NoAnswer) return;
    for (const std::uint8_t b : bytes) Step(b, answer);
  }

 private:
  enum class State { Matching, WaitSync, SizeHigh, SizeLow, Program, Done };

  // Counts a 0x00 of a burst; each whole burst is answered with 0x00.
  void CountZero(std::uint8_t b, std::vector<std::uint8_t>& answer) {
    zeros_ = b == 0x00 ? zeros_ + 1 : 0;
    if (zeros_ == kBurstLength) {
      zeros_ = 0;
      answer.push_back(0x00);
      state_ = State::WaitSync;
    }
  }

  void Step(std::uint8_t b, std::vector<std::uint8_t>& answer) {
    switch (state_) {
      case State::Done:
        if (b != 0x00) return;
        // Bursts again: the board was restarted in boot mode for a new write.
        memory_.transferProgramRunning = false;
        state_ = State::Matching;
        zeros_ = 0;
        [[fallthrough]];
      case State::Matching:
        CountZero(b, answer);
        return;
      case State::WaitSync:
        if (b == kSync) {
          answer.push_back(options_.bootFault == BootFault::WrongSync ? 0xA5 : kSyncAnswer);
          state_ = State::SizeHigh;
        } else {
          CountZero(b, answer);
        }
        return;
      case State::SizeHigh:
        answer.push_back(b);
        size_ = static_cast<std::size_t>(b) << 8;
        state_ = State::SizeLow;
        return;
      case State::SizeLow:
        answer.push_back(b);
        size_ |= b;
        received_.clear();
        state_ = size_ > 0 ? State::Program : State::Done;
        return;
      case State::Program: {
        const bool wrong = options_.bootFault == BootFault::WrongEcho &&
                           static_cast<long>(received_.size()) == options_.faultAt;
        answer.push_back(wrong ? static_cast<std::uint8_t>(b ^ 0x01) : b);
        received_.push_back(b);
        if (received_.size() == size_) Start(answer);
        return;
      }
    }
  }

  void Start(std::vector<std::uint8_t>& answer) {
    state_ = State::Done;
    memory_.transferProgram = received_;
    if (received_ != SimTransferProgram()) return;  // not ours: it is never started
    answer.push_back(kSyncAnswer);
    // The transfer program erases the flash when it starts.
    memory_.flash.assign(memory_.flash.size(), 0xFF);
    memory_.blockWrites.clear();
    memory_.transferProgramRunning = true;
  }

  BoardMemory& memory_;
  const SimOptions options_;
  State state_ = State::Matching;
  int zeros_ = 0;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> received_;
};

}  // namespace

std::unique_ptr<BoardMode> MakeBootRom(BoardMemory& memory, const SimOptions& options) {
  return std::make_unique<BootRom>(memory, options);
}

}  // namespace wendrix::sim
