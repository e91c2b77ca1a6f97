#include "terminal/app/VirtualBoardProcess.h"

#include <QStringList>

namespace kolvasko {
namespace {

// The board prints its device path at once; a board that says nothing for this long is stuck,
// and the terminal gives up rather than hang before its window shows.
constexpr int kAnswerLimitMs = 10000;

}  // namespace

VirtualBoardProcess::~VirtualBoardProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  // The end of its input stops the board; should it not end, QProcess kills it when destroyed.
  process_.closeWriteChannel();
  process_.waitForFinished();
}

bool VirtualBoardProcess::ReadLine(std::string& line) {
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(kAnswerLimitMs)) return false;
  }
  line = process_.readLine().trimmed().toStdString();
  return true;
}

bool VirtualBoardProcess::Start(const QString& program, const QString& demoFolder,
                                std::string& error, const QString& replayLog) {
  QStringList arguments = {"--end-with-input"};
  if (!demoFolder.isEmpty()) arguments << "--demo-files" << demoFolder;
  if (!replayLog.isEmpty()) arguments << "--replay" << replayLog;
  // What the board says on its error output goes straight to the terminal's.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, arguments);
  if (!process_.waitForStarted(-1)) {
    error = "cannot start " + program.toStdString() + ": " + process_.errorString().toStdString();
    return false;
  }
  if (!ReadLine(devicePath_) || devicePath_.empty() ||
      (!demoFolder.isEmpty() && (!ReadLine(transferProgram_) || !ReadLine(demoFirmware_)))) {
    error = program.toStdString() + " ended or fell silent before it named its device";
    return false;
  }
  return true;
}

}  // namespace kolvasko
