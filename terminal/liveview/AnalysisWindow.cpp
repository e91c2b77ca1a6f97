#include "terminal/liveview/AnalysisWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "terminal/analysis/SegmentTable.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

constexpr int kRefreshMs = 1000;
// The analysis takes at most one part in this many of its thread's time: a run whose open segment
// has grown too long to analyse in a hundredth of a second (some half an hour without a write) is
// brought up to date less often, so that the analysis never costs the live view more than a
// percent of a core.
constexpr std::int64_t kAnalysisShare = 100;

// How long the live analysis waits before it looks at the run again, after an analysis that took
// `analysisMs`: a second, or longer where the run takes long to analyse.
int AnalysisRefreshMs(std::int64_t analysisMs) {
  return static_cast<int>(std::max<std::int64_t>(kRefreshMs, kAnalysisShare * analysisMs));
}

QString Cell(const std::string& text) { return QString::fromStdString(text); }

std::string Replace(std::string text, const std::string& value) {
  const std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string VerdictCell(const SegmentMetrics& segment) {
  if (!segment.measured) return Text(kStrSegmentTooShort);
  const std::string before = std::to_string(segment.comparedWith + 1);
  switch (segment.verdict) {
    case Verdict::kBetter:
      return Replace(Text(kStrVerdictBetter), before) + " (" + NoiseBandText(segment) + ")";
    case Verdict::kWorse:
      return Replace(Text(kStrVerdictWorse), before) + " (" + NoiseBandText(segment) + ")";
    case Verdict::kSame:
      return Replace(Text(kStrVerdictSame), before) + " (" + NoiseBandText(segment) + ")";
    case Verdict::kNone:
      break;
  }
  return "-";
}

std::string ChangesCell(const SegmentMetrics& segment) {
  if (!segment.write) return "-";
  if (!segment.gainsBeforeKnown) return Text(kStrFirstWrite);
  if (segment.changes.empty()) return Text(kStrNoChange);
  std::string text;
  for (const GainChange& change : segment.changes) {
    text.append(text.empty() ? "" : ", ")
        .append(change.key + " " + change.before + " → " + change.after);
  }
  return text;
}

QTableWidget* NewSegmentTable(QWidget* parent) {
  auto* table = new QTableWidget(parent);
  const QStringList titles = Cell(Text(kStrAnalysisColumns)).split('|');
  table->setColumnCount(static_cast<int>(titles.size()));
  table->setHorizontalHeaderLabels(titles);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  return table;
}

// One row per segment: the numbers, the verdict and the changes.
void FillSegmentTable(QTableWidget& table, const std::vector<SegmentMetrics>& segments) {
  table.setRowCount(static_cast<int>(segments.size()));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const SegmentMetrics& segment = segments[i];
    std::vector<std::string> cells;
    for (const std::string& number : SegmentNumberCells(segment, i)) cells.push_back(number);
    cells.push_back(VerdictCell(segment));
    cells.push_back(ChangesCell(segment));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(Cell(cells[column]));
      if (column < kSegmentNumberColumns) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table.setItem(static_cast<int>(i), static_cast<int>(column), item);
    }
  }
  table.resizeColumnsToContents();
}

// Widens `window` until its tables show every column whole (each as wide as its contents),
// within the screen; it never narrows a window the user made wider.
void WidenToColumns(QDialog& window, const std::vector<QTableWidget*>& tables) {
  int width = 0;
  for (const QTableWidget* table : tables) {
    width += table->horizontalHeader()->length() + 2 * table->frameWidth() +
             table->verticalScrollBar()->sizeHint().width();
  }
  const QMargins margins = window.layout()->contentsMargins();
  width += margins.left() + margins.right() +
           window.layout()->spacing() * static_cast<int>(tables.size() - 1);
  const QScreen* screen = window.screen();
  if (screen != nullptr) width = std::min(width, screen->availableGeometry().width());
  if (width > window.width()) window.resize(width, window.height());
}

// The selected row of `table`, -1 for none.
int SelectedRow(const QTableWidget& table) {
  const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

}  // namespace

AnalysisWindow::AnalysisWindow(QWidget* owner, const RunRecorder& run)
    : QDialog(owner), recorder_(run), table_(NewSegmentTable(this)) {
  setWindowTitle(Cell(Text(kStrAnalysisCaption)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(table_);
  resize(600, 220);
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const int row = SelectedRow(*table_);
    if (row < 0 || row >= static_cast<int>(segments_.size())) {
      emit spanSelected(0, 0);
      return;
    }
    const SegmentMetrics& segment = segments_[static_cast<std::size_t>(row)];
    emit spanSelected(segment.firstRow, segment.rows);
  });
  connect(&timer_, &QTimer::timeout, this, &AnalysisWindow::Refresh);
  timer_.setInterval(kRefreshMs);
  worker_ = std::jthread([this](std::stop_token stop) { Analyse(stop); });
  Refresh();
}

