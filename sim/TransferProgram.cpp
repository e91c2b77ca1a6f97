#include <algorithm>

#include "boot/BootContract.h"
#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {

using namespace wendrix::boot;

// The transfer program at 115200 baud: block write (0x55, the address in three bytes low byte
// first, 128 bytes; acknowledged with 0xAA, refused with 0xFF outside the flash or off a block
// boundary), read-back of the last block (0x56; two header
// bytes and the 128 bytes from the flash) and confirm (0x57; answered with 0xAA). The virtual
// board has no power switch: once blocks were written, a byte that starts no command is taken
// as a program talking to the robot after the user restarted the board normally, and the board
// runs its new firmware from then on, which starts with its default parameters.
class TransferProgram final : public BoardMode {
 public:
  TransferProgram(BoardMemory& memory, const SimOptions& options)
      : memory_(memory), options_(options) {}

  void Receive(std::span<const std::uint8_t> bytes, std::int64_t,
               std::vector<std::uint8_t>& answer) override {
    for (const std::uint8_t b : bytes) {
      if (RestartsOn(b)) {
        Restart();
        return;
      }
      Step(b, answer);
    }
  }

 private:
  enum class State { Command, Address, Data };

  bool RestartsOn(std::uint8_t b) const {
    return state_ == State::Command && b != kBlockCommand && b != kReadBackCommand &&
           b != kConfirmCommand && !memory_.blockWrites.empty() &&
           options_.bootFault != BootFault::NoRestart;
  }

  void Restart() {
    memory_.transferProgramRunning = false;
    memory_.parameters = kFirmwareDefaultParameters;
    lastBlock_ = 0;
  }

  void Step(std::uint8_t b, std::vector<std::uint8_t>& answer) {
    switch (state_) {
      case State::Command:
        if (b == kBlockCommand) {
          state_ = State::Address;
          address_ = 0;
          addressBytes_ = 0;
        } else if (b == kReadBackCommand) {
          ReadBack(answer);
        } else if (b == kConfirmCommand) {
          answer.push_back(kAcknowledge);
        }
        return;
      case State::Address:
        address_ |= static_cast<std::size_t>(b) << (8 * addressBytes_);
        if (++addressBytes_ == 3) {
          state_ = State::Data;
          data_.clear();
        }
        return;
      case State::Data:
        data_.push_back(b);
        if (data_.size() == kBlockSize) WriteBlock(answer);
        return;
    }
  }

  // A block outside the flash or not on a block boundary cannot be written: it is refused, never
  // acknowledged unwritten.
  void WriteBlock(std::vector<std::uint8_t>& answer) {
    state_ = State::Command;
    if (address_ % kBlockSize != 0 || address_ + kBlockSize > memory_.flash.size()) {
      answer.push_back(kRefused);
      return;
    }
    std::copy(data_.begin(), data_.end(), memory_.flash.begin() + static_cast<long>(address_));
    memory_.blockWrites.push_back(static_cast<std::uint32_t>(address_));
    lastBlock_ = address_;
    answer.push_back(options_.bootFault == BootFault::AckFF ? kRefused : kAcknowledge);
  }

  void ReadBack(std::vector<std::uint8_t>& answer) {
    answer.push_back(static_cast<std::uint8_t>(lastBlock_ >> 8));
    answer.push_back(static_cast<std::uint8_t>(lastBlock_));
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      std::uint8_t b = memory_.flash[lastBlock_ + i];
      const bool faulty = readBackCount_++ == options_.faultAt;
      if (faulty && options_.bootFault == BootFault::DropReadBack) continue;
      if (faulty && options_.bootFault == BootFault::FlipReadBack) b ^= 0x01;
      answer.push_back(b);
    }
  }

  BoardMemory& memory_;
  const SimOptions options_;
  State state_ = State::Command;
  std::size_t address_ = 0;
  int addressBytes_ = 0;
  std::vector<std::uint8_t> data_;
  std::size_t lastBlock_ = 0;
  long readBackCount_ = 0;
};

}  // namespace

std::unique_ptr<BoardMode> MakeTransferProgram(BoardMemory& memory, const SimOptions& options) {
  return std::make_unique<TransferProgram>(memory, options);
}

}  // namespace wendrix::sim
