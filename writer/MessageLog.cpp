/*
 * Stands in for the message boxes by appending one line of text per box to a file, without waiting
 * for a user.
 */
#include "writer/MessageLog.h"

#include <fstream>

namespace romburn {

namespace {

// Keeps a text with line breaks on a single log line; every other character, '|' and backslash
// included, passes unchanged.
void AppendEscaped(std::string& line, const std::string& text) {
  for (const char c : text) {
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
}

}  // namespace

std::string MessageLogLine(const std::string& text, MessageIcon icon, bool ownedByDialog,
                           const std::string& detail) {
  std::string line = icon == MessageIcon::Error     ? "error|"
                     : icon == MessageIcon::Warning ? "warning|"
                                                    : "none|";
  line += ownedByDialog ? "dialog|" : "none|";
  AppendEscaped(line, text);
  if (!detail.empty()) {
    line += '|';
    AppendEscaped(line, detail);
  }
  return line;
}

void MessageLogPresenter::Show(QWidget* owner, const std::string& text, MessageIcon icon,
                               const std::string& detail) {
  // Opened anew for each message and closed on return, so the line has left the stream's buffer
  // before the caller goes on.
  std::ofstream log(path_, std::ios::app);
  log << MessageLogLine(text, icon, owner != nullptr, detail) << '\n';
}

}  // namespace romburn
