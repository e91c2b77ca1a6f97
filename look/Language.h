#pragma once

#include <string>

namespace wendrix {

// The languages the programs speak: "ja", the language they are written in and show by
// default, and "en".
bool KnownLanguage(const std::string& language);

// Sets both programs' interface language for the run, before any window exists: their own texts
// (through wendrix::InstallTranslation) and the texts of Qt's own dialogs and buttons. Only the
// --lang option chooses it, never the desktop's locale. False when `language` is unknown or its
// translation cannot be loaded; the texts then stay Japanese.
bool InstallInterfaceLanguage(const std::string& language);

}  // namespace wendrix
