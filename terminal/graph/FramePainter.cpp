#include "terminal/graph/FramePainter.h"

#include <QPainter>
#include <QPen>

namespace kolvasko {

FramePainter::FramePainter()
    : image_(kPlotWidth, kPlotHeight, QImage::Format_ARGB32_Premultiplied),
      statusFont_(QString::fromUtf8("ＭＳ ゴシック")) {
  statusFont_.setPixelSize(11);
  image_.fill(Qt::white);
}

void FramePainter::DrawGrid() {
  QPainter painter(&image_);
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
}

void FramePainter::DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                              const std::string& status, const std::string& notice) {
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int step = HorizontalStep(kHorizontalItems[static_cast<std::size_t>(
      std::clamp(settings.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
  const int points = kPlotWidth / step;
  QPolygon trace(points + 1);
  for (const int channel : kDrawOrder) {
    const auto k = static_cast<std::size_t>(channel);
    if (!settings.channelOn[k]) continue;
    const double scale = ScaleFactor(kScaleItems[static_cast<std::size_t>(
        std::clamp(settings.scaleSelection[k], 0, static_cast<int>(kScaleItems.size()) - 1))]);
    const Rgb colour = kChannelColours[k];
    painter.setPen(QPen(QColor(colour.red, colour.green, colour.blue), 2, Qt::SolidLine));
    // The path starts at sample 0 and then visits samples 0 to n − 1.
    trace.setPoint(0, 0, PixelRow(history.Sample(channel, 0), scale));
    for (int i = 0; i < points; ++i) {
      trace.setPoint(i + 1, i * step, PixelRow(history.Sample(channel, i), scale));
    }
    painter.drawPolyline(trace);
  }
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
