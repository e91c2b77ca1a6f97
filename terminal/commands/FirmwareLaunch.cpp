#include "terminal/commands/FirmwareLaunch.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "boot/BootContract.h"
#include "platform/Translation.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

void LaunchFirmwareWriter(MainWindow& window, const std::string& programDir,
                          const VirtualBoardPort& virtualBoard) {
  window.TakeFormValues();
  if (!window.PortChosen()) {
    window.ShowError(Text(kStrSelectPort));
    return;
  }
  const std::string port = window.SelectedPortName();
  // The program and its arguments go to the system as they are, without a shell, so blanks in
  // the folder's name or the port's path cannot make it start anything else.
  const QString writer = QDir(QString::fromStdString(programDir)).filePath(kWriterProgram);
  QStringList arguments = {"-com", QString::fromStdString(port)};
  if (!virtualBoard.path.empty() && port == virtualBoard.path) {
    arguments << QString::fromUtf8(wendrix::boot::kTransferProgramOption)
              << QString::fromStdString(virtualBoard.transferProgram);
  }
  // The writer speaks the terminal's language.
  if (wendrix::InterfaceLanguage() != "ja") {
    arguments << "--lang" << QString::fromStdString(wendrix::InterfaceLanguage());
  }
  if (!QProcess::startDetached(writer, arguments)) {
    window.ShowError(Text(kStrLaunchFailed));
  }
}

}  // namespace kolvasko
