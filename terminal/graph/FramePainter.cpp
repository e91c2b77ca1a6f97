#include "terminal/graph/FramePainter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace kolvasko {

namespace {

// The plot's background: white, the light grey grid and the black zero and centre lines.
QImage Background() {
  QImage image(kPlotWidth, kPlotHeight, kFrameFormat);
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

// A point of a trace: its column and its pixel row, which may lie far beyond the image.
struct TracePoint {
  int x;
  double row;
};

// The pixel row that `y` rounds to, held just beyond the image when it lies further out, so that
// clipping to the image leaves the same pixels as for the row itself.
int NearestRow(double y, int height) {
  // Held within -2 … height + 2 first, so that it fits an int: then truncating rounds down, but
  // one too high for a negative number with a fraction.
  const double held = std::clamp(y + 0.5, -2.0, height + 2.0);
  int row = static_cast<int>(held);
  row -= static_cast<double>(row) > held ? 1 : 0;
  return std::min(row, height + 1);
}

// Sets the rows `from` to `to` of column `x`, clipped to the image's rows.
void FillColumn(uchar* bits, qsizetype stride, int height, int x, int from, int to, QRgb colour) {
  from = std::max(from, 0);
  to = std::min(to, height - 1);
  if (from > to) return;
  uchar* pixel = bits + from * stride + x * static_cast<qsizetype>(sizeof(QRgb));
  for (int y = from; y <= to; ++y, pixel += stride) *reinterpret_cast<QRgb*>(pixel) = colour;
}

// The pixels between two samples of a trace, by the horizontal combo's selection.
int SampleStep(const GraphSettings& settings) {
  return HorizontalStep(kHorizontalItems[static_cast<std::size_t>(
      std::clamp(settings.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
}

}  // namespace

// The pixels of the traces of one frame, gathered per channel and column and then set column by
// column, channels in drawing order: a column's pixels are written while its cache lines are at
// hand instead of once per channel sweeping the whole image.
//
// Each trace is drawn as an aliased solid pen 2 pixels wide draws a line through its points, which
// run left to right with strictly rising columns: in every column of a segment, the rows the line
// passes through between the column's half-way marks (its part), widened by one pixel to the left
// and above. A segment is clipped at the image's edges pixel by pixel, so what lies inside is
// exactly what the whole line would give there; a segment with an end that is not a number is not
// drawn. The parts of the two segments that meet in a column nearly always overlap; one apart
// from the other (rounding at rows far beyond the plot can cause that) is kept aside.
class TraceRuns {
 public:
  explicit TraceRuns(int height) : height_(height) {}

  // Forgets every channel's parts.
  void Clear() { used_.fill(false); }

  void Gather(int channel, const std::vector<TracePoint>& points) {
    Parts& parts = channels_[static_cast<std::size_t>(channel)];
    parts.top.fill(kEmptyTop);
    parts.bottom.fill(kEmptyBottom);
    parts.apart.clear();
    used_[static_cast<std::size_t>(channel)] = true;
    // Column x's part runs from row `left` to row `right`; only the column where a segment begins
    // may already hold a part, of the previous segment.
    const auto store = [&parts](int x, int segmentStart, int left, int right) {
      const int top = std::min(left, right);
      const int bottom = std::max(left, right);
      if (x == segmentStart) {
        Merge(parts, x, top, bottom);
      } else {
        parts.top[static_cast<std::size_t>(x)] = top;
        parts.bottom[static_cast<std::size_t>(x)] = bottom;
      }
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const TracePoint a = points[i];
      const TracePoint b = points[i + 1];
      if (std::isnan(a.row) || std::isnan(b.row)) continue;
      const int step = b.x - a.x;
      if (step <= 2 && std::fabs(a.row) < kExactRow && std::fabs(b.row) < kExactRow) {
        // Whole rows one or two columns apart: the line's rows at the half-way marks are
        // multiples of a quarter, which doubles hold exactly, so whole numbers give the same
        // rounding. The row at a.x + t/2 is ra + d·t / 2s; rounded, (2s·ra + d·t + s) / 2s down.
        const auto ra = static_cast<std::int64_t>(a.row);
        const std::int64_t d = static_cast<std::int64_t>(b.row) - ra;
        const int shift = step == 1 ? 1 : 2;  // 2s = 2 or 4
        const std::int64_t base = 2 * step * ra + step;
        int left = ClampRow(ra);
        for (int x = a.x; x <= b.x; ++x) {
          const std::int64_t halves = x == b.x ? 2 * step : 2 * (x - a.x) + 1;
          const int right = ClampRow((base + d * halves) >> shift);
          store(x, a.x, left, right);
          left = right;
        }
        continue;
      }
      const double slope = (b.row - a.row) / step;
      // The line's row where column x's part of the segment begins, rounded.
      int left = NearestRow(a.row, height_);
      for (int x = a.x; x <= b.x; ++x) {
        const double to = std::min(x + 0.5, static_cast<double>(b.x)) - a.x;
        const int right = NearestRow(a.row + slope * to, height_);
        store(x, a.x, left, right);
        left = right;
      }
    }
  }

  // Sets the gathered pixels, channels in `order`, each in its colour: column x gets the widened
  // parts of columns x and x + 1.
  void Fill(QImage& image, const std::array<int, kChannelCount>& order,
            const std::array<QRgb, kChannelCount>& colours) const {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto fill = [&](int x, int top, int bottom, QRgb colour) {
      FillColumn(bits, stride, height_, x, top - 1, bottom, colour);
    };
    for (int x = 0; x < kPlotWidth; ++x) {
      const auto here = static_cast<std::size_t>(x);
      const std::size_t right = here + 1 < kPlotWidth ? here + 1 : here;
      for (const int channel : order) {
        const auto k = static_cast<std::size_t>(channel);
        if (!used_[k]) continue;
        const Parts& parts = channels_[k];
        int top = parts.top[here];
        int bottom = parts.bottom[here];
        if (right != here) {
          const int nextTop = parts.top[right];
          const int nextBottom = parts.bottom[right];
          if (top > bottom ||
              (nextTop <= nextBottom && nextTop <= bottom + 1 && nextBottom >= top - 1)) {
            top = std::min(top, nextTop);
            bottom = std::max(bottom, nextBottom);
          } else {
            fill(x, nextTop, nextBottom, colours[k]);
          }
        }
        fill(x, top, bottom, colours[k]);
        for (const Part& part : parts.apart) {
          if (part.x == x || part.x == x + 1) fill(x, part.top, part.bottom, colours[k]);
        }
      }
    }
  }

 private:
  // Rows up to this size keep every sum and product of the exact path far from overflowing.
  static constexpr double kExactRow = 1 << 28;
  static constexpr int kEmptyTop = std::numeric_limits<int>::max();
  static constexpr int kEmptyBottom = std::numeric_limits<int>::min();
  struct Part {
    int x, top, bottom;
  };
  struct Parts {
    std::array<int, kPlotWidth> top;
    std::array<int, kPlotWidth> bottom;
    std::vector<Part> apart;
  };

  // Adds rows `top` to `bottom` to column x's part; a part they neither overlap nor touch is kept
  // aside.
  static void Merge(Parts& parts, int x, int top, int bottom) {
    int& partTop = parts.top[static_cast<std::size_t>(x)];
    int& partBottom = parts.bottom[static_cast<std::size_t>(x)];
    if (partTop <= partBottom && (top > partBottom + 1 || bottom < partTop - 1)) {
      parts.apart.push_back({x, partTop, partBottom});
      partTop = top;
      partBottom = bottom;
      return;
    }
    partTop = std::min(partTop, top);
    partBottom = std::max(partBottom, bottom);
  }

  // A whole row held just beyond the image as NearestRow holds it.
  int ClampRow(std::int64_t row) const {
    return static_cast<int>(std::clamp<std::int64_t>(row, -2, height_ + 1));
  }

  int height_;
  std::array<Parts, kChannelCount> channels_;
  std::array<bool, kChannelCount> used_{};
};

FramePainter::FramePainter()
    : image_(kPlotWidth, kPlotHeight, kFrameFormat),
      statusFont_(QString::fromUtf8("ＭＳ ゴシック")),
      runs_(std::make_unique<TraceRuns>(kPlotHeight)) {
  statusFont_.setPixelSize(11);
  const QImage background = Background();
  for (int y = 0; y < kPlotHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(background.constScanLine(y));
    std::size_t offset = 0;
    while (offset < backgroundRows_.size() &&
           !std::equal(row, row + kPlotWidth, backgroundRows_.begin() + offset)) {
      offset += kPlotWidth;
    }
    if (offset == backgroundRows_.size())
      backgroundRows_.insert(backgroundRows_.end(), row, row + kPlotWidth);
    rowOffsets_[static_cast<std::size_t>(y)] = offset;
  }
  statusAscent_ = QFontMetrics(statusFont_, &image_).ascent();
  image_.fill(Qt::white);
}

FramePainter::~FramePainter() = default;

void FramePainter::DrawGrid() {
  // The grid never changes: it is drawn once and copied into every frame, row by row.
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  for (std::size_t y = 0; y < kPlotHeight; ++y) {
    std::memcpy(bits + static_cast<qsizetype>(y) * stride, backgroundRows_.data() + rowOffsets_[y],
                kPlotWidth * sizeof(QRgb));
  }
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
      FillColumn(image_.bits(), image_.bytesPerLine(), kPlotHeight, x, top, top + kDash - 1,
                 colour);
    }
  }
}

void FramePainter::DrawTraces(const SampleHistory& history, const GraphSettings& settings,
                              const std::string& status, const std::string& notice) {
  const int step = SampleStep(settings);
  const int points = kPlotWidth / step;
  // The path starts at sample 0 and then visits samples 0 to n − 1.
  std::vector<TracePoint> trace(static_cast<std::size_t>(points));
  runs_->Clear();
  std::array<QRgb, kChannelCount> colours{};
  for (int channel = 0; channel < kChannelCount; ++channel) {
    const auto k = static_cast<std::size_t>(channel);
    const Rgb colour = kChannelColours[k];
    colours[k] = qRgb(colour.red, colour.green, colour.blue);
    if (!settings.channelOn[k]) continue;
    const double scale = ScaleFactor(kScaleItems[static_cast<std::size_t>(
        std::clamp(settings.scaleSelection[k], 0, static_cast<int>(kScaleItems.size()) - 1))]);
    for (int i = 0; i < points; ++i) {
      trace[static_cast<std::size_t>(i)] = {i * step, PixelRow(history.Sample(channel, i), scale)};
    }
    runs_->Gather(channel, trace);
  }
  runs_->Fill(image_, kDrawOrder, colours);
  QPainter painter(&image_);
  painter.setFont(statusFont_);
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  QString text = QString::fromUtf8("[" + status + "]");
  if (!notice.empty()) text += QString::fromUtf8("  " + notice);
  // The text's top-left corner at (10, 20); QPainter places text by its baseline.
  painter.drawText(10, 20 + statusAscent_, text);
}

}  // namespace kolvasko
