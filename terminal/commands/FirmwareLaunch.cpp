/*
 * Starts the firmware writer as a separate process, either detached or watched to its end. Both
 * ways build the program path and the arguments with the same two helpers, so the writer gets the
 * same command line for the same port. LaunchFirmwareWriter checks the port choice itself;
 * RunFirmwareWriter uses the port it is given.
 */
#include "terminal/commands/FirmwareLaunch.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "boot/BootContract.h"
#include "platform/Translation.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

// The program and its arguments go to the system as they are, without a shell, so blanks in
// the folder's name or the port's path cannot make it start anything else.
QString WriterPath(const std::string& programDir) {
  return QDir(QString::fromStdString(programDir)).filePath(kWriterProgram);
}

// For port COM3 the list is "-com COM3", and with English texts "-com COM3 --lang en".
QStringList WriterArguments(const std::string& port, const VirtualBoardPort& virtualBoard) {
  QStringList arguments = {"-com", QString::fromStdString(port)};
  // Without a virtual board its path is empty; the first test keeps an empty port from matching
  // it.
  if (!virtualBoard.path.empty() && port == virtualBoard.path) {
    arguments << QString::fromUtf8(wendrix::boot::kTransferProgramOption)
              << QString::fromStdString(virtualBoard.transferProgram);
  }
  // The writer speaks the terminal's language.
  if (wendrix::InterfaceLanguage() != "ja") {
    arguments << "--lang" << QString::fromStdString(wendrix::InterfaceLanguage());
  }
  return arguments;
}

}  // namespace

void LaunchFirmwareWriter(MainWindow& window, const std::string& programDir,
                          const VirtualBoardPort& virtualBoard) {
  // The port shown in the combo reaches the stored values only here, so the check has to follow.
  window.TakeFormValues();
  if (!window.PortChosen()) {
    window.ShowError(Text(kStrSelectPort));
    return;
  }
  const std::string port = window.SelectedPortName();
  if (!QProcess::startDetached(WriterPath(programDir), WriterArguments(port, virtualBoard))) {
    window.ShowError(Text(kStrLaunchFailed));
  }
}

std::optional<int> RunFirmwareWriter(const std::string& programDir, const std::string& port,
                                     const VirtualBoardPort& virtualBoard) {
  QProcess writer;
  writer.setProcessChannelMode(QProcess::ForwardedChannels);
  writer.start(WriterPath(programDir), WriterArguments(port, virtualBoard));
  if (!writer.waitForStarted(-1)) return std::nullopt;
  QEventLoop loop;
  QObject::connect(&writer, &QProcess::finished, &loop, &QEventLoop::quit);
  // A writer that ended during waitForStarted has already sent its finished signal, and the loop
  // would wait for it forever.
  if (writer.state() != QProcess::NotRunning) loop.exec();
  // The exit code means nothing after a crash, so none is returned.
  if (writer.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return writer.exitCode();
}

}  // namespace kolvasko
