#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>

class QAbstractButton;

namespace kolvasko {

// Maps the Japanese Windows faces the windows are designed in ("MS UI Gothic", "ＭＳ ゴシック")
// to installed Japanese fonts, so no label falls back to a face without Japanese glyphs.
void InstallJapaneseFontSubstitutions();

// "MS UI Gothic" at about 9 pt: the font of the terminal's dialogs.
QFont DialogFont();

// Dialog units of "MS UI Gothic" 9 pt at 96 dpi: 1.5 pixels per unit in both directions.
int DialogUnitsToPixels(int units);
QRect DialogUnits(int x, int y, int width, int height);

// The substitute Japanese faces run wider than the original one: a check box or radio button
// whose text would be cut is set with tighter letter spacing until it fits its width.
void FitButtonText(QAbstractButton* button);

// Icon 128: the window icon of both programs, a two-wheeled robot.
QIcon RobotIcon();

}  // namespace kolvasko
