/*
 * Keeps up to two cursors on samples, builds the text of their read-out and paints both over a
 * plot. Callers pass in the mapping between samples and pixel columns, so the code here knows
 * nothing of scrolling or zooming. Press has to run before Drag, as it picks the cursor that Drag
 * moves, and Click serves a press that did not move. The lines of CursorReadOut go on to
 * PaintCursors, where channel -1 marks a line of time.
 */
#include "terminal/liveview/PlotCursors.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "terminal/liveview/PlotGeometry.h"
#include "terminal/text/NumberText.h"

namespace kolvasko {

namespace {

// A press this close to a cursor's line grabs it.
constexpr int kGrabPixels = 3;

std::string Seconds(double seconds) { return FormatFixed(seconds, 2) + " s"; }

}  // namespace

std::vector<CursorLine> CursorReadOut(const CursorPoint& a, const std::optional<CursorPoint>& b,
                                      const ChannelFlags& shown) {
  std::vector<CursorLine> lines;
  if (!b) {
    lines.push_back({-1, "A " + Seconds(a.seconds)});
  } else {
    const double dt = b->seconds - a.seconds;
    lines.push_back({-1, "A " + Seconds(a.seconds) + "  B " + Seconds(b->seconds)});
    // Δt keeps its sign but the frequency does not: A at 2.04 s and B at 1.24 s give Δt -0.80 and
    // still 1.25 Hz. Both cursors on one sample give zero, which must not be divided by.
    lines.push_back({-1, "Δt " + Seconds(dt) + "  1/Δt " +
                             (dt == 0 ? std::string("-") : FormatFixed(1 / std::fabs(dt), 2)) +
                             " Hz"});
  }
  for (int channel = 0; channel < kChannelCount; ++channel) {
    const auto k = static_cast<std::size_t>(channel);
    if (!shown[k]) continue;
    std::string text = "A " + FormatFixed(a.values[k], 6);
    if (b) {
      text += "  B " + FormatFixed(b->values[k], 6) + "  Δ " +
              FormatFixed(b->values[k] - a.values[k], 6);
    }
    lines.push_back({channel, text});
  }
  return lines;
}

bool PlotCursors::Press(int x, const ColumnOf& columnOf) {
  grabbed_ = -1;
  // Starting one past the grab distance lets 3 pixels still grab while 4 do not. As only a smaller
  // distance replaces it, A wins when both cursors are equally near.
  int nearest = kGrabPixels + 1;
  for (int i = 0; i < 2; ++i) {
    const auto& sample = samples_[static_cast<std::size_t>(i)];
    if (!sample) continue;
    const int distance = std::abs(columnOf(*sample) - x);
    if (distance < nearest) {
      nearest = distance;
      grabbed_ = i;
    }
  }
  return grabbed_ >= 0;
}

void PlotCursors::Drag(int x, const SampleAt& sampleAt) {
  if (grabbed_ >= 0) samples_[static_cast<std::size_t>(grabbed_)] = sampleAt(x);
}

void PlotCursors::Click(int x, const SampleAt& sampleAt, const ColumnOf& columnOf) {
  const int sample = sampleAt(x);
  if (!samples_[0]) {
    samples_[0] = sample;
  } else if (!samples_[1]) {
    samples_[1] = sample;
  } else {
    // Nearness is measured in columns on the screen, and a tie moves A: with A at 100 and B at
    // 140, a click at 120 moves A.
    const bool nearerA =
        std::abs(columnOf(*samples_[0]) - x) <= std::abs(columnOf(*samples_[1]) - x);
    samples_[nearerA ? 0 : 1] = sample;
  }
}

void PaintCursors(QPainter& painter, const PlotCursors& cursors,
                  const PlotCursors::ColumnOf& columnOf, const std::vector<CursorLine>& lines,
                  const std::function<QString(int channel)>& label, const QFont& font) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  const std::array<std::pair<const std::optional<int>*, const char*>, 2> placed = {
      {{&cursors.A(), "A"}, {&cursors.B(), "B"}}};
  for (const auto& [sample, letter] : placed) {
    if (!*sample) continue;
    const int x = columnOf(**sample);
    // A cursor outside the view keeps its sample and is merely not drawn; the read-out below does
    // not depend on it.
    if (x < 0 || x >= kPlotWidth) continue;
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(x, 0, x, kPlotHeight - 1);
    painter.setPen(Qt::black);
    painter.drawText(x + 3, metrics.ascent() + 34, QString::fromLatin1(letter));
  }
  if (lines.empty()) return;
  constexpr int kMargin = 4;
  std::vector<std::pair<QString, QColor>> texts;
  for (const CursorLine& line : lines) {
    if (line.channel < 0) {
      texts.emplace_back(QString::fromStdString(line.text), Qt::black);
      continue;
    }
    const Rgb c = kChannelColours[static_cast<std::size_t>(line.channel)];
    texts.emplace_back(label(line.channel) + " " + QString::fromStdString(line.text),
                       QColor(c.red, c.green, c.blue));
  }
  int width = 0;
  for (const auto& text : texts) width = std::max(width, metrics.horizontalAdvance(text.first));
  // The box ends two pixels short of the plot's right edge: a text 100 wide gives left 490 and
  // width 108, up to 598.
  const QRect box(kPlotWidth - width - 2 * kMargin - 2, 2, width + 2 * kMargin,
                  static_cast<int>(texts.size()) * metrics.height() + 2 * kMargin);
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::white);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  int y = box.top() + kMargin + metrics.ascent();
  for (const auto& [text, colour] : texts) {
    painter.setPen(colour);
    painter.drawText(box.left() + kMargin, y, text);
    y += metrics.height();
  }
}

}  // namespace kolvasko
