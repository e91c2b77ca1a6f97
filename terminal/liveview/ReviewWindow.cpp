/*
 * Shows a logged run as a plot that can be scrolled, zoomed, measured with cursors and compared
 * with a second run. The window owns the review and the plot works on the same one by reference,
 * so a change made by mouse or keyboard is seen by both. Every redraw renders the plot's image and
 * emits viewChanged, from which the window renews its header and division label. Painting then
 * only copies that image and lays the shade, the cursors and a write's gains over it. A file that
 * cannot be read is reported before a window is made or a comparison changed.
 */
#include "terminal/liveview/ReviewWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <cmath>

#include "look/DialogUnits.h"
#include "platform/Translation.h"
#include "terminal/files/ParameterText.h"
#include "terminal/liveview/AnalysisWindow.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/text/NumberText.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

constexpr wendrix::DialogUnits kUnits;
// The header's two lines above the plot.
constexpr int kHeaderHeight = 34;
// The window's height below the header: the graph window's controls and a margin.
constexpr int kBodyHeightDu = 316;
// A pointer this close to a write marker shows the write's gains.
constexpr int kMarkerPixels = 3;

constexpr const char* kOpenLogText = WENDRIX_TEXT("Kolvasko", "ログを開く...");
constexpr const char* kCompareText = WENDRIX_TEXT("Kolvasko", "比較する...");
constexpr const char* kClearCursorsText = WENDRIX_TEXT("Kolvasko", "カーソルを消す");
constexpr const char* kGraphTitle = WENDRIX_TEXT("Kolvasko", "グラフ");
constexpr const char* kHorizontalText = WENDRIX_TEXT("Kolvasko", "横軸");
// The header: the run, its length and writes; the compared run and the gains that differ.
constexpr const char* kRunText = WENDRIX_TEXT("Kolvasko", "%1: %2 行 (%3 s)、書込み %4 回");
constexpr const char* kComparedText =
    WENDRIX_TEXT("Kolvasko", "比較: %1 (薄い線)、揃えた位置: %2 / %3");
constexpr const char* kDifferText = WENDRIX_TEXT("Kolvasko", "違うゲイン: %1");
constexpr const char* kSameGainsText = WENDRIX_TEXT("Kolvasko", "ゲインはすべて同じ");
constexpr const char* kGainsUnknownText =
    WENDRIX_TEXT("Kolvasko", "揃えた位置のゲインが記録にありません");
constexpr const char* kStartText = WENDRIX_TEXT("Kolvasko", "始まり");
constexpr const char* kWriteText = WENDRIX_TEXT("Kolvasko", "書込み %1 (%2 s)");
constexpr const char* kComparedRunText = WENDRIX_TEXT("Kolvasko", "比較: %1 (薄い線)");
constexpr const char* kAlignOwnText = WENDRIX_TEXT("Kolvasko", "この記録で揃える位置:");
constexpr const char* kAlignOtherText = WENDRIX_TEXT("Kolvasko", "比べる記録で揃える位置:");
// A log that cannot be read, and where.
constexpr const char* kCannotOpenText = WENDRIX_TEXT("Kolvasko", "ログを開けません。");
constexpr const char* kLineText = WENDRIX_TEXT("Kolvasko", "%1 行目: %2");
constexpr const char* kErrorCaption = WENDRIX_TEXT("Kolvasko", "エラー");

// The Japanese text is itself the key of the lookup, so rewording one of the constants above also
// changes the key its translation is found by.
QString Tr(const char* japanese) {
  return QString::fromStdString(wendrix::Translated("Kolvasko", japanese));
}

QString Seconds(double seconds) { return QString::fromStdString(FormatFixed(seconds, 2)); }

// "書込み 2 (12.34 s)" for write `index` of `run`, or "始まり".
QString PlaceText(const LoggedRun& run, std::optional<int> write) {
  // Writes are numbered from 0 in the code and from 1 on the screen, so index 1 reads "書込み 2". No
  // write stands for the start of the run.
  if (!write) return Tr(kStartText);
  return Tr(kWriteText)
      .arg(*write + 1)
      .arg(Seconds(RunReview::Seconds(run.writes[static_cast<std::size_t>(*write)].count)));
}

