#include <windows.h>

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include "writer/TerminationSignals.h"

namespace romburn {
namespace {

QPointer<QDialog> closingDialog;

// Runs on a thread of its own that the system starts for each console event. The dialog is
// closed on its own thread; after a console close, logoff or shutdown the system ends the process
// as soon as this returns, so the handler waits (the system allows a few seconds) while the write
// stops between two blocks and the program returns from main, which ends it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      QMetaObject::invokeMethod(closingDialog, &QDialog::close, Qt::QueuedConnection);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      QMetaObject::invokeMethod(closingDialog, &QDialog::close, Qt::QueuedConnection);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CloseOnTerminationRequests(QDialog& dialog) {
  closingDialog = &dialog;
  // A window program has no console of its own; started from one (a command prompt), it joins
  // that console so that Ctrl+C there and the console's close reach it.
  AttachConsole(ATTACH_PARENT_PROCESS);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace romburn
