#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace wendrix::testing {

// A random firmware of `size` bytes whose 128-byte blocks `erasedBlocks` are erased (0xFF)
// between its data, the same for each seed.
inline std::vector<std::uint8_t> RandomFirmware(unsigned seed, std::size_t size = 56 * 1024,
                                                std::initializer_list<std::size_t> erasedBlocks = {
                                                    5, 6, 200}) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  for (const std::size_t block : erasedBlocks) {
    std::fill_n(image.begin() + static_cast<long>(block * 128), 128, 0xFF);
  }
  return image;
}

}  // namespace wendrix::testing
