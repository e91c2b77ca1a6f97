/*
 * Carries the robot's gains across a firmware update and brings earlier gain sets back into the
 * form. UpdateFirmwareKeepingGains checks the port, switches the operation controls off and hands
 * over to RunUpdate, which stops at the first step that fails. The gains travel in two shapes: the
 * image read from the robot is what RestoreGains writes back, while the GainSet decoded from it
 * goes to the backup file and the history. The serial port is open only during the read and the
 * restore, so the writer finds it free. ChooseFromGainHistory works on the recorded sets alone and
 * uses no link.
 */
#include "terminal/commands/KeepGainsUpdate.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "terminal/files/GainBackup.h"
#include "terminal/files/ParameterText.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

void ShowUpdateError(MainWindow& window, const std::string& text) {
  window.Ui().ShowMessage(text, Text(kStrKeepGainsCaption), MessageIcon::Error);
}

std::string WithBackup(const std::string& text, const std::string& backup) {
  return text + "\n" + Text(kStrBackupAt) + backup;
}

// The robot's gains over a connection of their own; nothing when it gives none (the link has
// told why a connect failed).
std::optional<ParameterImage> ReadRobotImage(SerialLink& link) {
  link.TogglePort();
  if (link.Port() == nullptr) return std::nullopt;
  std::optional<ParameterImage> image = ReadParameterImage(link);
  // Closed whether or not the read worked: the writer, a process of its own, opens this port next.
  link.ClosePort();
  return image;
}

// The saved image written back over a connection of its own; false after the message that says
// why, naming the backup.
bool RestoreGains(MainWindow& window, SerialLink& link, const ParameterImage& image,
                  const std::string& backup) {
  link.TogglePort();
  if (link.Port() == nullptr) {
    ShowUpdateError(window, WithBackup(Text(kStrRestoreFailed), backup));
    return false;
  }
  const RestoreOutcome outcome = RestoreParameterImage(link, image);
  link.ClosePort();
  using Result = RestoreOutcome::Result;
  // A failed read-back still means that the image was written, so the history gets its entry in
  // that case too.
  if (outcome.result != Result::WriteFailed) {
    window.History().Record(GainHistoryEntry::Kind::Written, DecodeParameterImage(image));
  }
  // Only these two results come with gains read back from the robot.
  if (outcome.result == Result::Restored || outcome.result == Result::Differs) {
    window.History().Record(GainHistoryEntry::Kind::Read, outcome.readBack);
  }
  switch (outcome.result) {
    case Result::WriteFailed:
      ShowUpdateError(window, WithBackup(Text(kStrRestoreFailed) + "\n" +
                                             ImageWriteFailureText(*outcome.writeFailure),
                                         backup));
      return false;
    case Result::ReadBackFailed:
      ShowUpdateError(window,
                      WithBackup(Text(kStrRestoreFailed) + "\n" + Text(kStrNoComm), backup));
      return false;
    // The differing keys are listed one to a line: a key K with 12 before and 10 after adds "K: 12
    // → 10". The form keeps its old values.
    case Result::Differs: {
      std::string keys;
      for (const KeyChange& change : outcome.differences) {
        keys += "\n" + change.key + ": " + change.before + " → " + change.after;
      }
      ShowUpdateError(window, WithBackup(Text(kStrRestoreDiffers) + keys, backup));
      return false;
    }
    case Result::Restored:
      break;
  }
  // The form shows what the robot holds now, as after a read.
  window.Gains() = outcome.readBack;
  ShowGainSet(window);
  // ShowGainSet leaves the form marked as edited, so the mark is cleared after it, not before.
  window.SetModified(0);
  window.Ui().ShowMessage(Text(kStrRestored), Text(kStrKeepGainsCaption), MessageIcon::Information);
  return true;
}

