#pragma once

#include <QApplication>

#include "terminal/app/AppLook.h"

namespace wendrix::testing {

// The one QApplication of a GUI test program, set up as the programs set theirs up.
inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "gui-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setStyle("Windows");
    kolvasko::InstallJapaneseFontSubstitutions();
    return a;
  }();
  return *app;
}

}  // namespace wendrix::testing
