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
#include <utility>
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

// Each channel's samples of a history, the newest first.
ChannelSamples SamplesOf(const SampleHistory& history) {
  ChannelSamples samples;
  for (int channel = 0; channel < kChannelCount; ++channel) {
    samples[static_cast<std::size_t>(channel)] = history.Samples(channel);
  }
  return samples;
}

// The columns of `span` moved `shift` to the right, as far as they stay inside the plot.
PlotInk::Span MovedRight(PlotInk::Span span, int shift) {
  if (span.Empty() || span.first + shift >= kPlotWidth) return {};
  return {static_cast<std::int16_t>(span.first + shift),
          static_cast<std::int16_t>(std::min(span.last + shift, kPlotWidth - 1))};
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
  EndLiveRun();
  SetBackGrid();
}

void FramePainter::EndLiveRun() { movedSince_ = -1; }

void FramePainter::SetBackGrid() {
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
      std::memcpy(bits + static_cast<qsizetype>(y) * stride + span.first * sizeof(QRgb),
                  backgroundRows_.data() + rowOffsets_[static_cast<std::size_t>(y)] + span.first,
                  static_cast<std::size_t>(span.last - span.first + 1) * sizeof(QRgb));
    }
  }
  current_ = ImageRecord{};
  current_.known = true;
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
  EndLiveRun();
  DrawMarkerPixels(columns, 0, kPlotHeight - 1);
  RecordKey();
}

void FramePainter::DrawMarkerPixels(const std::vector<int>& columns, int top, int bottom) {
  constexpr int kDash = 6;
  constexpr int kGap = 4;
  const QRgb colour =
      qRgb(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue);
  for (const int x : columns) {
    if (x < 0 || x >= kPlotWidth) continue;
    for (int dash = 0; dash < kPlotHeight; dash += kDash + kGap) {
      const int from = std::max(dash, top);
      const int to = std::min({dash + kDash - 1, bottom, kPlotHeight - 1});
      if (from > to) continue;
      FillColumn(image_.bits(), image_.bytesPerLine(), kPlotHeight, x, from, to, colour);
      current_.inked.MarkColumn(x, from, to);
    }
  }
}

void FramePainter::FillTraces(std::span<const int> columns, int top, int bottom) {
  std::array<QRgb, kChannelCount> colours{};
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    colours[k] = qRgb(kChannelColours[k].red, kChannelColours[k].green, kChannelColours[k].blue);
  }
  runs_->Fill(image_, kDrawOrder, colours, current_.inked, columns, top, bottom);
}

QString FramePainter::StatusText(const std::string& status, const std::string& notice) {
  QString text = QString::fromUtf8("[" + status + "]");
  if (!notice.empty()) text += QString::fromUtf8("  " + notice);
  return text;
}

void FramePainter::DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                              const std::string& status, const std::string& notice) {
  EndLiveRun();
  const ChannelSamples samples = SamplesOf(history);
  UpdateRuns(*runs_, samples, {SampleStep(settings), 1}, settings);
  FillTraces(TraceRuns::AllColumns(), 0, kPlotHeight - 1);
  status_->Draw(image_, StatusText(status, notice), current_.inked);
  RecordKey();
}

