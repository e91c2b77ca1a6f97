#pragma once

#include <QFont>

class QAbstractButton;

namespace wendrix {

// Maps the Japanese Windows faces the windows are designed in, "MS UI Gothic" (proportional) and
// "ＭＳ ゴシック" (fixed-pitch), to installed Japanese faces of the same kind, so no text falls
// back to a face without Japanese glyphs. Both programs install it at start.
void InstallJapaneseFontSubstitutions();

// "MS UI Gothic" at about 9 pt: the font of the terminal's main window.
QFont DialogFont();

// The substitute Japanese faces run wider than the original one: a check box or radio button
// whose text would be cut is set with tighter letter spacing until it fits its width.
void FitButtonText(QAbstractButton* button);

}  // namespace wendrix
