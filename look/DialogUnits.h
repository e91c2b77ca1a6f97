#pragma once

#include <QRect>

class QFont;

namespace wendrix {

// Converts the positions and sizes of a dialog template, given in dialog units, to pixels: a unit
// is a quarter of the dialog font's average character width across and an eighth of its height
// down; each converted length is rounded to the nearest pixel, halves up.
class DialogUnits {
 public:
  // "MS UI Gothic" 9 pt at 96 dpi: 1.5 pixels per unit in both directions. The terminal's
  // windows keep this scale whichever face stands in for that font.
  constexpr DialogUnits() = default;
  // Measured from `font`.
  explicit DialogUnits(const QFont& font);

  int X(int units) const;
  int Y(int units) const;
  // Position and size each converted on their own.
  QRect Rect(int x, int y, int width, int height) const;
  // From the edges, so controls that end on the same unit end on the same pixel.
  QRect EdgeRect(int x, int y, int width, int height) const;

 private:
  double x_ = 1.5;
  double y_ = 1.5;
};

}  // namespace wendrix
