#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "look/MessageIcon.h"

namespace kolvasko {

using wendrix::MessageIcon;

struct FileDialogRequest {
  bool save = false;              // save dialog (else open)
  std::string title;              // empty: the platform's default title
  std::string filter;             // "Description|pattern;||" as the terminal defines its filters
  bool confirmOverwrite = false;  // save: ask before replacing an existing file
  bool mustExist = false;         // open: the file must exist
  // Save: completes the chosen name (for example appends ".txt") before the dialog asks about
  // replacing, so the question covers the name that is really written. Empty: no completion.
  std::function<std::string(const std::string&)> completeName;
};

// Modal interaction with the user, owned by the main window. Operations never build a dialog
// themselves; the Qt implementation shows boxes, the tests' implementation records and answers.
class UiServices {
 public:
  virtual ~UiServices() = default;
  // A box with an OK button only; returns when the user has closed it.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // A file dialog; the chosen full path, or nullopt when cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  // A list of rows under `headers`, one to choose; its index, or nullopt when cancelled. A user
  // interface that offers no such list cancels.
  virtual std::optional<std::size_t> ChooseRow(
      const std::string& /*title*/, const std::vector<std::string>& /*headers*/,
      const std::vector<std::vector<std::string>>& /*rows*/) {
    return std::nullopt;
  }
};

}  // namespace kolvasko
