// Kolvasko, the Wendrix tuning terminal.
//   --sim        start a virtual Wendrix board in this process and list its port first
//   --port PATH  add a device path to the head of the port list (repeatable)
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>
#include <optional>

#include "look/Fonts.h"
#include "sim/PtyHost.h"
#include "sim/SimTransferProgram.h"
#include "terminal/app/TerminalApp.h"

namespace {

struct Arguments {
  bool sim = false;
  std::vector<std::string> ports;
  std::string error;
};

Arguments ParseArguments(const QStringList& args) {
  Arguments parsed;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--sim") {
      parsed.sim = true;
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      parsed.ports.push_back(args[++i].toStdString());
    } else {
      parsed.error = "unknown or incomplete option: " + args[i].toStdString();
      break;
    }
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The look of a Windows dialog: group titles on the frame, compact radio buttons.
  QApplication::setStyle("Windows");
  Arguments args = ParseArguments(QApplication::arguments());
  if (!args.error.empty()) {
    std::fprintf(stderr, "%s\nusage: Kolvasko [--sim] [--port PATH]...\n", args.error.c_str());
    return 2;
  }

  // The window texts are Japanese; so are the texts of Qt's own dialogs and buttons.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  wendrix::InstallJapaneseFontSubstitutions();

  wendrix::sim::SimOptions simOptions;
  std::optional<wendrix::sim::VirtualBoard> board;
  std::optional<wendrix::sim::PtyHost> host;
  if (args.sim) {
    board.emplace(simOptions);
    host.emplace(*board, simOptions);
    std::string error;
    if (!host->Start(error)) {
      std::fprintf(stderr, "Kolvasko: virtual board: %s\n", error.c_str());
      return 1;
    }
    args.ports.insert(args.ports.begin(), host->DevicePath());
  }
  // A firmware writer started from the menu for the virtual board's port needs that board's
  // transfer program; a made-up firmware to write lies beside it.
  QTemporaryDir demoFolder;
  kolvasko::VirtualBoardPort virtualBoard;
  if (args.sim && demoFolder.isValid()) {
    if (const auto demo = wendrix::sim::PrepareRomburnDemo(demoFolder.path().toStdString())) {
      virtualBoard = {host->DevicePath(), demo->transferProgram};
      std::printf("virtual board on %s; a firmware to try romburn with: %s\n",
                  host->DevicePath().c_str(), demo->firmware.c_str());
      std::fflush(stdout);
    }
  }

  kolvasko::TerminalApp terminal({
      .listPorts = [extra = args.ports] { return kolvasko::ListSerialPorts(extra); },
      .programDir = QApplication::applicationDirPath().toStdString() + "/",
      .virtualBoard = virtualBoard,
  });
  terminal.Initialize();
  terminal.Dialog().show();
  return terminal.Dialog().exec();
}
