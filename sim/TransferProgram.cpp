#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {
// Being built: answers nothing yet.
class Quiet final : public BoardMode {
 public:
  void Receive(std::span<const std::uint8_t>, std::int64_t, std::vector<std::uint8_t>&) override {}
};
}  // namespace

std::unique_ptr<BoardMode> MakeTransferProgram(BoardMemory&, const SimOptions&) {
  return std::make_unique<Quiet>();
}

}  // namespace wendrix::sim
