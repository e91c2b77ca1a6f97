#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace wendrix::testing {

// A random 56 KiB firmware with a few erased blocks between its data, the same for each seed.
inline std::vector<std::uint8_t> RandomFirmware(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image(56 * 1024);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  for (const std::size_t block : {5u, 6u, 200u}) {
    std::fill_n(image.begin() + static_cast<long>(block * 128), 128, 0xFF);
  }
  return image;
}

}  // namespace wendrix::testing
