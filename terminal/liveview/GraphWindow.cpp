#include "terminal/liveview/GraphWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <optional>
#include <vector>

#include "look/DialogUnits.h"
#include "look/Fonts.h"
#include "platform/Translation.h"
#include "terminal/liveview/AnalysisWindow.h"
#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/PlotReadOut.h"
#include "terminal/liveview/ReviewWindow.h"
#include "terminal/text/NumberText.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

// The controls' layout is given in dialog units.
constexpr wendrix::DialogUnits kUnits;

// The rectangles around the inked bands, one for each stretch of bands next to each other: the
// status line and the traces lie far apart, and the rows between them stay the background.
QRegion InkAreas(const PlotInk& inked) {
  QRegion areas;
  QRect stretch;
  for (int band = 0; band < PlotInk::kBands; ++band) {
    const PlotInk::Span& span = inked.Band(band);
    if (span.Empty()) {
      areas |= stretch;
      stretch = QRect();
      continue;
    }
    const int top = band * PlotInk::kBandRows;
    const int bottom = std::min(top + PlotInk::kBandRows, kPlotHeight) - 1;
    stretch |= QRect(QPoint(span.first, top), QPoint(span.last, bottom));
  }
  return areas | stretch;
}

// Where a channel's controls stand, in dialog units, and their control ids.
struct ChannelControls {
  int checkId;
  int checkX, checkY;
  int swatchId;
  int swatchX, swatchY;
  int comboId;
  int comboX, comboY;
};

// Per channel, in channel order: check box, swatch "■" and scale combo box.
constexpr std::array<ChannelControls, kChannelCount> kControls = {{
    {1030, 7, 248, 1026, 53, 248, 1036, 7, 259},
    {1009, 63, 248, 1027, 108, 248, 1037, 63, 259},
    {1008, 118, 248, 1028, 163, 248, 1038, 118, 259},
    {1031, 7, 284, 1046, 53, 285, 1040, 7, 296},
    {1029, 63, 284, 1047, 108, 285, 1039, 63, 296},
    {1032, 118, 284, 1048, 163, 285, 1042, 118, 296},
    {1033, 174, 284, 1049, 221, 285, 1041, 174, 296},
    {1034, 230, 284, 1050, 276, 285, 1044, 230, 296},
    {1035, 286, 284, 1051, 331, 285, 1043, 286, 296},
}};
// A channel added to the table needs a place here: a row left out would be all zeros.
static_assert(std::ranges::none_of(kControls,
                                   [](const ChannelControls& c) { return c.checkId == 0; }),
              "every telemetry channel needs its controls' place");

constexpr int kComboWidthDu = 35;

// A text of the window in the language shown.
QString Tr(const char* japanese) {
  return QString::fromStdString(wendrix::Translated("Kolvasko", japanese));
}
constexpr int kControlHeightDu = 12;

// The plot's right-click menu: a logged run shown in a review window, and the cursors taken away.
constexpr const char* kOpenLogText = WENDRIX_TEXT("Kolvasko", "ログを開く...");
constexpr const char* kClearCursorsText = WENDRIX_TEXT("Kolvasko", "カーソルを消す");

// The link's health, one line each: ticks, replies missing, longest gap, mean reply time.
constexpr const char* kLinkHealthText =
    WENDRIX_TEXT("Kolvasko", "通信 %1 回\n応答なし %2\n最長の途切れ %3 ms\n平均応答 %4");

QComboBox* MakeCombo(QWidget* parent, int id, int x, int y, auto items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString("combo%1").arg(id));
  for (const std::string_view item : items) {
    combo->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
  }
  combo->setFocusPolicy(Qt::TabFocus);
  combo->setGeometry(kUnits.Rect(x, y, kComboWidthDu, kControlHeightDu + 2));
  auto* perDivision = new QLabel("/DIV", parent);
  perDivision->setGeometry(kUnits.Rect(x + kComboWidthDu + 1, y + 1, 18, kControlHeightDu));
  return combo;
}

}  // namespace