void RunUpdate(MainWindow& window, SerialLink& link, const std::string& backupFolder,
               const WriterRun& runWriter) {
  // 1. The gains as the robot holds them.
  const std::optional<ParameterImage> image = ReadRobotImage(link);
  // Nothing has been saved or written yet, so the message names no backup and the robot is as it
  // was.
  if (!image) {
    ShowUpdateError(window, Text(kStrKeepGainsReadFailed));
    return;
  }
  const GainSet gains = DecodeParameterImage(*image);
  window.History().Record(GainHistoryEntry::Kind::Read, gains);
  // 2. Kept in a file of the user's before anything is written.
  const std::optional<std::string> backup = SaveGainBackup(gains, backupFolder, std::time(nullptr));
  // Without a backup the writer must not run: the only other copy of the gains would be the image
  // in memory, lost when the terminal ends.
  if (!backup) {
    ShowUpdateError(window, Text(kStrBackupFailed) + "\n" + backupFolder);
    return;
  }
  window.Ui().ShowMessage(Text(kStrBackupSaved) + "\n" + *backup, Text(kStrKeepGainsCaption),
                          MessageIcon::Information);
  // 3. The writer, started as "ファームウェアの書き換え" starts it, to its end.
  const std::optional<int> status = runWriter(window.SelectedPortName());
  if (!status) {
    ShowUpdateError(window, WithBackup(Text(kStrLaunchFailed), *backup));
    return;
  }
  // The restore is skipped when the writer reports failure, since the robot may not have a
  // firmware that can take the gains. The user is left with the backup file.
  if (*status != 0) {
    ShowUpdateError(window, WithBackup(Text(kStrWriterNotFinished), *backup));
    return;
  }
  // 4. Back into the robot once it runs its new firmware.
  if (!window.Ui().AskYesNo(WithBackup(Text(kStrRestartRobot), *backup), Text(kStrKeepGainsCaption),
                            MessageIcon::Question)) {
    // On "no" the gains are not written back; the question has already named the backup to load
    // them from later.
    return;
  }
  // The result can be dropped because RestoreGains has shown a message for each outcome.
  RestoreGains(window, link, *image, *backup);
}

std::string TimeText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  // Both variants fill this local struct instead of a shared static one, but they take their
  // arguments in opposite order.
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // "14:03:09" takes 9 bytes with its terminator, so 16 are enough.
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// The switch has no default, so a compiler can warn when a new kind is added without a text;
// LiveWritten leaves it for the last return.
int KindText(GainHistoryEntry::Kind kind) {
  switch (kind) {
    case GainHistoryEntry::Kind::Read:
      return kStrHistoryRead;
    case GainHistoryEntry::Kind::Written:
      return kStrHistoryWritten;
    case GainHistoryEntry::Kind::LiveWritten:
      break;
  }
  return kStrHistoryLiveWritten;
}

}  // namespace

void UpdateFirmwareKeepingGains(MainWindow& window, SerialLink& link,
                                const std::string& backupFolder, const WriterRun& runWriter) {
  window.TakeFormValues();
  if (!window.PortChosen()) {
    window.ShowError(Text(kStrSelectPort));
    return;
  }
  // The terminal's events go on while the writer runs, and TerminalCommands::Command ignores a
  // command whose control is disabled. RunUpdate is a function of its own so that each of its
  // early returns still comes back to the line that switches the controls on again.
  window.EnableOperationControls(false);
  RunUpdate(window, link, backupFolder, runWriter);
  window.EnableOperationControls(true);
}

void ChooseFromGainHistory(MainWindow& window) {
  const std::vector<GainHistoryEntry>& entries = window.History().Entries();
  if (entries.empty()) {
    window.Ui().ShowMessage(Text(kStrHistoryEmpty), Text(kStrHistoryTitle),
                            MessageIcon::Information);
    return;
  }
  // Two fixed columns come first, then one for each parameter key. FormatParameterValues has to
  // give its values in the order of ParameterKeys, or they would stand under the wrong headers.
  std::vector<std::string> headers = {Text(kStrHistoryTime), Text(kStrHistoryKind)};
  for (const std::string_view key : ParameterKeys()) headers.emplace_back(key);
  std::vector<std::vector<std::string>> rows;
  for (const GainHistoryEntry& entry : entries) {
    std::vector<std::string> row = {TimeText(entry.when), Text(KindText(entry.kind))};
    for (const std::string& value : FormatParameterValues(entry.gains)) row.push_back(value);
    rows.push_back(std::move(row));
  }
  const std::optional<std::size_t> chosen =
      window.Ui().ChooseRow(Text(kStrHistoryTitle), headers, rows);
  // Rows were added in the order of the entries, so the row number is also the entry's index; a
  // cancelled dialog or a number past the end changes nothing.
  if (!chosen || *chosen >= entries.size()) return;
  window.TakeFormValues();
  window.Gains() = entries[*chosen].gains;
  // Marked as edited: not in the robot until the user writes it.
  ShowGainSet(window);
}

}  // namespace kolvasko
