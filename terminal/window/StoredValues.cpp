/*
 * Finds an edit field's stored text by its control id, using the id's position in kEditIds as the
 * index into texts.
 */
#include "terminal/window/StoredValues.h"

#include <algorithm>
#include <stdexcept>

namespace kolvasko {
namespace {
std::size_t EditSlot(int editId) {
  const auto it = std::find(kEditIds.begin(), kEditIds.end(), editId);
  // An unlisted id throws here, before it could index past the array.
  if (it == kEditIds.end()) throw std::out_of_range("not an edit field id");
  return static_cast<std::size_t>(it - kEditIds.begin());
}
}  // namespace

std::string& StoredValues::Text(int editId) { return texts[EditSlot(editId)]; }
const std::string& StoredValues::Text(int editId) const { return texts[EditSlot(editId)]; }

}  // namespace kolvasko
