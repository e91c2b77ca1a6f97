/*
 * Keeps bytes in a queue with the time at which each has crossed the line. Queue stamps them, Due
 * reads those whose time has come, and Remove drops them once the caller has dealt with them.
 */
#include "sim/LinePacer.h"

#include <algorithm>

namespace wendrix::sim {

std::int64_t CharTimeNs(int baud) {
  if (baud <= 0) return 0;
  // At 9600 baud this gives 1041666 ns per character, at 115200 baud 95486 ns.
  const std::int64_t bits = baud == 9600 ? 10 : 11;
  return bits * 1000000000LL / baud;
}

void LinePacer::Queue(std::span<const std::uint8_t> bytes, std::int64_t readyNs,
                      std::int64_t charNs, std::size_t pieceBytes, std::int64_t pieceGapNs) {
  const std::size_t first = queue_.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (pieceBytes > 0 && i > 0 && i % pieceBytes == 0) lineFreeNs_ += pieceGapNs;
    lineFreeNs_ = std::max(readyNs, lineFreeNs_) + charNs;
    queue_.push_back({lineFreeNs_, bytes[i]});
  }
  if (pieceBytes == 0) return;
  for (std::size_t start = first; start < queue_.size(); start += pieceBytes) {
    const std::size_t end = std::min(queue_.size(), start + pieceBytes);
    // With charNs 10, pieces of 2 and a gap of 100, five bytes ready at 0 end at 10, 20, 130, 140
    // and 250, and become due at 20, 20, 140, 140 and 250.
    for (std::size_t i = start; i < end; ++i) queue_[i].dueNs = queue_[end - 1].dueNs;
  }
}

std::vector<std::uint8_t> LinePacer::Due(std::int64_t nowNs, std::size_t limit) const {
  std::vector<std::uint8_t> due;
  for (auto p = queue_.begin(); p != queue_.end() && due.size() < limit && p->dueNs <= nowNs; ++p) {
    due.push_back(p->byte);
  }
  return due;
}

void LinePacer::Remove(std::size_t count) {
  queue_.erase(queue_.begin(),
               queue_.begin() + static_cast<std::ptrdiff_t>(std::min(count, queue_.size())));
}

std::optional<std::int64_t> LinePacer::NextDueNs() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front().dueNs;
}

}  // namespace wendrix::sim
