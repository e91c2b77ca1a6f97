#include "look/AppLook.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

namespace kolvasko {

void InstallJapaneseFontSubstitutions() {
  // "MS UI Gothic" is proportional, "ＭＳ ゴシック" fixed-pitch: IPA has one of each.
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

int DialogUnitsToPixels(int units) { return (units * 3 + 1) / 2; }

QRect DialogUnits(int x, int y, int width, int height) {
  return QRect(DialogUnitsToPixels(x), DialogUnitsToPixels(y), DialogUnitsToPixels(width),
               DialogUnitsToPixels(height));
}

void FitButtonText(QAbstractButton* button) {
  for (int percent = 98; percent >= 80 && button->sizeHint().width() > button->width();
       percent -= 2) {
    QFont font = button->font();
    font.setLetterSpacing(QFont::PercentageSpacing, percent);
    button->setFont(font);
  }
}

QIcon RobotIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(230, 120, 20));
    p.drawRoundedRect(QRectF(10, 3, 12, 19), 3, 3);  // the upright body
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(13, 6, 6, 6));  // the sensor eye
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(QRectF(3, 19, 11, 11));  // the two wheels
    p.drawEllipse(QRectF(18, 19, 11, 11));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kolvasko
