/*
 * Builds COM names with the number unshifted and recognises port names by their first characters
 * alone.
 */
#include "platform/PortNames.h"

namespace wendrix {

std::string NumberedPortDevice(int number) {
  if (number <= 0) return "";
  return "COM" + std::to_string(number);
}

bool StartsPortName(std::string_view text) {
  if (text.starts_with('\\')) return true;
  // The shortest name is COM plus one digit; this also keeps text[3] in range.
  if (text.size() < 4) return false;
  std::string prefix(text.substr(0, 3));
  for (char& c : prefix) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return prefix == "COM" && text[3] >= '0' && text[3] <= '9';
}

}  // namespace wendrix