void FramePainter::DrawLiveFrame(const SampleHistory& history, const std::vector<int>& markers,
                                 const GraphSettings& settings, const std::string& status,
                                 const std::string& notice) {
  const int frame = liveFrames_++;
  const int step = SampleStep(settings);
  const ChannelSamples samples = SamplesOf(history);
  UpdateRuns(*runs_, samples, {step, 1}, settings);
  // Whether this frame's traces are the last frame's moved on: then so are those of every frame
  // since the first that moved on.
  const bool movedOn = movedSince_ >= 0 && movedStep_ == step &&
                       movedChannels_ == settings.channelOn &&
                       runs_->AllShifted(settings.channelOn);
  if (!movedOn) movedSince_ = frame;
  movedStep_ = step;
  movedChannels_ = settings.channelOn;
  std::vector<int> markerColumns;
  for (const int sample : markers) {
    const int x = sample * step;
    if (x >= 0 && x < kPlotWidth) markerColumns.push_back(x);
  }
  const QString text = StatusText(status, notice);
  const std::pair<int, int> statusRows = status_->Rows(text);
  // The image holds a live frame whose traces moved on frame by frame to these.
  const int age = frame - current_.liveFrame;
  const int shift = age * step;
  if (current_.known && current_.liveFrame >= movedSince_ && age > 0 && shift < kPlotWidth &&
      MarkersMoved(current_.markerColumns, markerColumns, shift)) {
    const int points = std::min(kPlotWidth / step, static_cast<int>(samples[0].size()));
    MoveOn(shift, (points - 1) * step, markerColumns, statusRows);
  } else {
    SetBackGrid();
    DrawMarkerPixels(markerColumns, 0, kPlotHeight - 1);
    FillTraces(TraceRuns::AllColumns(), 0, kPlotHeight - 1);
  }
  status_->Draw(image_, text, current_.inked);
  current_.liveFrame = frame;
  current_.markerColumns = std::move(markerColumns);
  current_.statusRows = statusRows;
  RecordKey();
}

bool FramePainter::MarkersMoved(const std::vector<int>& was, const std::vector<int>& columns,
                                int shift) {
  // Columns 0 to `shift` are drawn afresh; beyond them each marker must be one moved on.
  const auto has = [](const std::vector<int>& in, int x) {
    return std::find(in.begin(), in.end(), x) != in.end();
  };
  for (const int x : columns) {
    if (x > shift && !has(was, x - shift)) return false;
  }
  for (const int x : was) {
    if (x > 0 && x + shift < kPlotWidth && !has(columns, x + shift)) return false;
  }
  return true;
}

const std::vector<int>& FramePainter::FreshColumns(int shift, int oldestColumn) {
  if (freshFor_ == std::pair(shift, oldestColumn)) return freshColumns_;
  freshFor_ = {shift, oldestColumn};
  freshColumns_.clear();
  const std::size_t distinctRows = backgroundRows_.size() / kPlotWidth;
  for (int x = 0; x < kPlotWidth; ++x) {
    bool fresh = x <= shift || x >= oldestColumn - 1;
    for (std::size_t r = 0; r < distinctRows && !fresh; ++r) {
      const QRgb* row = backgroundRows_.data() + r * kPlotWidth;
      fresh = row[x] != row[x - shift];
    }
    if (fresh) freshColumns_.push_back(x);
  }
  return freshColumns_;
}

