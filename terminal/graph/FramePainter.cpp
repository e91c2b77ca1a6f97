#include "terminal/graph/FramePainter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kolvasko {

namespace {

// The plot's background: white, the light grey grid and the black zero and centre lines.
QImage Background() {
  QImage image(kPlotWidth, kPlotHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(0, 0, kPlotWidth, kPlotHeight, Qt::white);
  // Lines run to 22 pitches; what lies beyond the image's width is clipped.
  constexpr int kLineEnd = 22 * kGridPitch;
  painter.setPen(QPen(QColor(180, 180, 180), 1));
  for (int i = 0; i <= 11; ++i) painter.drawLine(0, i * kGridPitch, kLineEnd, i * kGridPitch);
  for (int i = 1; i <= 22; ++i) painter.drawLine(i * kGridPitch, 0, i * kGridPitch, kPlotHeight);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(0, kZeroRow, kLineEnd, kZeroRow);
  painter.drawLine(10 * kGridPitch, 0, 10 * kGridPitch, kPlotHeight);
  return image;
}

// Sets the pixels of columns left to right and rows top to bottom, clipped to the image.
void FillPixels(QImage& image, int left, int top, int right, int bottom, QRgb colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.width() - 1);
  bottom = std::min(bottom, image.height() - 1);
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (int y = top; y <= bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(row + left, row + right + 1, colour);
  }
}

// A point of a trace: its column and its pixel row, which may lie far beyond the image.
struct TracePoint {
  int x;
  double row;
};

// The pixel row that `y` rounds to, held just beyond the image when it lies further out, so that
// clipping to the image leaves the same pixels as for the row itself.
int NearestRow(double y, int height) {
  return static_cast<int>(std::clamp(std::floor(y + 0.5), -2.0, height + 1.0));
}

// Draws a trace whose points run left to right as an aliased solid pen 2 pixels wide does: in
// every column of a segment, the rows the line passes through, widened by one pixel to the left
// and above. A segment is clipped at the image's edges pixel by pixel, so what lies inside is
// exactly what the whole line would give there; a segment with an end that is not a number is
// not drawn.
void DrawWideTrace(QImage& image, const std::vector<TracePoint>& points, QRgb colour) {
  const int height = image.height();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TracePoint a = points[i];
    const TracePoint b = points[i + 1];
    if (std::isnan(a.row) || std::isnan(b.row)) continue;
    if (a.x == b.x) {
      FillPixels(image, a.x - 1, NearestRow(std::min(a.row, b.row), height) - 1, a.x,
                 NearestRow(std::max(a.row, b.row), height), colour);
      continue;
    }
    const double slope = (b.row - a.row) / (b.x - a.x);
    for (int x = a.x; x <= b.x; ++x) {
      const double from = std::max(x - 0.5, static_cast<double>(a.x)) - a.x;
      const double to = std::min(x + 0.5, static_cast<double>(b.x)) - a.x;
      const double y1 = a.row + slope * from;
      const double y2 = a.row + slope * to;
      const int top = NearestRow(std::min(y1, y2), height);
      const int bottom = NearestRow(std::max(y1, y2), height);
      FillPixels(image, x - 1, top - 1, x, bottom, colour);
    }
  }
}

// The pixels between two samples of a trace, by the horizontal combo's selection.
int SampleStep(const GraphSettings& settings) {
  return HorizontalStep(kHorizontalItems[static_cast<std::size_t>(
      std::clamp(settings.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
}

}  // namespace

FramePainter::FramePainter()
    : image_(kPlotWidth, kPlotHeight, QImage::Format_ARGB32_Premultiplied),
      background_(Background()),
      statusFont_(QString::fromUtf8("ＭＳ ゴシック")) {
  statusFont_.setPixelSize(11);
  image_.fill(Qt::white);
}

void FramePainter::DrawGrid() {
  // The grid never changes: it is drawn once and copied into every frame.
  std::memcpy(image_.bits(), background_.constBits(),
              static_cast<std::size_t>(image_.sizeInBytes()));
}

void FramePainter::DrawWriteMarkers(const std::vector<int>& samples,
                                    const GraphSettings& settings) {
  constexpr int kDash = 6;
  constexpr int kGap = 4;
  const QRgb colour =
      qRgb(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  const int step = SampleStep(settings);
  for (const int sample : samples) {
    const int x = sample * step;
    if (x >= kPlotWidth) continue;
    for (int top = 0; top < kPlotHeight; top += kDash + kGap) {
      FillPixels(image_, x, top, x, top + kDash - 1, colour);
    }
  }
}

void FramePainter::DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                              const std::string& status, const std::string& notice) {
  const int step = SampleStep(settings);
  const int points = kPlotWidth / step;
  // The path starts at sample 0 and then visits samples 0 to n − 1.
  std::vector<TracePoint> trace(static_cast<std::size_t>(points));
  for (const int channel : kDrawOrder) {
    const auto k = static_cast<std::size_t>(channel);
    if (!settings.channelOn[k]) continue;
    const double scale = ScaleFactor(kScaleItems[static_cast<std::size_t>(
        std::clamp(settings.scaleSelection[k], 0, static_cast<int>(kScaleItems.size()) - 1))]);
    for (int i = 0; i < points; ++i) {
      trace[static_cast<std::size_t>(i)] = {i * step, PixelRow(history.Sample(channel, i), scale)};
    }
    const Rgb colour = kChannelColours[k];
    DrawWideTrace(image_, trace, qRgb(colour.red, colour.green, colour.blue));
  }
  QPainter painter(&image_);
  painter.setFont(statusFont_);
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  QString text = QString::fromUtf8("[" + status + "]");
  if (!notice.empty()) text += QString::fromUtf8("  " + notice);
  // The text's top-left corner at (10, 20); QPainter places text by its baseline.
  painter.drawText(10, 20 + QFontMetrics(statusFont_, &image_).ascent(), text);
}

}  // namespace kolvasko
