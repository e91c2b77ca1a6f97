/*
 * Draws the robot from shapes at any requested size, bundles three such drawings into one icon,
 * and maps the logic's message icons to Qt's.
 */
#include "look/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace wendrix {

QImage RobotImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes are laid out on a 32-unit square: size 48 gives a scale of 1.5, so the 12-unit body
  // becomes 18 pixels wide.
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
  return image;
}

QIcon RobotIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(RobotImage(size)));
  return icon;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::None:
      break;
  }
  // None ends up here, as would a value outside the enumeration.
  return QMessageBox::NoIcon;
}

}  // namespace wendrix
