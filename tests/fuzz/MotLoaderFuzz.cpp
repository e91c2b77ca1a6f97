// The S-record loader on arbitrary bytes as a file.
#include <algorithm>

#include "sim/SRecords.h"
#include "tests/fuzz/FuzzTarget.h"
#include "writer/MotLoader.h"

WENDRIX_FUZZ_TARGET(mot_loader) {
  const romburn::MotLoadResult result = romburn::ParseMotText(std::span(data, size));
  if (!result.Ok()) {
    FUZZ_CHECK(result.image.bytes.empty());
    return 0;
  }
  const auto& image = result.image.bytes;
  FUZZ_CHECK(!image.empty() && image.size() <= romburn::kMaxImageSize);
  // The image written out again as S3 records loads to itself: what the loader accepted it read
  // whole, at the addresses the records gave. Erased stretches are left out, as a file would,
  // except the last byte, which sets the end address.
  std::string again;
  for (std::size_t at = 0; at < image.size(); at += 32) {
    const std::size_t n = std::min<std::size_t>(32, image.size() - at);
    const auto piece = std::span(image).subspan(at, n);
    const bool last = at + n == image.size();
    if (last || std::any_of(piece.begin(), piece.end(), [](auto b) { return b != 0xFF; })) {
      again += wendrix::sim::MakeSRecords(static_cast<std::uint32_t>(at), piece, 3, 32, "");
    }
  }
  const romburn::MotLoadResult reloaded = romburn::ParseMotText(
      std::span(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  FUZZ_CHECK(reloaded.Ok() && reloaded.image.bytes == image);
  return 0;
}