void FramePainter::MoveOn(int shift, int oldestColumn, const std::vector<int>& markerColumns,
                          std::pair<int, int> statusRows) {
  // The bands of the status line, this frame's and the held one's: set back and drawn afresh.
  const int statusTop = std::min(statusRows.first, current_.statusRows.first);
  const int statusBottom = std::max(statusRows.second, current_.statusRows.second);
  const int firstStatusBand = statusTop <= statusBottom ? statusTop / PlotInk::kBandRows : 1;
  const int lastStatusBand = statusTop <= statusBottom ? statusBottom / PlotInk::kBandRows : 0;
  const PlotInk was = current_.inked;
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  const auto background = [&](int y) {
    return backgroundRows_.data() + rowOffsets_[static_cast<std::size_t>(y)];
  };
  // Where the held frame was drawn: moved on within its rows (elsewhere they hold the
  // background, which moves onto itself but for the fresh columns).
  PlotInk inked;
  std::uint64_t setBands = 0;  // the bands whose rows were set, wholly
  for (int band = 0; band < PlotInk::kBands; ++band) {
    const bool status = band >= firstStatusBand && band <= lastStatusBand;
    const PlotInk::Span& drawn = was.Band(band);
    if (drawn.Empty() && !status) continue;
    setBands |= std::uint64_t{1} << band;
    const int bottom = std::min((band + 1) * PlotInk::kBandRows, kPlotHeight);
    for (int y = band * PlotInk::kBandRows; y < bottom; ++y) {
      if (status) {
        std::memcpy(row(y), background(y), kPlotWidth * sizeof(QRgb));
      } else {
        std::memmove(row(y) + shift, row(y),
                     static_cast<std::size_t>(kPlotWidth - shift) * sizeof(QRgb));
      }
    }
    const PlotInk::Span moved = MovedRight(drawn, shift);
    if (!status && !moved.Empty())
      inked.MarkRow(band * PlotInk::kBandRows, moved.first, moved.last);
  }
  current_.inked = inked;
  // The columns the move gives wrongly: their background in the rows set, then their markers and
  // traces (elsewhere the image holds the background already).
  const std::vector<int>& fresh = FreshColumns(shift, oldestColumn);
  for (int band = 0; band < PlotInk::kBands; ++band) {
    if ((setBands >> band & 1) == 0) continue;
    const int bottom = std::min((band + 1) * PlotInk::kBandRows, kPlotHeight);
    for (int y = band * PlotInk::kBandRows; y < bottom; ++y) {
      QRgb* pixels = row(y);
      const QRgb* plain = background(y);
      for (const int x : fresh) pixels[x] = plain[x];
    }
  }
  std::vector<int> freshMarkers;
  for (const int x : markerColumns) {
    if (std::binary_search(fresh.begin(), fresh.end(), x)) freshMarkers.push_back(x);
  }
  DrawMarkerPixels(freshMarkers, 0, kPlotHeight - 1);
  FillTraces(fresh, 0, kPlotHeight - 1);
  // The status line's bands, set back above, get their markers and traces back: outside the
  // columns the held frame was drawn on there, moved on, they had none.
  PlotInk::Span moved;
  for (int band = firstStatusBand; band <= lastStatusBand; ++band) {
    const PlotInk::Span inBand = MovedRight(was.Band(band), shift);
    if (inBand.Empty()) continue;
    moved.first = std::min(moved.first, inBand.first);
    moved.last = std::max(moved.last, inBand.last);
  }
  if (!moved.Empty()) {
    const int top = firstStatusBand * PlotInk::kBandRows;
    const int bottom = std::min((lastStatusBand + 1) * PlotInk::kBandRows, kPlotHeight) - 1;
    std::vector<int> movedMarkers;
    for (const int x : markerColumns) {
      if (x >= moved.first && x <= moved.last) movedMarkers.push_back(x);
    }
    DrawMarkerPixels(movedMarkers, top, bottom);
    FillTraces(
        TraceRuns::AllColumns().subspan(static_cast<std::size_t>(moved.first),
                                        static_cast<std::size_t>(moved.last - moved.first + 1)),
        top, bottom);
  }
}

void FramePainter::DrawTraces(const ChannelSamples& samples, TraceLayout layout,
                              const GraphSettings& settings, const std::string& status,
                              const ChannelSamples* overlay) {
  EndLiveRun();
  std::array<QRgb, kChannelCount> colours{};
  std::array<QRgb, kChannelCount> tints{};
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    const Rgb c = kChannelColours[k];
    colours[k] = qRgb(c.red, c.green, c.blue);
    // Half way to white: the same hue, clearly behind the run under review.
    tints[k] = qRgb((c.red + 255) / 2, (c.green + 255) / 2, (c.blue + 255) / 2);
  }
  if (overlay != nullptr) {
    if (!overlayRuns_) overlayRuns_ = std::make_unique<TraceRuns>();
    UpdateRuns(*overlayRuns_, *overlay, layout, settings);
    overlayRuns_->Fill(image_, kDrawOrder, tints, current_.inked);
  }
  UpdateRuns(*runs_, samples, layout, settings);
  runs_->Fill(image_, kDrawOrder, colours, current_.inked);
  status_->Draw(image_, StatusText(status, {}), current_.inked);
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
