#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "terminal/liveview/PlotGeometry.h"

namespace kolvasko {

// The status line: "[status]  notice" as QPainter draws it in the status font, black on an opaque
// white box, with its top-left corner at (10, 20). Laying out and drawing text costs more than
// the rest of a frame, so each text is drawn once on white and once on black: the pixels that
// come out the same on both are the text's whatever lies beneath them, those that stay white and
// black it leaves alone, and a frame only copies the former. A text that blends with what lies
// beneath it (neither) is drawn afresh every frame instead.
class StatusLine {
 public:
  StatusLine() : font_(QString::fromUtf8("ＭＳ ゴシック")) {
    font_.setPixelSize(11);
    const QImage probe(1, 1, kFrameFormat);
    ascent_ = QFontMetrics(font_, &probe).ascent();
  }

  // The first and last rows that drawing `text` changes.
  std::pair<int, int> Rows(const QString& text) {
    const Stamp& stamp = StampOf(text);
    return {stamp.firstRow, stamp.lastRow};
  }

  // Draws `text` into `image` and marks the pixels it changed in `inked`.
  void Draw(QImage& image, const QString& text, PlotInk& inked) {
    const Stamp& stamp = StampOf(text);
    if (!stamp.exact) {
      DrawText(image, text);
      inked.MarkRows(stamp.firstRow, stamp.lastRow);
      return;
    }
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const Stamp::Span& span : stamp.spans) {
      std::memcpy(bits + span.y * stride + span.x * static_cast<qsizetype>(sizeof(QRgb)),
                  stamp.pixels.data() + span.first, span.count * sizeof(QRgb));
      inked.MarkRow(span.y, span.x, span.x + static_cast<int>(span.count) - 1);
    }
  }

 private:
  struct Stamp {
    struct Span {
      int y, x;
      std::size_t first, count;  // its pixels in `pixels`
    };
    QString text;
    bool exact = false;
    int firstRow = kPlotHeight;  // the rows it changes
    int lastRow = -1;
    std::vector<Span> spans;
    std::vector<QRgb> pixels;
  };

  void DrawText(QImage& image, const QString& text) const {
    QPainter painter(&image);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    // QPainter places text by its baseline.
    painter.drawText(10, 20 + ascent_, text);
  }

  const Stamp& StampOf(const QString& text) {
    for (const Stamp& stamp : stamps_) {
      if (stamp.text == text && !stamp.text.isNull()) return stamp;
    }
    Stamp& stamp = stamps_[next_];
    next_ = (next_ + 1) % stamps_.size();
    stamp = Stamp{};
    stamp.text = text;
    // The plot's top rows: an 11-pixel line at row 20 stays far inside them.
    constexpr int kRows = 64;
    QImage onWhite(kPlotWidth, kRows, kFrameFormat);
    QImage onBlack(kPlotWidth, kRows, kFrameFormat);
    onWhite.fill(Qt::white);
    onBlack.fill(Qt::black);
    DrawText(onWhite, text);
    DrawText(onBlack, text);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    stamp.exact = true;
    for (int y = 0; y < kRows; ++y) {
      const auto* w = reinterpret_cast<const QRgb*>(onWhite.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(onBlack.constScanLine(y));
      for (int x = 0; x < kPlotWidth;) {
        if (w[x] != b[x]) {
          if (w[x] != white || b[x] != black) {
            stamp.exact = false;
            stamp.firstRow = std::min(stamp.firstRow, y);
            stamp.lastRow = y;
          }
          ++x;
          continue;
        }
        const int start = x;
        while (x < kPlotWidth && w[x] == b[x]) ++x;
        stamp.spans.push_back({y, start, stamp.pixels.size(), static_cast<std::size_t>(x - start)});
        stamp.pixels.insert(stamp.pixels.end(), w + start, w + x);
        stamp.firstRow = std::min(stamp.firstRow, y);
        stamp.lastRow = y;
      }
    }
    return stamp;
  }

  QFont font_;
  int ascent_ = 0;
  std::array<Stamp, 4> stamps_;  // the texts drawn last: a status that comes and goes
  std::size_t next_ = 0;
};

}  // namespace kolvasko
