/*
 * Renders a frame in place and keeps a record of which pixels differ from the plain background. A
 * frame starts with DrawGrid, which restores the background; markers, traces and status text then
 * go on top and mark what they touch in current_.inked. SwapImage trades the finished image for
 * another one and looks up what that one still holds, so that the next DrawGrid can restore just
 * the touched part. Code that writes pixels must mark them and then call RecordKey, or the next
 * frame shows leftovers or is restored in full.
 */
#include "terminal/liveview/FramePainter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "terminal/liveview/StatusLine.h"
#include "terminal/liveview/TraceRuns.h"

namespace kolvasko {

namespace {

// The plot's background: white, the light grey grid and the black zero and centre lines.
QImage Background() {
  QImage image(kPlotWidth, kPlotHeight, kFrameFormat);
  QPainter painter(&image);
  // Without smoothing, lines fill whole pixels in exact colours, so rows of the same kind compare
  // equal when the constructor looks for duplicates.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(0, 0, kPlotWidth, kPlotHeight, Qt::white);
  // Lines run to 22 pitches; what lies beyond the image's width is clipped.
  constexpr int kLineEnd = 22 * kGridPitch;
  painter.setPen(QPen(QColor(180, 180, 180), 1));
  for (int i = 0; i <= 11; ++i) painter.drawLine(0, i * kGridPitch, kLineEnd, i * kGridPitch);
  for (int i = 1; i <= 22; ++i) painter.drawLine(i * kGridPitch, 0, i * kGridPitch, kPlotHeight);
  // The black lines come after the grey ones because they lie on top of them.
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(0, kZeroRow, kLineEnd, kZeroRow);
  painter.drawLine(10 * kGridPitch, 0, 10 * kGridPitch, kPlotHeight);
  return image;
}

// The pixels between two samples of a trace, by the horizontal combo's selection.
int SampleStep(const GraphSettings& settings) {
  // The clamp turns a selection outside the list, such as the -1 of a combo box with nothing
  // chosen, into the nearest valid item.
  return HorizontalStep(kHorizontalItems[static_cast<std::size_t>(
      std::clamp(settings.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
}

}  // namespace

FramePainter::FramePainter()
    : image_(kPlotWidth, kPlotHeight, kFrameFormat),
      status_(std::make_unique<StatusLine>()),
      runs_(std::make_unique<TraceRuns>()) {
  const QImage background = Background();
  for (int y = 0; y < kPlotHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(background.constScanLine(y));
    std::size_t offset = 0;
    // Row 0 is stored at offset 0; the first row that differs goes in at kPlotWidth, and a later
    // row equal to it finds that offset again. Offsets are kept rather than pointers because the
    // vector may move its contents as it grows.
    while (offset < backgroundRows_.size() &&
           !std::equal(row, row + kPlotWidth, backgroundRows_.begin() + offset)) {
      offset += kPlotWidth;
    }
    if (offset == backgroundRows_.size())
      backgroundRows_.insert(backgroundRows_.end(), row, row + kPlotWidth);
    rowOffsets_[static_cast<std::size_t>(y)] = offset;
  }
  // current_ is still unknown here, so the first DrawGrid copies every row in full.
  image_.fill(Qt::white);
}

FramePainter::~FramePainter() = default;

void FramePainter::DrawGrid() {
  // The grid never changes: it is drawn once and copied into every frame, row by row, and only
  // over the pixels the frame's image was drawn on when it is known to hold the background
  // elsewhere.
  const PlotInk inked = Inked();
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  for (int band = 0; band < PlotInk::kBands; ++band) {
    const PlotInk::Span span = inked.Band(band);
    if (span.Empty()) continue;
    const int bottom = std::min((band + 1) * PlotInk::kBandRows, kPlotHeight);
    for (int y = band * PlotInk::kBandRows; y < bottom; ++y) {
      // The stride counts bytes while span and row offsets count pixels, hence the sizeof factors.
      // span.last is inclusive: a span from 5 to 7 copies three pixels.
      std::memcpy(bits + static_cast<qsizetype>(y) * stride + span.first * sizeof(QRgb),
                  backgroundRows_.data() + rowOffsets_[static_cast<std::size_t>(y)] + span.first,
                  static_cast<std::size_t>(span.last - span.first + 1) * sizeof(QRgb));
    }
  }
  // The image is now plain background with nothing inked; the key 0 is a placeholder that
  // RecordKey replaces at once.
  current_ = {true, 0, {}};
  RecordKey();
}

void FramePainter::RecordKey() {
  // The key must be read after the last write, since asking QImage for writable bits already
  // changes it. An image of unknown content stays unknown.
  if (current_.known) current_.key = image_.cacheKey();
}

void FramePainter::SwapImage(QImage& other) {
  // An image whose key no longer matches was changed after its last RecordKey, so its ink cannot
  // be relied on and no record is kept. The records form a ring in which the oldest gives way.
  if (current_.known && current_.key == image_.cacheKey()) {
    handedOver_[nextHandedOver_] = current_;
    nextHandedOver_ = (nextHandedOver_ + 1) % handedOver_.size();
  }
  image_.swap(other);
  // From here current_ describes the image received, so a caller needing the ink of the finished
  // one reads Inked() before the swap, as FrameMailbox::Put does. With no matching record it stays
  // unknown and DrawGrid repaints everything.
  current_ = {};
  for (const ImageRecord& record : handedOver_) {
    if (record.known && record.key == image_.cacheKey()) current_ = record;
  }
}

void FramePainter::DrawWriteMarkers(const std::vector<int>& samples,
                                    const GraphSettings& settings) {
  const int step = SampleStep(settings);
  std::vector<int> columns;
  columns.reserve(samples.size());
  for (const int sample : samples) columns.push_back(sample * step);
  DrawWriteMarkerColumns(columns);
}

void FramePainter::DrawWriteMarkerColumns(const std::vector<int>& columns) {
  constexpr int kDash = 6;
  constexpr int kGap = 4;
  const QRgb colour =
      qRgb(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  for (const int x : columns) {
    // Samples older than the plot's width reaches give columns past the right edge and are
    // skipped.
    if (x < 0 || x >= kPlotWidth) continue;
    for (int top = 0; top < kPlotHeight; top += kDash + kGap) {
      // Dashes cover rows 0 to 5, 10 to 15 and so on; the minimum cuts a last dash short at the
      // bottom edge.
      const int bottom = std::min(top + kDash, kPlotHeight) - 1;
      FillColumn(image_.bits(), image_.bytesPerLine(), kPlotHeight, x, top, bottom, colour);
      current_.inked.MarkColumn(x, top, bottom);
    }
  }
  RecordKey();
}

void FramePainter::DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                              const std::string& status, const std::string& notice) {
  ChannelSamples samples;
  for (int channel = 0; channel < kChannelCount; ++channel) {
    samples[static_cast<std::size_t>(channel)] = history.Samples(channel);
  }
  // One sample per column makes UpdateRuns take its point-by-point branch, with the spacing from
  // the horizontal setting.
  UpdateRuns(*runs_, samples, {SampleStep(settings), 1}, settings);
  std::array<QRgb, kChannelCount> colours{};
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    colours[k] = qRgb(kChannelColours[k].red, kChannelColours[k].green, kChannelColours[k].blue);
  }
  runs_->Fill(image_, kDrawOrder, colours, current_.inked);
  QString text = QString::fromUtf8("[" + status + "]");
  if (!notice.empty()) text += QString::fromUtf8("  " + notice);
  status_->Draw(image_, text, current_.inked);
  RecordKey();
}

void FramePainter::DrawTraces(const ChannelSamples& samples, TraceLayout layout,
                              const GraphSettings& settings, const std::string& status,
                              const ChannelSamples* overlay) {
  std::array<QRgb, kChannelCount> colours{};
  std::array<QRgb, kChannelCount> tints{};
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    const Rgb c = kChannelColours[k];
    colours[k] = qRgb(c.red, c.green, c.blue);
    // Half way to white: the same hue, clearly behind the run under review.
    tints[k] = qRgb((c.red + 255) / 2, (c.green + 255) / 2, (c.blue + 255) / 2);
  }
  if (overlay != nullptr) {
    // The compared run has its own TraceRuns, so updating it leaves the state kept for the main
    // run alone. It is filled first, which puts it underneath.
    if (!overlayRuns_) overlayRuns_ = std::make_unique<TraceRuns>();
    UpdateRuns(*overlayRuns_, *overlay, layout, settings);
    overlayRuns_->Fill(image_, kDrawOrder, tints, current_.inked);
  }
  UpdateRuns(*runs_, samples, layout, settings);
  runs_->Fill(image_, kDrawOrder, colours, current_.inked);
  status_->Draw(image_, QString::fromUtf8("[" + status + "]"), current_.inked);
  RecordKey();
}

void FramePainter::UpdateRuns(TraceRuns& runs, const ChannelSamples& samples, TraceLayout layout,
                              const GraphSettings& settings) {
  for (int channel = 0; channel < kChannelCount; ++channel) {
    const auto k = static_cast<std::size_t>(channel);
    if (!settings.channelOn[k]) {
      runs.Skip(channel);
      continue;
    }
    const double scale = ScaleFactor(kScaleItems[static_cast<std::size_t>(
        std::clamp(settings.scaleSelection[k], 0, static_cast<int>(kScaleItems.size()) - 1))]);
    // With several samples to a column, layout.step plays no part.
    if (layout.perColumn > 1) {
      runs.UpdateEnvelope(channel, samples[k], layout.perColumn, scale);
    } else {
      // No more points are taken than fit the width or exist: a step of 4 across 600 pixels gives
      // at most 150, the last at column 596. The step must not be zero, as it divides here.
      const int points = std::min(kPlotWidth / layout.step, static_cast<int>(samples[k].size()));
      runs.Update(channel, samples[k], points, scale, layout.step);
    }
  }
}

}  // namespace kolvasko