// Reads a run and its gains file, when there is one beside it.
LoggedRunFile ReadRun(const std::string& path) {
  const std::string gains = GainsLogPath(path);
  return ReadLoggedRun(path, QFileInfo::exists(QString::fromStdString(gains))
                                 ? std::optional<std::string>(gains)
                                 : std::nullopt);
}

// Call this only for a file whose `problem` is set, as it is dereferenced unchecked. A line number
// of 0 or less means there is no line to name, and the reason then stands alone.
QString ProblemText(const LoggedRunFile& file) {
  QString text = Tr(kCannotOpenText) + "\n" + QString::fromStdString(file.problemPath) + "\n";
  const QString reason = QString::fromStdString(file.problem->reason);
  return text +
         (file.problem->line > 0 ? Tr(kLineText).arg(file.problem->line).arg(reason) : reason);
}

// Asks for a write of `run` (or its start); nullopt in `chosen` when the user cancels.
bool ChoosePlace(QWidget* parent, const QString& question, const LoggedRun& run,
                 std::optional<int>& chosen) {
  // Without writes the start is the only place to align at, so the user is not asked and the
  // answer counts as given.
  if (run.writes.empty()) {
    chosen.reset();
    return true;
  }
  QStringList items = {PlaceText(run, std::nullopt)};
  for (int i = 0; i < static_cast<int>(run.writes.size()); ++i) items << PlaceText(run, i);
  bool ok = false;
  const QString item =
      QInputDialog::getItem(parent, Tr(kCompareText).remove("..."), question, items, 0, false, &ok);
  // Cancelling is told by the return value alone and leaves `chosen` untouched. A nullopt together
  // with true means that the start was picked.
  if (!ok) return false;
  // The dialog returns the text, not its position. Each write's text carries its own number, so
  // the search finds the right item; item 0 is the start, which makes item 2 write index 1.
  const auto index = static_cast<int>(items.indexOf(item));
  chosen = index > 0 ? std::optional<int>(index - 1) : std::nullopt;
  return true;
}

}  // namespace

ReviewPlot::ReviewPlot(QWidget* parent, RunReview& review, QString name)
    : QWidget(parent),
      review_(review),
      name_(std::move(name)),
      font_(QString::fromUtf8("ＭＳ ゴシック")) {
  setFixedSize(kPlotWidth, kPlotHeight);
  // Qt no longer clears the background before painting, so paintEvent has to cover every exposed
  // pixel itself, which its copy of the image does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is held, and resting the pointer on
  // a write marker would not bring up its gains.
  setMouseTracking(true);
  font_.setPixelSize(11);
}

void ReviewPlot::Redraw(const GraphSettings& settings) {
  settings_ = settings;
  Redraw();
}

// To be called after every change to the review's position or level, since the image is otherwise
// left at the old view. What is merely laid over the image (cursors, shade, gains box) needs no
// more than update().
void ReviewPlot::Redraw() {
  review_.Draw(painter_, settings_, name_.toStdString());
  update();
  emit viewChanged();
}

std::vector<CursorLine> ReviewPlot::CursorLines() const {
  // A is placed before B, so without A there is nothing to read out. The cursors hold row numbers,
  // which index the run's rows directly and must therefore belong to this run.
  if (!cursors_.A()) return {};
  const auto point = [this](int row) {
    return CursorPoint{RunReview::Seconds(row), review_.Run().rows[static_cast<std::size_t>(row)]};
  };
  std::optional<CursorPoint> b;
  if (cursors_.B()) b = point(*cursors_.B());
  return CursorReadOut(point(*cursors_.A()), b, settings_.channelOn);
}

// Zero rows take the shade away. The plot's image is unaffected, so the run is not drawn again.
void ReviewPlot::SetHighlight(int firstRow, int rows) {
  highlightFirst_ = firstRow;
  highlightRows_ = rows;
  update();
}

