#include "look/Fonts.h"

#include <QAbstractButton>

namespace wendrix {

void InstallJapaneseFontSubstitutions() {
  // IPA has one face of each kind.
  QFont::insertSubstitutions("MS UI Gothic", {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                             {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP"});
}

QFont DialogFont() {
  QFont font("MS UI Gothic");
  // 9 pt at 96 dpi is 12 pixels; the substitute faces run wider than the original, so one
  // pixel less keeps every text within the control sizes of the layout.
  font.setPixelSize(11);
  return font;
}

void FitButtonText(QAbstractButton* button) {
  for (int percent = 98; percent >= 80 && button->sizeHint().width() > button->width();
       percent -= 2) {
    QFont font = button->font();
    font.setLetterSpacing(QFont::PercentageSpacing, percent);
    button->setFont(font);
  }
}

}  // namespace wendrix
