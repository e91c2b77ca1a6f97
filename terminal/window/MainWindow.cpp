/*
 * Turns the main window's state into what the user sees: error boxes, enabled controls and the
 * title. A link failure becomes text in LinkFailureText and is shown through ShowError, so it
 * carries the same caption as other errors. Both methods that set the graph button read the graph
 * display check from values_, not from the control itself.
 */
#include "terminal/window/MainWindow.h"

#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"

namespace kolvasko {
namespace {

// Replaces the first occurrence only; a text without the marker comes back unchanged.
std::string Substitute(std::string text, std::string_view marker, const std::string& value) {
  if (const auto at = text.find(marker); at != std::string::npos)
    text.replace(at, marker.size(), value);
  return text;
}

}  // namespace

std::string LinkFailureText(const LinkFailure& failure) {
  switch (failure.kind) {
    case LinkFailure::Kind::NoPortChosen:
      return Text(kStrSelectPort);
    case LinkFailure::Kind::BoardSilent:
      return Text(kStrNoBoard);
    case LinkFailure::Kind::CannotOpen:
      break;
  }
  std::string text = Text(kStrPortOpenFailed);
  // Joining the owning group helps only when the device's mode lets that group open it.
  if (failure.openError == wendrix::OpenError::PermissionDenied && !failure.owningGroup.empty()) {
    const std::string hint = Substitute(Text(kStrPortPermissionHint), "%1", failure.port);
    text += "\n\n" + Substitute(hint, "%2", failure.owningGroup);
  }
  return text;
}

void MainWindow::EnableOperationControls(bool on) {
  // Stored so that a later ApplyGraphButtonRule keeps the graph button off while the other
  // operation controls are off.
  operationControlsOn_ = on;
  for (const int id : {kIdWrite, kIdRead, kIdDefaults, kIdPortCombo})
    form_.SetControlEnabled(id, on);
  for (const int id : kPortMenuIds) form_.SetControlEnabled(id, on);
  if (values_.graphDisplayCheck == 1) form_.SetControlEnabled(kIdGraphButton, on);
}

void MainWindow::ApplyGraphButtonRule() {
  form_.SetControlEnabled(kIdGraphButton, values_.graphDisplayCheck == 1 && operationControlsOn_);
}

void MainWindow::ShowError(const std::string& text) {
  ui_.ShowMessage(text, Text(kStrErrorCaption), MessageIcon::None);
}

void MainWindow::ShowLinkFailure(const LinkFailure& failure) {
  ShowError(LinkFailureText(failure));
}

void MainWindow::SetModified(int flag) {
  modified_ = flag;
  form_.SetTitle(Title(currentFilePath_, modified_));
}

std::string MainWindow::Title(const std::string& currentFilePath, int modified) {
  // The file's name is what follows the last path separator. Parameter files live on Linux
  // paths, so "/" separates as "\\" does.
  const auto cut = currentFilePath.find_last_of("/\\");
  // Without a separator the whole path is the name, and an empty path gives an empty name.
  const std::string name =
      cut == std::string::npos ? currentFilePath : currentFilePath.substr(cut + 1);
  // Only a mark of exactly 1 adds the star: "/tmp/gains.txt" with mark 1 ends the title in
  // "gains.txt*".
  return Text(kStrTitle) + name + (modified == 1 ? "*" : "");
}

}  // namespace kolvasko
