// Kolvasko, the Wendrix tuning terminal.
//   --sim        start a virtual Wendrix board (wendrix-sim beside it) and list its port first
//                (Linux only: the board runs on a pseudo-terminal)
//   --port PATH  add a device path to the head of the port list (repeatable)
//   --lang LANG  the interface language: ja (the default) or en; passed on to romburn
//   --open LOG   show a logged run (a CSV log) in a review window beside the main window
//   --replay LOG with --sim: the virtual board answers telemetry requests with the log's rows
//   --version    print the version and end
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "look/Fonts.h"
#include "look/Language.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "terminal/app/QtUiServices.h"
#include "terminal/app/TerminalApp.h"
#include "terminal/app/ViewLog.h"
#include "terminal/app/VirtualBoardProcess.h"
#include "terminal/commands/FirmwareLaunch.h"
#include "terminal/liveview/ReviewWindow.h"
#include "version/Version.h"

namespace {

// The environment variable's value; empty when it is not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

struct Arguments {
  bool sim = false;
  std::vector<std::string> ports;
  QString open;
  QString replay;
  std::string language = "ja";
  std::string error;
};

Arguments ParseArguments(const QStringList& args) {
  Arguments parsed;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--sim") {
      parsed.sim = true;
    } else if (args[i] == "--open" && i + 1 < args.size()) {
      parsed.open = args[++i];
    } else if (args[i] == "--replay" && i + 1 < args.size()) {
      parsed.replay = args[++i];
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      parsed.ports.push_back(args[++i].toStdString());
    } else if (args[i] == "--lang" && i + 1 < args.size() &&
               wendrix::KnownLanguage(args[i + 1].toStdString())) {
      parsed.language = args[++i].toStdString();
    } else {
      parsed.error = "unknown or incomplete option: " + args[i].toStdString();
      break;
    }
  }
  if (parsed.error.empty() && !parsed.replay.isEmpty() && !parsed.sim) {
    parsed.error = "--replay needs --sim";
  }
  return parsed;
}

// The folder to start romburn and wendrix-sim from: the terminal's own (its real path, so a link
// to it elsewhere does not matter), else the folder they were installed into.
QString ProgramFolder() {
  const QString own = QApplication::applicationDirPath();
  if (QFileInfo::exists(QDir(own).filePath(kolvasko::kWriterProgram))) return own;
  return QStringLiteral(WENDRIX_INSTALL_BINDIR);
}

}  // namespace

int main(int argc, char** argv) {
  if (wendrix::AsksForVersion(argc, argv)) {
    std::printf("%s\n", wendrix::VersionLine("Kolvasko").c_str());
    return 0;
  }
  wendrix::ReturnLargeBlocksWhenFreed();
  // The live view's 20 ms ticks need sleeps to the millisecond.
  const wendrix::FineTimerResolution fineTimers;
  QApplication app(argc, argv);
  // The look of a Windows dialog: group titles on the frame, compact radio buttons.
  QApplication::setStyle("Windows");
  Arguments args = ParseArguments(QApplication::arguments());
  if (!args.error.empty()) {
    std::fprintf(
        stderr,
        "%s\nusage: Kolvasko [--sim [--replay LOG]] [--port PATH]... [--open LOG] [--lang ja|en]\n"
        "       Kolvasko --version\n",
        args.error.c_str());
    return 2;
  }

  // The window texts are Japanese, and so are those of Qt's own dialogs, unless --lang says
  // otherwise.
  if (!wendrix::InstallInterfaceLanguage(args.language)) {
    std::fprintf(stderr, "Kolvasko: the %s texts cannot be loaded\n", args.language.c_str());
    return 1;
  }
  wendrix::InstallJapaneseFontSubstitutions();

  // Boxes and file dialogs: Qt's, or the view log's in a test.
  const std::string viewLog = Environment(kolvasko::kViewLogVariable);
  std::unique_ptr<kolvasko::UiServices> ui;
  if (!viewLog.empty()) {
    ui = std::make_unique<kolvasko::LoggedUiServices>(viewLog,
                                                      Environment(kolvasko::kFileChoiceVariable));
  } else {
    ui = std::make_unique<kolvasko::QtUiServices>(nullptr);
  }

  if (args.sim && !WENDRIX_VIRTUAL_BOARD) {
    const char* why =
        "Kolvasko: --sim is not available on Windows: the virtual board (wendrix-sim) runs on a "
        "Linux pseudo-terminal. Connect the robot to a COM port, or run Kolvasko --sim on Linux.";
    std::fprintf(stderr, "%s\n", why);
    ui->ShowMessage(why, "Kolvasko", wendrix::MessageIcon::Error);
    return 2;
  }

  // A firmware writer started from the menu for the virtual board's port needs that board's
  // transfer program; the board writes it, and a made-up firmware to write, into this folder.
  QTemporaryDir demoFolder;
  kolvasko::VirtualBoardProcess board;
  kolvasko::VirtualBoardPort virtualBoard;
  if (args.sim) {
    std::string error;
    const QString program = QDir(ProgramFolder()).filePath("wendrix-sim");
    if (!board.Start(program, demoFolder.isValid() ? demoFolder.path() : QString(), error,
                     args.replay)) {
      std::fprintf(stderr, "Kolvasko: virtual board: %s\n", error.c_str());
      return 1;
    }
    args.ports.insert(args.ports.begin(), board.DevicePath());
    if (!board.TransferProgram().empty()) {
      virtualBoard = {board.DevicePath(), board.TransferProgram()};
      std::printf("virtual board on %s; a firmware to try romburn with: %s\n",
                  board.DevicePath().c_str(), board.DemoFirmware().c_str());
      std::fflush(stdout);
    }
  }

  kolvasko::TerminalApp terminal({
      .listPorts = [extra = args.ports] { return kolvasko::ListSerialPorts(extra); },
      .programDir = ProgramFolder().toStdString() + "/",
      .virtualBoard = virtualBoard,
      .ui = viewLog.empty() ? nullptr : ui.get(),
  });
  terminal.Initialize();
  if (!viewLog.empty()) kolvasko::ReportToViewLog(terminal.Dialog(), viewLog);
  terminal.Dialog().show();
  if (!args.open.isEmpty()) {
    QString problem;
    kolvasko::ReviewWindow* review =
        kolvasko::OpenReviewWindow(&terminal.Dialog(), args.open.toStdString(), problem);
    if (review != nullptr) {
      review->show();
    } else {
      std::fprintf(stderr, "Kolvasko: %s\n", problem.toStdString().c_str());
      QMessageBox::warning(&terminal.Dialog(), "Kolvasko", problem);
    }
  }
  return terminal.Dialog().exec();
}
