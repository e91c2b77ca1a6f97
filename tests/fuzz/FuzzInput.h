#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace wendrix::fuzz {

// Reads a fuzzer's input as a script of choices, front to back. A spent input gives zeros and
// empty spans, so every target's script ends.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool Empty() const { return bytes_.empty(); }
  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const std::uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }
  // A byte other than 0: a change to make to a byte with ^=.
  std::uint8_t Flip() { return static_cast<std::uint8_t>(Byte() | 1); }
  // A value from 0 to `count` − 1 (count ≤ 256).
  int Choice(int count) { return Byte() % count; }
  // Up to `count` bytes.
  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::span<const std::uint8_t> taken = bytes_.first(std::min(count, bytes_.size()));
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }
  // A run whose length is the next byte.
  std::span<const std::uint8_t> Run() { return Take(Byte()); }
  // The next eight bytes as a double (any bit pattern: NaN and infinities included).
  double Double() {
    std::uint8_t raw[8] = {};
    const auto taken = Take(8);
    std::memcpy(raw, taken.data(), taken.size());
    double value = 0;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  std::int32_t Int32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<std::int32_t>(value);
  }
  std::span<const std::uint8_t> Rest() { return Take(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

inline std::string Text(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace wendrix::fuzz
