#pragma once

#include <functional>
#include <string>

// Marks a Japanese text of a string table for the translation tools (lupdate reads it as
// QT_TRANSLATE_NOOP); in the program it is the text itself.
#define WENDRIX_TEXT(context, text) text

namespace wendrix {

// The programs' texts are written in Japanese, which is what they show unless told otherwise.
// Another language is a translation: a function from a Japanese text (and the context that
// names its program) to the text shown. The views install Qt's translator here at start; the
// layers below look their texts up through it without knowing Qt.
struct Translation {
  std::string language;  // "ja" (no translation) or the language translated into, "en"
  std::function<std::string(const char* context, const std::string& source)> translate;
};

// Installs `translation` for the rest of the run. Called at start, before any text is shown and
// before other threads run; texts looked up before it stay as they were.
void InstallTranslation(Translation translation);

// `source` in the installed language: the translator's text, or `source` when there is no
// translation or the translator has none for it. The reference stays valid for the program's
// run (or until the next InstallTranslation).
const std::string& Translated(const char* context, const std::string& source);

// The language installed: "ja" without a translation.
const std::string& InterfaceLanguage();

}  // namespace wendrix
