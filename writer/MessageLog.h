#pragma once

#include <string>

#include "writer/DialogProgress.h"

namespace romburn {

// For tests and scripts only, never set for users: when this environment variable names a
// file, the writer shows no message box. Each box is appended to that file as one line (see
// MessageLogLine) and counts as acknowledged at once.
inline constexpr const char* kMessageLogVariable = "ROMBURN_MESSAGE_LOG";

// "icon|owner|text", then "|detail" when the box has one: icon "none", "error" or "warning";
// owner "dialog" or "none"; CR and LF written as \r and \n.
std::string MessageLogLine(const std::string& text, MessageIcon icon, bool ownedByDialog,
                           const std::string& detail = {});

class MessageLogPresenter final : public MessagePresenter {
 public:
  explicit MessageLogPresenter(std::string path) : path_(std::move(path)) {}
  void Show(QWidget* owner, const std::string& text, MessageIcon icon,
            const std::string& detail) override;

 private:
  std::string path_;
};

}  // namespace romburn