void ReviewPlot::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed part is copied, from the same place in the image, so the plot's picture and
  // the widget must have the same origin.
  painter.drawImage(event->rect().topLeft(), painter_.Image(), event->rect());
  if (highlightRows_ > 0) {
    // Newer rows lie to the left.
    PaintSpanShade(painter, review_.ColumnOf(highlightFirst_ + highlightRows_ - 1),
                   review_.ColumnOf(highlightFirst_));
  }
  PaintCursors(
      painter, cursors_, [this](int row) { return review_.ColumnOf(row); }, CursorLines(),
      ChannelLabel, font_);
  // The gains box stays away during a drag, where it would cover what is being moved, and when the
  // pointer has left the plot, which leaveEvent marks by a negative column.
  if (dragFrom_ || cursors_.Dragging() || pointer_.x() < 0) return;
  const std::vector<LoggedWrite>& writes = review_.Run().writes;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    // The first write in the run's order within three pixels wins, even if a later one is nearer,
    // and the return keeps a second box from being painted over it.
    if (std::abs(review_.ColumnOf(writes[i].count) - pointer_.x()) <= kMarkerPixels) {
      PaintWriteGains(painter, i);
      return;
    }
  }
}

// The write's place and gains, one "key value" a line, beside the pointer.
void ReviewPlot::PaintWriteGains(QPainter& painter, std::size_t write) {
  const LoggedWrite& w = review_.Run().writes[write];
  QStringList lines = {PlaceText(review_.Run(), static_cast<int>(write))};
  // Values and keys are paired by position alone, so a write's values must be in the order of
  // ParameterKeys() and no more than it has.
  for (std::size_t i = 0; i < w.values.size(); ++i) {
    lines << QString::fromLatin1(ParameterKeys()[i].data(),
                                 static_cast<qsizetype>(ParameterKeys()[i].size())) +
                 " " + QString::fromStdString(w.values[i]);
  }
  const QFontMetrics metrics(font_);
  constexpr int kMargin = 4;
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const QSize size(width + 2 * kMargin,
                   static_cast<int>(lines.size()) * metrics.height() + 2 * kMargin);
  QPoint corner = pointer_ + QPoint(12, 12);
  // A box that would cross the right edge goes to the left of the pointer: at column 550 a box 100
  // wide would end at 662, so it starts at 438 instead.
  if (corner.x() + size.width() > kPlotWidth) corner.setX(pointer_.x() - 12 - size.width());
  // The inner max keeps the upper limit from falling below 0 for a box taller than the plot, since
  // std::clamp needs its limits in order. Such a box starts at the top and loses its lower end.
  corner.setY(std::clamp(corner.y(), 0, std::max(kPlotHeight - size.height(), 0)));
  corner.setX(std::max(corner.x(), 0));
  const QRect box(corner, size);
  painter.setPen(QColor(kWriteMarkerColour.red, kWriteMarkerColour.green, kWriteMarkerColour.blue));
  painter.setBrush(Qt::white);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setFont(font_);
  painter.setPen(Qt::black);
  int y = box.top() + kMargin + metrics.ascent();
  for (const QString& line : lines) {
    painter.drawText(box.left() + kMargin, y, line);
    y += metrics.height();
  }
}

// Positive pixels go towards newer rows. When the distance rounds to no row at all, the view still
// moves by one, so a key or wheel notch has an effect at any zoom: 30 pixels at 0.01 rows each
// make 0.3, which becomes 1. Zero pixels would count as a step back, so callers leave that case
// out.
void ReviewPlot::ScrollPixels(int pixels) {
  const double rows = pixels * review_.RowsPerPixel();
  const int whole = static_cast<int>(std::lround(rows));
  review_.SetNewest(review_.Newest() + (whole != 0 ? whole : (pixels > 0 ? 1 : -1)));
  Redraw();
}

void ReviewPlot::Zoom(int levels, int column) {
  review_.SetLevel(review_.Level() + levels, column);
  Redraw();
}

