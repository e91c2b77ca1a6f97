#pragma once

#include <QGuiApplication>

#include "look/Fonts.h"

namespace wendrix::testing {

// The one QGuiApplication of a test or benchmark program that draws text without widgets, with
// the Japanese font substitutions the programs' start-up installs. Made at the first call.
inline QGuiApplication& FontApplication() {
  static int argc = 1;
  static char name[] = "wendrix-drawing";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    auto* created = new QGuiApplication(argc, argv);
    wendrix::InstallJapaneseFontSubstitutions();
    return created;
  }();
  return *app;
}

}  // namespace wendrix::testing