AnalysisWindow::~AnalysisWindow() {
  worker_.request_stop();
  worker_.join();
}

void AnalysisWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Refresh();
  timer_.start();
}

// A closed window costs nothing: the run is analysed again only once it is shown.
void AnalysisWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  timer_.stop();
}

void AnalysisWindow::Refresh() {
  {
    std::lock_guard lock(mutex_);
    refreshWanted_ = true;
  }
  wanted_.notify_one();
}

void AnalysisWindow::Analyse(std::stop_token stop) {
  LoggedRun run;
  std::vector<SegmentMetrics> segments;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      if (!wanted_.wait(lock, stop, [this] { return refreshWanted_; })) return;
      refreshWanted_ = false;
    }
    const std::int64_t start = clock_.NowMs();
    recorder_.CopyNew(run);
    segments = AnalyseRun(run.rows, run.writes, segments);
    {
      std::lock_guard lock(mutex_);
      result_ = Result{segments, AnalysisRefreshMs(clock_.NowMs() - start)};
    }
    // Queued to the window's thread by name, which takes the result under the lock: the call
    // carries nothing of ours, since Qt may let go of it on either thread. Dropped by Qt when the
    // window is gone by then.
    QMetaObject::invokeMethod(this, "ShowResult", Qt::QueuedConnection);
  }
}

void AnalysisWindow::ShowResult() {
  std::optional<Result> result;
  {
    std::lock_guard lock(mutex_);
    result = std::exchange(result_, std::nullopt);
  }
  if (!result) return;  // a later call's result, shown already
  if (timer_.interval() != result->intervalMs) timer_.setInterval(result->intervalMs);
  Show(std::move(result->segments));
}

void AnalysisWindow::Show(std::vector<SegmentMetrics> segments) {
  const int selected = SelectedRow(*table_);
  segments_ = std::move(segments);
  table_->blockSignals(true);
  FillSegmentTable(*table_, segments_);
  const bool keepSelection = selected >= 0 && selected < table_->rowCount();
  if (keepSelection) table_->selectRow(selected);
  table_->blockSignals(false);
  WidenToColumns(*this, {table_});
  // The selected segment may have grown.
  if (keepSelection) {
    const SegmentMetrics& segment = segments_[static_cast<std::size_t>(selected)];
    emit spanSelected(segment.firstRow, segment.rows);
  }
  emit segmentsShown();
}

RunAnalysisWindow::RunAnalysisWindow(QWidget* owner, const std::vector<NamedRun>& runs)
    : QDialog(owner) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Cell(Text(kStrAnalysisCaption)) + " - " + runs.front().name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  for (const NamedRun& named : runs) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(named.name, this));
    QTableWidget* table = NewSegmentTable(this);
    column->addWidget(table);
    layout->addLayout(column);
    segments_.push_back(AnalyseRun(named.run->rows, named.run->writes));
    FillSegmentTable(*table, segments_.back());
    tables_.push_back(table);
  }
  for (std::size_t run = 0; run < tables_.size(); ++run) {
    connect(tables_[run], &QTableWidget::itemSelectionChanged, this, [this, run] {
      const int row = SelectedRow(*tables_[run]);
      if (row < 0) {
        // Cleared by a selection in another table, which tells its own span.
        if (std::none_of(tables_.begin(), tables_.end(),
                         [](const QTableWidget* t) { return SelectedRow(*t) >= 0; })) {
          emit spanSelected(static_cast<int>(run), 0, 0);
        }
        return;
      }
      for (QTableWidget* other : tables_) {
        if (other != tables_[run]) other->clearSelection();
      }
      const SegmentMetrics& segment = segments_[run][static_cast<std::size_t>(row)];
      emit spanSelected(static_cast<int>(run), segment.firstRow, segment.rows);
    });
  }
  resize(600, 220);
  WidenToColumns(*this, tables_);
}

bool AnalysisAvailable() { return true; }

QDialog* MakeAnalysisWindow(QWidget* owner, const RunRecorder& run,
                            std::function<void(int firstRow, int rows)> spanSelected) {
  auto* window = new AnalysisWindow(owner, run);
  QObject::connect(window, &AnalysisWindow::spanSelected, window, std::move(spanSelected));
  return window;
}

QDialog* MakeRunAnalysisWindow(QWidget* owner, const std::vector<NamedRun>& runs,
                               std::function<void(int run, int firstRow, int rows)> spanSelected) {
  auto* window = new RunAnalysisWindow(owner, runs);
  QObject::connect(window, &RunAnalysisWindow::spanSelected, window, std::move(spanSelected));
  return window;
}

}  // namespace kolvasko