void ReviewPlot::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* compare = menu.addAction(Tr(kCompareText));
  // An entry that does not apply stays null. The menu also returns null when it is dismissed, so
  // the comparisons below test `chosen` first; otherwise dismissing the menu would match the
  // absent entry.
  QAction* analysis =
      AnalysisAvailable() ? menu.addAction(QString::fromStdString(Text(kStrAnalysis))) : nullptr;
  QAction* clear = cursors_.A() ? menu.addAction(Tr(kClearCursorsText)) : nullptr;
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == compare) emit compareRequested();
  if (chosen != nullptr && chosen == analysis) emit analysisRequested();
  if (chosen != nullptr && chosen == clear) {
    cursors_.Clear();
    update();
  }
}

void ReviewPlot::keyPressEvent(QKeyEvent* event) {
  constexpr int kDivision = kGridPitch;
  switch (event->key()) {
    // Older rows lie to the right, as in the live plot: Right and Page Down go towards the start.
    case Qt::Key_Left:
      return ScrollPixels(kDivision);
    case Qt::Key_Right:
      return ScrollPixels(-kDivision);
    case Qt::Key_PageUp:
      return ScrollPixels(kPlotWidth);
    case Qt::Key_PageDown:
      return ScrollPixels(-kPlotWidth);
    case Qt::Key_Home:  // the end of the run, where the live plot stood when it ended
      review_.SetNewest(review_.Rows() - 1);
      return Redraw();
    case Qt::Key_End:  // the start of the run
      review_.SetNewest(0);
      return Redraw();
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return Zoom(-1, kPlotWidth / 2);
    case Qt::Key_Minus:
      return Zoom(1, kPlotWidth / 2);
    case Qt::Key_0:
      // Adding the number of levels leads past the last one from wherever the view stands, so this
      // key counts on SetLevel to hold the level in range.
      return Zoom(static_cast<int>(review_.Levels().size()), kPlotWidth / 2);
    default:
      QWidget::keyPressEvent(event);
  }
}

void ReviewPlot::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units for one notch of a common wheel. The division drops anything smaller, so
  // a single event of 60 does nothing.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  if (event->modifiers() & Qt::ControlModifier) {
    // The pointer's column goes along as the place to zoom at, while the keys use the middle of
    // the plot.
    Zoom(-notches, std::clamp(static_cast<int>(event->position().x()), 0, kPlotWidth - 1));
  } else {
    ScrollPixels(notches * kGridPitch);
  }
}

void ReviewPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  moved_ = false;
  // A grabbed cursor ends the press here with `dragFrom_` unset, and that is how later moves tell
  // dragging a cursor from dragging the plot.
  if (cursors_.Press(event->position().toPoint().x(),
                     [this](int row) { return review_.ColumnOf(row); })) {
    return;
  }
  dragFrom_ = event->position().toPoint();
  dragNewest_ = review_.Newest();
}

void ReviewPlot::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  const int column = std::clamp(pointer_.x(), 0, kPlotWidth - 1);
  if (cursors_.Dragging()) {
    moved_ = true;
    cursors_.Drag(column, [this](int x) { return review_.RowAt(x); });
  } else if (dragFrom_) {
    const int dx = pointer_.x() - dragFrom_->x();
    // Up to three pixels of movement still count as a click, so an unsteady hand can place a
    // cursor. Once set, `moved_` stays set until the next press, even if the pointer comes back to
    // where it began.
    if (std::abs(dx) > kMarkerPixels) moved_ = true;
    if (moved_) {
      // The position is worked out from the start of the drag, not from the last event, so
      // rounding does not add up over many small moves. From newest row 500, 10 pixels to the
      // right at 2 rows each give 520.
      review_.SetNewest(dragNewest_ + static_cast<int>(std::lround(dx * review_.RowsPerPixel())));
      Redraw();
      return;
    }
  }
  update();
}

void ReviewPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The test is for movement, not for a grabbed cursor, so pressing on a cursor and letting go at
  // once is a click like any other.
  if (!moved_) {
    cursors_.Click(
        std::clamp(event->position().toPoint().x(), 0, kPlotWidth - 1),
        [this](int x) { return review_.RowAt(x); },
        [this](int row) { return review_.ColumnOf(row); });
  }
  // Both kinds of drag end here, after the click has been handled, so that the repaint may show a
  // write's gains again.
  cursors_.Release();
  dragFrom_.reset();
  update();
}

void ReviewPlot::leaveEvent(QEvent*) {
  pointer_ = {-1, -1};
  update();
}

ReviewWindow::ReviewWindow(QWidget* owner, LoggedRun run, const QString& name)
    : QDialog(owner), review_(std::move(run)), name_(name) {
  // The window deletes itself when closed, so it must be created with new and a pointer to it must
  // not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Tr(kGraphTitle) + " - " + name);
  QFont face("MS UI Gothic");
  face.setPixelSize(10);
  setFont(face);
  header_ = new QLabel(this);
  header_->setGeometry(6, 2, kPlotWidth - 12, kHeaderHeight - 4);
  header_->setObjectName("reviewHeader");
  auto* body = new QWidget(this);
  body->setGeometry(0, kHeaderHeight, kPlotWidth, kUnits.Y(kBodyHeightDu));
  plot_ = new ReviewPlot(body, review_, name);
  plot_->move(0, 0);
  channels_ = ChannelControlSet::Make(body, [this] { SettingsChanged(); });
  auto* horizontal = new QLabel(Tr(kHorizontalText), body);
  horizontal->setGeometry(kUnits.Rect(287, 250, 30, 10));
  division_ = new QLabel(body);
  division_->setObjectName("reviewDivision");
  division_->setGeometry(kUnits.Rect(287, 262, 70, 12));
  setFixedSize(kPlotWidth, kHeaderHeight + kUnits.Y(kBodyHeightDu));
  connect(plot_, &ReviewPlot::viewChanged, this, &ReviewWindow::ViewChanged);
  connect(plot_, &ReviewPlot::compareRequested, this, &ReviewWindow::ChooseCompared);
  connect(plot_, &ReviewPlot::analysisRequested, this, &ReviewWindow::ShowAnalysis);
  // This comes after the labels exist and the signals are connected: the first redraw emits
  // viewChanged, which fills the header and the division label.
  channels_.Show(GraphSettings{});
  SettingsChanged();
  plot_->setFocus();
}

void ReviewWindow::SettingsChanged() {
  // Starting from the defaults gives a value to any setting that the channel controls do not fill
  // in.
  GraphSettings settings;
  channels_.Read(settings);
  plot_->Redraw(settings);
}

void ReviewWindow::ViewChanged() {
  division_->setText(Seconds(review_.DivisionSeconds()) + " s/DIV");
  header_->setText(HeaderText());
}

QString ReviewWindow::HeaderText() const {
  const LoggedRun& run = review_.Run();
  QString text = Tr(kRunText)
                     .arg(name_)
                     .arg(review_.Rows())
                     .arg(Seconds(RunReview::Seconds(review_.Rows())))
                     .arg(run.writes.size());
  if (!review_.Compared()) return text;
  text += "\n" + Tr(kComparedText)
                     .arg(otherName_)
                     .arg(PlaceText(run, ownAligned_))
                     .arg(PlaceText(*review_.Compared(), otherAligned_));
  // Three outcomes are kept apart: no result means the gains at the aligned places are not known,
  // an empty list means they agree, and otherwise each gain is named with this run's value first,
  // as in 1.5/2.
  const auto differences = review_.DifferingGains();
  if (!differences) return text + "  " + Tr(kGainsUnknownText);
  if (differences->empty()) return text + "  " + Tr(kSameGainsText);
  QStringList named;
  for (const GainDifference& d : *differences) {
    named << QString::fromStdString(d.key + " " + d.own + "/" + d.other);
  }
  return text + "  " + Tr(kDifferText).arg(named.join(", "));
}

