#pragma once

#include <string>

#include "terminal/window/UiServices.h"

namespace kolvasko {

class MainDialog;

// For tests and scripts only, never set for users: when this environment variable names a file,
// the terminal shows no message box and no file dialog, and reports what its main window shows to
// that file: once it is on the screen and again after every command of a button or the menu. It
// lets a test that drives the real window through the display (the Windows build under Wine)
// find the controls, read their texts and see the boxes.
inline constexpr const char* kViewLogVariable = "KOLVASKO_VIEW_LOG";
// The answer of every file dialog while the view log is on: the path chosen; unset or empty
// cancels.
inline constexpr const char* kFileChoiceVariable = "KOLVASKO_FILE_CHOICE";

// The lines appended to the view log, each field after a "|", texts with CR and LF as \r and \n:
//   message|CAPTION|TEXT            a box, acknowledged at once
//   question|CAPTION|TEXT           a question, answered yes
//   file|TITLE|PATH                 a file dialog and its answer (empty: cancelled)
//   window|TITLE                    the start of a report of the main window, then per control:
//   control|CLASS|X,Y,W,H|CX,CY|MISSING|TEXT
// with the control's rectangle in the window's client area, its centre on the screen, and how
// many characters of its text no installed font has a glyph for (drawn as boxes). Menu titles
// come as controls of class "menu" (rectangle and centre in the menu bar).
std::string ViewLogField(const std::string& text);

// Boxes, questions and file dialogs as the view log describes them.
class LoggedUiServices final : public UiServices {
 public:
  LoggedUiServices(std::string path, std::string fileChoice)
      : path_(std::move(path)), fileChoice_(std::move(fileChoice)) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;

 private:
  std::string path_;
  std::string fileChoice_;
};

// Reports `dialog` to the view log at `path` as soon as the event loop runs, and again after each
// command its buttons and menu bring (connected after the dispatch, so the report shows the
// command's outcome).
void ReportToViewLog(MainDialog& dialog, const std::string& path);

}  // namespace kolvasko
