/*
 * Numbers count from 1 but ttyS devices from 0, so 3 gives /dev/ttyS2.
 */
#include "platform/PortNames.h"

namespace wendrix {

std::string NumberedPortDevice(int number) {
  if (number <= 0) return "";
  return "/dev/ttyS" + std::to_string(number - 1);
}

bool StartsPortName(std::string_view text) { return text.starts_with('/'); }

}  // namespace wendrix
