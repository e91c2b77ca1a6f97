// romburn: writes a firmware into the Wendrix's CPU board through its serial boot mode.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "look/Fonts.h"
#include "look/Language.h"
#include "platform/Clock.h"
#include "platform/SystemPortOpener.h"
#include "version/Version.h"
#include "writer/CommandLine.h"
#include "writer/DialogProgress.h"
#include "writer/ExitStatus.h"
#include "writer/MessageLog.h"
#include "writer/ProgressDialog.h"
#include "writer/TerminationSignals.h"
#include "writer/WriteWorker.h"
#include "writer/WriterPaths.h"
#include "writer/WriterSession.h"
#include "writer/WriterStrings.h"

namespace {

using namespace romburn;

// Opens in the executable's folder and accepts one existing file; cancelling gives nullopt, which
// main turns into kWriterAborted.
std::optional<std::string> ChooseFirmwareFile(QWidget* owner) {
  QFileDialog chooser(owner, QString::fromStdString(LoadResString(kStrOpenFileTitle)),
                      QString::fromStdString(ModuleDirectory()), "mot (*.mot)");
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setDefaultSuffix("mot");
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return chooser.selectedFiles().front().toStdString();
}

std::unique_ptr<MessagePresenter> MakePresenter() {
  const char* log = std::getenv(kMessageLogVariable);
  // A variable that is set but empty counts as unset, so messages then appear in boxes.
  if (log != nullptr && *log != '\0') return std::make_unique<MessageLogPresenter>(log);
  return std::make_unique<BoxPresenter>();
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before QApplication exists, so asking for the version needs no display.
  if (wendrix::AsksForVersion(argc, argv)) {
    std::printf("%s\n", wendrix::VersionLine("romburn").c_str());
    return 0;
  }
  QApplication app(argc, argv);
  // QApplication has already removed the options it recognises from argc and argv, so the parser
  // sees the remaining ones, without the program name.
  const WriterCommandLine command = ParseWriterCommandLine({argv + 1, argv + argc});
  // The look of a Windows dialog, Japanese faces, and Japanese texts (those on Qt's own buttons
  // included) unless --lang says otherwise.
  QApplication::setStyle("Windows");
  wendrix::InstallJapaneseFontSubstitutions();
  // Must precede the first text lookup, since texts are translated at the moment they are fetched.
  if (!wendrix::InstallInterfaceLanguage(command.language)) {
    std::fprintf(stderr, "romburn: unknown language %s (ja, en)\n", command.language.c_str());
    return kWriterUsage;
  }
  const std::unique_ptr<MessagePresenter> presenter = MakePresenter();

  // Checked before the file chooser, so nobody picks a firmware file for a run that has no port.
  if (!command.hasCom) {
    presenter->Show(nullptr, Text(kNoPortText), MessageIcon::None, {});
    return kWriterUsage;
  }

  // Declared before the dialog and the progress object, which both receive it, so it is destroyed
  // after them.
  std::atomic<bool> abortRequest{false};
  ProgressDialog dialog(abortRequest);
  const std::optional<std::string> chosen =
      command.firmwarePath ? command.firmwarePath : ChooseFirmwareFile(&dialog);
  if (!chosen) return kWriterAborted;

  // A relative firmware path is resolved against the current directory here; the transfer program
  // falls back to the installed one when the command line names none.
  const WriteJob job{command.portPath,
                     QFileInfo(QString::fromStdString(*chosen)).absoluteFilePath().toStdString(),
                     command.transferProgramPath.value_or(InstalledTransferProgramPath())};
  DialogProgress progress(dialog, *presenter, abortRequest);
  wendrix::SystemPortOpener opener;
  wendrix::SteadyClock clock;
  CloseOnTerminationRequests(dialog);
  // The dialog may end before the worker (the close box); the outcome is the worker's, which
  // RunProgressDialog waits for.
  WriteOutcome outcome = WriteOutcome::CutOff;
  // The worker writes `outcome` through the reference, and the join inside RunProgressDialog makes
  // reading it afterwards free of a race. If the dialog ends before its timer has started the
  // worker, `outcome` remains CutOff.
  RunProgressDialog(dialog, progress, [&] { outcome = WriteWorker(job, opener, clock, progress); });
  return ExitStatusOf(outcome);
}