QString ChannelLabel(int channel) {
  return Tr(kChannels[static_cast<std::size_t>(channel)].label).trimmed();
}

void PaintSpanShade(QPainter& painter, int left, int right) {
  left = std::max(0, left);
  right = std::min(kPlotWidth - 1, right);
  if (left > right) return;
  painter.fillRect(QRect(left, 0, right - left + 1, kPlotHeight), QColor(255, 190, 0, 56));
  painter.setPen(QColor(200, 140, 0));
  painter.drawLine(left, 0, left, kPlotHeight - 1);
  painter.drawLine(right, 0, right, kPlotHeight - 1);
}

ChannelControlSet ChannelControlSet::Make(QWidget* window, const std::function<void()>& changed) {
  ChannelControlSet set;
  for (int k = 0; k < kChannelCount; ++k) {
    const ChannelControls& c = kControls[static_cast<std::size_t>(k)];
    auto* check = new QCheckBox(Tr(kChannels[static_cast<std::size_t>(k)].label), window);
    check->setObjectName(QString("check%1").arg(c.checkId));
    check->setGeometry(kUnits.Rect(c.checkX, c.checkY, c.swatchX - c.checkX, kControlHeightDu));
    wendrix::FitButtonText(check);
    check->setFocusPolicy(Qt::TabFocus);
    QObject::connect(check, &QCheckBox::toggled, window, changed);
    set.checks[static_cast<std::size_t>(k)] = check;

    auto* swatch = new QLabel(QString::fromUtf8("■"), window);
    swatch->setObjectName(QString("swatch%1").arg(c.swatchId));
    swatch->setGeometry(kUnits.Rect(c.swatchX, c.swatchY, 8, kControlHeightDu));
    const Rgb colour = kChannelColours[static_cast<std::size_t>(k)];
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    swatch->setPalette(palette);
    set.swatches[static_cast<std::size_t>(k)] = swatch;

    auto* scale = MakeCombo(window, c.comboId, c.comboX, c.comboY, kScaleItems);
    QObject::connect(scale, &QComboBox::currentIndexChanged, window, changed);
    set.scales[static_cast<std::size_t>(k)] = scale;
  }
  return set;
}

void ChannelControlSet::Show(const GraphSettings& settings) {
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    checks[k]->setChecked(settings.channelOn[k]);
    scales[k]->setCurrentIndex(settings.scaleSelection[k]);
  }
}

void ChannelControlSet::Read(GraphSettings& settings) const {
  for (std::size_t k = 0; k < kChannelCount; ++k) {
    settings.channelOn[k] = checks[k]->isChecked();
    settings.scaleSelection[k] = scales[k]->currentIndex();
  }
}

