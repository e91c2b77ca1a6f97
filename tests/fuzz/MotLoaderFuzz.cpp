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
  // whole, at the addresses the records gave.
  const std::string again = wendrix::sim::MakeSRecords(0, image, 3, 32, "");
  const romburn::MotLoadResult reloaded = romburn::ParseMotText(
      std::span(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  FUZZ_CHECK(reloaded.Ok() && reloaded.image.bytes == image);
  return 0;
}
