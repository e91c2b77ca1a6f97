#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace wendrix::sim {

// Wire time of one character at `baud`: 10 bits at 9600 baud (8N1), 11 bits at 115200 baud
// (8E1); 0 for an unknown rate.
std::int64_t CharTimeNs(int baud);

// Bytes on their way along one direction of a serial line. Each is due when the line has
// carried it: one character time after the line became free, the line being busy with the bytes
// before it. Times are nanoseconds of the caller's clock, handed in, never read here.
class LinePacer {
 public:
  // Queues `bytes`, which may set off at `readyNs`, each taking `charNs` on the line (0: no
  // pacing, all due at `readyNs`). With `pieceBytes` > 0 they go in pieces of that many bytes,
  // as a USB adapter hands them over: a piece is due when its last byte is, and each piece after
  // the first leaves `pieceGapNs` after the one before it has arrived.
  void Queue(std::span<const std::uint8_t> bytes, std::int64_t readyNs, std::int64_t charNs,
             std::size_t pieceBytes = 0, std::int64_t pieceGapNs = 0);
  // The first bytes that are due at `nowNs`, at most `limit`; they stay queued until Remove.
  std::vector<std::uint8_t> Due(std::int64_t nowNs, std::size_t limit = SIZE_MAX) const;
  // Takes the first `count` bytes off the queue.
  void Remove(std::size_t count);
  // When the first queued byte is due; nothing when none is queued.
  std::optional<std::int64_t> NextDueNs() const;
  bool Empty() const { return queue_.empty(); }
  std::size_t Size() const { return queue_.size(); }

 private:
  struct Pending {
    std::int64_t dueNs;
    std::uint8_t byte;
  };
  std::deque<Pending> queue_;
  std::int64_t lineFreeNs_ = 0;  // when the line has carried every queued byte
};

}  // namespace wendrix::sim