PlotView::PlotView(QWidget* parent)
    : QWidget(parent), readOutFont_(QString::fromUtf8("ＭＳ ゴシック")) {
  setFixedSize(kPlotWidth, kPlotHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  readOutFont_.setPixelSize(11);
  frame_ = QImage(kPlotWidth, kPlotHeight, kFrameFormat);
  frame_.fill(Qt::white);
}

void PlotView::SetFrame(const PlotFrame& frame) {
  // Outside the pixels either frame was drawn on, both show the plain background: only those of
  // one or the other are painted again.
  const QRegion changed = InkAreas(shownInked_.With(frame.inked));
  shownInked_ = frame.inked;
  frame_ = frame.image;
  settings_ = frame.settings;
  if ((frozen_ && pointerColumn_ >= 0) || (!frozen_ && highlightRun_ != nullptr)) {
    // The read-out reads the frame's settings, and a live plot's shade moves with its rows: both
    // may change anywhere.
    update();
  } else if (!changed.isEmpty()) {
    update(changed);
  }
}

void PlotView::SetFrozen(std::shared_ptr<const SampleHistory> samples) {
  frozen_ = std::move(samples);
  frozenRows_ = highlightRun_ != nullptr ? highlightRun_->Rows() : 0;
  // The cursors stand on samples of the frozen picture: a new one has other samples.
  cursors_.Clear();
  update();
}

int PlotView::ColumnOfSample(int sample) const {
  return sample *
         HorizontalStep(kHorizontalItems[static_cast<std::size_t>(std::clamp(
             settings_.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
}

int PlotView::SampleAtColumn(int column) const {
  return ReadOutAt(column, frozen_ ? *frozen_ : SampleHistory(), settings_).sample;
}

std::vector<CursorLine> PlotView::CursorLines() const {
  if (!frozen_ || !cursors_.A()) return {};
  const auto point = [this](int sample) {
    CursorPoint p;
    p.seconds = -sample * kRowSeconds;
    for (int k = 0; k < kChannelCount; ++k) {
      p.values[static_cast<std::size_t>(k)] = frozen_->Sample(k, sample);
    }
    return p;
  };
  std::optional<CursorPoint> b;
  if (cursors_.B()) b = point(*cursors_.B());
  return CursorReadOut(point(*cursors_.A()), b, settings_.channelOn);
}

void PlotView::mousePressEvent(QMouseEvent* event) {
  if (!frozen_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressMoved_ = false;
  cursors_.Press(event->position().toPoint().x(),
                 [this](int sample) { return ColumnOfSample(sample); });
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
  if (!frozen_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (!cursors_.Dragging() || !pressMoved_) {
    cursors_.Click(
        std::clamp(event->position().toPoint().x(), 0, kPlotWidth - 1),
        [this](int column) { return SampleAtColumn(column); },
        [this](int sample) { return ColumnOfSample(sample); });
  }
  cursors_.Release();
  update();
}

void PlotView::SetHighlight(const RunRecorder* run, int firstRow, int rows) {
  highlightRun_ = rows > 0 ? run : nullptr;
  highlightFirst_ = firstRow;
  highlightRows_ = rows;
  if (frozen_ && highlightRun_ != nullptr && frozenRows_ == 0) frozenRows_ = run->Rows();
  update();
}

// The selected segment of the analysis, shaded where the plot shows its rows: the newest row is
// sample 0 at the left edge, one horizontal step per sample to the right.
void PlotView::PaintHighlight(QPainter& painter) {
  const std::size_t rowsNow = frozen_ ? frozenRows_ : highlightRun_->Rows();
  if (rowsNow == 0) return;
  const int newest = static_cast<int>(rowsNow) - 1;
  PaintSpanShade(painter, ColumnOfSample(newest - (highlightFirst_ + highlightRows_ - 1)),
                 ColumnOfSample(newest - highlightFirst_));
}

void PlotView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (pixels_ == FramePixels::kDrawn) {
    // Rectangle by rectangle, each its own clip: under a clip of several rectangles the painter
    // would blend the copy pixel by pixel.
    for (const QRect& area : event->region()) {
      painter.setClipRect(area);
      painter.drawImage(area.topLeft(), frame_, area);
    }
    painter.setClipping(false);
  }
  if (highlightRun_ != nullptr) PaintHighlight(painter);
  if (frozen_ && cursors_.A()) {
    PaintCursors(
        painter, cursors_, [this](int sample) { return ColumnOfSample(sample); }, CursorLines(),
        ChannelLabel, readOutFont_);
  }
  if (frozen_ && pointerColumn_ >= 0) PaintReadOut(painter, pointerColumn_);
}

// The read-out beside the pointer: the column's time, then each shown channel's name and value in
// its colour, on a white box that stays within the plot.
void PlotView::PaintReadOut(QPainter& painter, int column) {
  const PlotReadOut readOut = ReadOutAt(column, *frozen_, settings_);
  struct Line {
    QString text;
    QColor colour;
  };
  std::vector<Line> lines = {{QString::fromStdString(readOut.time), Qt::black}};
  for (const PlotReadOut::Value& value : readOut.values) {
    const auto k = static_cast<std::size_t>(value.channel);
    const Rgb c = kChannelColours[k];
    lines.push_back({ChannelLabel(value.channel) + " " + QString::fromStdString(value.text),
                     QColor(c.red, c.green, c.blue)});
  }
  const QFontMetrics metrics(readOutFont_);
  constexpr int kMargin = 4;
  constexpr int kOffset = 14;  // clear of the pointer's arrow
  int width = 0;
  for (const Line& line : lines) width = std::max(width, metrics.horizontalAdvance(line.text));
  const QSize size(width + 2 * kMargin,
                   static_cast<int>(lines.size()) * metrics.height() + 2 * kMargin);
  QPoint corner = pointer_ + QPoint(kOffset, kOffset);
  if (corner.x() + size.width() > kPlotWidth) corner.setX(pointer_.x() - kOffset - size.width());
  if (corner.y() + size.height() > kPlotHeight) corner.setY(kPlotHeight - size.height());
  corner.setX(std::max(corner.x(), 0));
  corner.setY(std::max(corner.y(), 0));
  const QRect box(corner, size);
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::white);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setFont(readOutFont_);
  int y = box.top() + kMargin + metrics.ascent();
  for (const Line& line : lines) {
    painter.setPen(line.colour);
    painter.drawText(box.left() + kMargin, y, line.text);
    y += metrics.height();
  }
  // The column read out, marked on the plot's top and bottom edges.
  painter.setPen(Qt::black);
  painter.drawLine(column, 0, column, 3);
  painter.drawLine(column, kPlotHeight - 4, column, kPlotHeight - 1);
}

void PlotView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* pause = menu.addAction(QString::fromStdString(Text(Paused() ? kStrResume : kStrPause)));
  QAction* save = menu.addAction(QString::fromStdString(Text(kStrSaveImage)));
  QAction* clear = nullptr;
  if (cursors_.A()) clear = menu.addAction(Tr(kClearCursorsText));
  QAction* analysis =
      AnalysisAvailable() ? menu.addAction(QString::fromStdString(Text(kStrAnalysis))) : nullptr;
  menu.addSeparator();
  QAction* open = menu.addAction(Tr(kOpenLogText));
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == pause) emit pauseToggleRequested();
  if (chosen == save) emit saveImageRequested();
  if (chosen == open) emit openLogRequested();
  if (chosen != nullptr && chosen == analysis) emit analysisRequested();
  if (chosen != nullptr && chosen == clear) {
    cursors_.Clear();
    update();
  }
}

void PlotView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    emit pauseToggleRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  pointerColumn_ = std::clamp(pointer_.x(), 0, kPlotWidth - 1);
  if (cursors_.Dragging()) {
    pressMoved_ = true;
    cursors_.Drag(pointerColumn_, [this](int column) { return SampleAtColumn(column); });
  }
  if (Paused()) update();
}

void PlotView::leaveEvent(QEvent*) {
  pointerColumn_ = -1;
  if (Paused()) update();
}

GraphWindow::GraphWindow(QWidget* owner, GraphViewEvents* events)
    : QDialog(owner), events_(events), plot_(new PlotView(this)) {
  setWindowTitle(Tr(WENDRIX_TEXT("Kolvasko", "グラフ")));
  // The dialog face at 10 pixels: the longest check box text ("右車輪速度") and "/DIV" then fit
  // the places the layout gives them.
  QFont face("MS UI Gothic");
  face.setPixelSize(10);
  setFont(face);
  plot_->move(0, 0);
  connect(plot_, &PlotView::pauseToggleRequested, this, [this] {
    if (events_ != nullptr) events_->PauseToggleRequested();
  });
  connect(plot_, &PlotView::saveImageRequested, this, [this] {
    if (events_ != nullptr) events_->SaveImageRequested();
  });
  connect(plot_, &PlotView::analysisRequested, this, [this] {
    if (events_ != nullptr) events_->AnalysisRequested();
  });
  connect(plot_, &PlotView::openLogRequested, this, [this] {
    // The review outlives the live view: the main window owns it.
    ChooseAndOpenReview(*this, parentWidget());
  });
  channels_ = ChannelControlSet::Make(this, [this] { ReportSettings(); });
  auto* horizontalLabel = new QLabel(Tr(WENDRIX_TEXT("Kolvasko", "横軸")), this);
  horizontalLabel->setGeometry(kUnits.Rect(287, 250, 30, kControlHeightDu - 2));
  horizontal_ = MakeCombo(this, 1045, 287, 261, kHorizontalItems);
  connect(horizontal_, &QComboBox::currentIndexChanged, this, &GraphWindow::ReportSettings);
  linkHealth_ = new QLabel(this);
  linkHealth_->setObjectName("linkHealth");
  // Where nothing else stands: right of the first row of channel controls, left of "横軸",
  // above the second row.
  linkHealth_->setGeometry(kUnits.Rect(176, 246, 108, 37));
  linkHealth_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ShowLinkHealth(LinkHealth{});
  ShowSettings(GraphSettings{});
  plot_->setFocus();
}

void GraphWindow::ShowSettings(const GraphSettings& settings) {
  showingSettings_ = true;
  channels_.Show(settings);
  horizontal_->setCurrentIndex(settings.horizontalSelection);
  showingSettings_ = false;
}

GraphSettings GraphWindow::ReadSettings() const {
  GraphSettings settings;
  channels_.Read(settings);
  settings.horizontalSelection = horizontal_->currentIndex();
  return settings;
}

void GraphWindow::ReportSettings() {
  if (!showingSettings_ && events_ != nullptr) events_->SettingsChanged(ReadSettings());
}

void GraphWindow::Place(const QPoint& ownerTopLeft) {
  constexpr int kOuterWidth = 20 * kGridPitch;
  constexpr int kOuterHeight = 17 * kGridPitch;
  const QPoint topLeft = ownerTopLeft + QPoint(20, 20);
  // The window's frame (title bar and borders, if the platform draws any) is part of the
  // outer size.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const int frameWidth = frame.width() - client.width();
  const int frameHeight = frame.height() - client.height();
  resize(kOuterWidth - frameWidth, kOuterHeight - frameHeight);
  move(topLeft);
}

void GraphWindow::ShowFrame(const PlotFrame& frame) { plot_->SetFrame(frame); }

void GraphWindow::ShowLinkHealth(const LinkHealth& health) {
  const std::optional<double> mean = health.MeanReplyMs();
  linkHealth_->setText(
      Tr(kLinkHealthText)
          .arg(health.Ticks())
          .arg(health.RepliesMissing())
          .arg(health.LongestGapMs())
          .arg(mean ? QString::fromStdString(FormatFixed(*mean, 1)) + " ms" : QString("-")));
}

void GraphWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // A Space no control used pauses or resumes the plot, as it does on the plot itself.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    if (events_ != nullptr) events_->PauseToggleRequested();
    return;
  }
  QDialog::keyPressEvent(event);
}

void GraphWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

void GraphWindow::reject() {
  if (events_ != nullptr) events_->CloseRequested();
}

GraphWindow::~GraphWindow() {
  if (events_ != nullptr) events_->WindowGone();
}

void GraphWindow::ShowBesideOwner() {
  show();
  Place(parentWidget()->frameGeometry().topLeft());
}

void GraphWindow::ShowAnalysis(const RunRecorder& run) {
  if (analysis_ == nullptr) {
    analysis_ = MakeAnalysisWindow(this, run, [this, &run](int firstRow, int rows) {
      plot_->SetHighlight(&run, firstRow, rows);
    });
    if (analysis_ == nullptr) return;
    analysis_->move(frameGeometry().bottomLeft());
  }
  analysis_->show();
  analysis_->raise();
}

void GraphWindow::SetFrozen(std::shared_ptr<const SampleHistory> samples) {
  plot_->SetFrozen(std::move(samples));
}

void GraphWindow::Close() {
  events_ = nullptr;
  hide();
  // The close may come from one of the window's own event handlers.
  deleteLater();
}

GraphView* OpenGraphWindow(QWidget& owner, GraphViewEvents& events) {
  return new GraphWindow(&owner, &events);
}

}  // namespace kolvasko