void ReviewWindow::Compare(LoggedRun other, const QString& name, std::optional<int> ownWrite,
                           std::optional<int> otherWrite) {
  // The names and places are stored before the redraw at the end, because that redraw renews the
  // header, which reads them. The other run has to be in the review before it can be aligned.
  otherName_ = name;
  ownAligned_ = ownWrite;
  otherAligned_ = otherWrite;
  review_.Compare(std::move(other));
  review_.Align(ownWrite, otherWrite);
  SettingsChanged();
  // An analysis that is already open is built anew, so that it covers the run just chosen.
  if (analysis_ != nullptr) ShowAnalysis();
}

void ReviewWindow::ShowAnalysis() {
  // The runs are handed over as pointers into the review, not as copies. This run comes first, so
  // index 0 in the callback below means this run and any other index the compared one.
  std::vector<NamedRun> runs = {{name_, &review_.Run()}};
  if (review_.Compared())
    runs.push_back({Tr(kComparedRunText).arg(otherName_), &*review_.Compared()});
  QPoint place = frameGeometry().bottomLeft();
  if (analysis_ != nullptr) {
    // The old window's position is taken before it is deleted, so the new one appears where the
    // user had put it; the first one opens below this window.
    place = analysis_->pos();
    delete analysis_;
  }
  plot_->SetHighlight(0, 0);
  analysis_ = MakeRunAnalysisWindow(this, runs, [this](int run, int firstRow, int rows) {
    // The compared run's row r lies under this run's row r + Offset().
    plot_->SetHighlight(run == 0 ? firstRow : firstRow + review_.Offset(), rows);
  });
  if (analysis_ == nullptr) return;
  // Closing the analysis takes its shade away.
  connect(analysis_, &QObject::destroyed, plot_, [this] { plot_->SetHighlight(0, 0); });
  analysis_->move(place);
  analysis_->show();
  analysis_->raise();
}

void ReviewWindow::ChooseCompared() {
  const QString path = QFileDialog::getOpenFileName(this, Tr(kCompareText).remove("..."), QString(),
                                                    "CSV Files (*.csv)");
  if (path.isEmpty()) return;
  LoggedRunFile file = ReadRun(path.toStdString());
  if (file.problem) {
    QMessageBox::warning(this, Tr(kErrorCaption), ProblemText(file));
    return;
  }
  std::optional<int> own;
  std::optional<int> other;
  // The second question is asked only if the first was answered. Cancelling either leaves the
  // present comparison as it was, since nothing has been changed up to here.
  if (!ChoosePlace(this, Tr(kAlignOwnText), review_.Run(), own) ||
      !ChoosePlace(this, Tr(kAlignOtherText), file.run, other)) {
    return;
  }
  Compare(std::move(file.run), QFileInfo(path).fileName(), own, other);
}

// `problem` is written only on failure, together with a null return. On success the window is
// returned hidden, and the caller has to show it.
ReviewWindow* OpenReviewWindow(QWidget* owner, const std::string& path, QString& problem) {
  LoggedRunFile file = ReadRun(path);
  if (file.problem) {
    problem = ProblemText(file);
    return nullptr;
  }
  return new ReviewWindow(owner, std::move(file.run),
                          QFileInfo(QString::fromStdString(path)).fileName());
}

void ChooseAndOpenReview(QWidget& asking, QWidget* owner) {
  const QString path = QFileDialog::getOpenFileName(&asking, Tr(kOpenLogText).remove("..."),
                                                    QString(), "CSV Files (*.csv)");
  if (path.isEmpty()) return;
  QString problem;
  // `asking` is the parent of the file dialog and the warning only. The review itself belongs to
  // `owner`, so its lifetime is not tied to the widget that asked for it unless both are the same.
  ReviewWindow* window = OpenReviewWindow(owner, path.toStdString(), problem);
  if (window == nullptr) {
    QMessageBox::warning(&asking, Tr(kErrorCaption), problem);
    return;
  }
  window->show();
}

}  // namespace kolvasko
