#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "look/Fonts.h"

namespace wendrix::testing {

// The one QApplication of a GUI test program, set up as the programs set theirs up.
inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "gui-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setStyle("Windows");
    wendrix::InstallJapaneseFontSubstitutions();
    return a;
  }();
  return *app;
}

// Makes sure the QApplication exists before the members of a fixture that derives from it first.
struct WithApplication {
  WithApplication() { GuiTestApp(); }
};

// Serves the user-interface thread's events until `done` holds or `timeoutMs` have passed; the
// live view's frames and its workers' requests arrive as such events. False on time-out.
inline bool ServeEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace wendrix::testing
