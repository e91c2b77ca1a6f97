/*
 * Turns template units into pixels with two factors fixed at construction, rounding only the
 * finished product.
 */
#include "look/DialogUnits.h"

#include <QFontMetricsF>

namespace wendrix {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetricsF m(font);
  x_ = m.averageCharWidth() / 4.0;
  y_ = m.height() / 8.0;
}

int DialogUnits::X(int units) const { return qRound(units * x_); }

int DialogUnits::Y(int units) const { return qRound(units * y_); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

// At 1.5 pixels per unit, x 1 and width 1 give 2 and 1 here, but 2 and 2 from Rect.
QRect DialogUnits::EdgeRect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(x + width) - X(x), Y(y + height) - Y(y));
}

}  // namespace wendrix
