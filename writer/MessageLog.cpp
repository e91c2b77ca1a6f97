#include "writer/MessageLog.h"

#include <fstream>

namespace romburn {

std::string MessageLogLine(const std::string& text, MessageIcon icon, bool ownedByDialog) {
  std::string line = icon == MessageIcon::Error     ? "error|"
                     : icon == MessageIcon::Warning ? "warning|"
                                                    : "none|";
  line += ownedByDialog ? "dialog|" : "none|";
  for (const char c : text) {
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  return line;
}

void MessageLogPresenter::Show(QWidget* owner, const std::string& text, MessageIcon icon) {
  std::ofstream log(path_, std::ios::app);
  log << MessageLogLine(text, icon, owner != nullptr) << '\n';
}

}  // namespace romburn
