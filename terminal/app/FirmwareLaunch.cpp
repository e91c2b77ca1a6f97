#include "terminal/app/FirmwareLaunch.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "terminal/app/MainWindow.h"
#include "terminal/app/TerminalStrings.h"

namespace kolvasko {

void LaunchFirmwareWriter(MainWindow& window, const std::string& programDir) {
  window.TakeFormValues();
  if (!window.PortChosen()) {
    window.Ui().ShowMessage(Text(kStrSelectPort), Text(kStrErrorCaption), MessageIcon::None);
    return;
  }
  const std::string port = window.SelectedPortName();
  // The program and its arguments go to the system as they are, without a shell, so blanks in
  // the folder's name or the port's path cannot make it start anything else.
  const QString writer = QDir(QString::fromStdString(programDir)).filePath("romburn");
  if (!QProcess::startDetached(writer, {"-com", QString::fromStdString(port)})) {
    window.Ui().ShowMessage(Text(kStrLaunchFailed), Text(kStrErrorCaption), MessageIcon::None);
  }
}

}  // namespace kolvasko
