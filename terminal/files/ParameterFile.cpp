/*
 * Moves gains between the main window's form and parameter files. Each menu operation takes the
 * form's values first and then, where needed, asks for a path; cancelling the dialog ends it
 * there. The window's gains, file path and mark change only once the file has been read or
 * written. Both ways of saving end in WriteParameterFile.
 */
#include "terminal/files/ParameterFile.h"

#include <optional>

#include "platform/Files.h"
#include "terminal/files/ParameterText.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

// Characters of a UTF-8 path (continuation bytes do not start a character).
std::size_t PathChars(const std::string& path) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx: "あ" is E3 81 82, of which only E3 counts, giving 1.
  for (const char c : path) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

bool UsablePath(const std::string& path) {
  return !path.empty() && PathChars(path) <= kMaxParameterPathChars;
}

void ShowFileError(MainWindow& window) {
  window.Ui().ShowMessage(Text(kStrFileOpenFailed), Text(kStrErrorCaption), MessageIcon::Error);
}

FileDialogRequest ParameterFileDialog(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.filter = kParameterFileFilter;
  if (save) {
    request.confirmOverwrite = true;
    request.completeName = CompleteTxtExtension;
  }
  return request;
}

}  // namespace

std::string CompleteTxtExtension(const std::string& path) {
  // "gains.txt.bak" therefore stays as it is, while "gains.Txt" becomes "gains.Txt.txt".
  if (path.find(".txt") != std::string::npos || path.find(".TXT") != std::string::npos) {
    return path;
  }
  return path + ".txt";
}

void OpenParameterFile(MainWindow& window) {
  window.TakeFormValues();
  const auto chosen = window.Ui().ChooseFile(ParameterFileDialog(false));
  if (!chosen) return;
  const std::string path = CompleteTxtExtension(*chosen);
  // An unusable path gives the same empty result as a failed read, so both reach the one error
  // message.
  const auto content =
      UsablePath(path) ? wendrix::ReadWholeFile(path, wendrix::ReadLock::Exclusive) : std::nullopt;
  if (!content) {
    // Nothing was loaded: what the user typed and the mark stay as they are.
    ShowFileError(window);
    return;
  }
  // The file is applied on top of the present gains, so a key it lacks keeps its value.
  window.Gains() = ParseParameterText(*content, window.Gains());
  window.SetCurrentFilePath(path);
  ShowGainSet(window);
  window.SetModified(0);
  window.ShowFormValues();
}

void SaveParameterFileAs(MainWindow& window) {
  window.TakeFormValues();
  const auto chosen = window.Ui().ChooseFile(ParameterFileDialog(true));
  if (!chosen) return;
  WriteParameterFile(window, CompleteTxtExtension(*chosen));
}

void SaveParameterFile(MainWindow& window) {
  window.TakeFormValues();
  const std::string& current = window.CurrentFilePath();
  // The search starts at the second character: an empty path, or one that is only ".txt", leads to
  // the dialog.
  if (current.find(".txt", 1) != std::string::npos ||
      current.find(".TXT", 1) != std::string::npos) {
    WriteParameterFile(window, current);
  } else {
    SaveParameterFileAs(window);
  }
}

bool WriteParameterFile(MainWindow& window, const std::string& path) {
  window.TakeFormValues();
  // Built apart from the window's gains, which a failed write must leave untouched.
  const GainSet gains = GainSetFromValues(window.Values());
  if (!UsablePath(path) || !wendrix::ReplaceFileContent(path, FormatParameterText(gains))) {
    window.ShowFormValues();
    ShowFileError(window);
    return false;
  }
  window.Gains() = gains;
  window.SetCurrentFilePath(path);
  window.ShowFormValues();
  window.SetModified(0);
  return true;
}

}  // namespace kolvasko
