#include "terminal/liveview/AnalysisWindow.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include "terminal/analysis/SegmentTable.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

namespace {

constexpr int kRefreshMs = 1000;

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

}  // namespace

AnalysisWindow::AnalysisWindow(QWidget* owner, const RunRecorder& run)
    : QDialog(owner), recorder_(run), table_(new QTableWidget(this)) {
  setWindowTitle(Cell(Text(kStrAnalysisCaption)));
  const QStringList titles = Cell(Text(kStrAnalysisColumns)).split('|');
  table_->setColumnCount(static_cast<int>(titles.size()));
  table_->setHorizontalHeaderLabels(titles);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(table_);
  resize(900, 220);
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
    const int row = ranges.isEmpty() ? -1 : ranges.first().topRow();
    if (row < 0 || row >= static_cast<int>(segments_.size())) {
      emit spanSelected(0, 0);
      return;
    }
    const SegmentMetrics& segment = segments_[static_cast<std::size_t>(row)];
    emit spanSelected(segment.firstRow, segment.rows);
  });
  connect(&timer_, &QTimer::timeout, this, &AnalysisWindow::Refresh);
  timer_.start(kRefreshMs);
  worker_ = std::jthread([this](std::stop_token stop) { Analyse(stop); });
  Refresh();
}

AnalysisWindow::~AnalysisWindow() {
  worker_.request_stop();
  worker_.join();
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
  while (true) {
    {
      std::unique_lock lock(mutex_);
      if (!wanted_.wait(lock, stop, [this] { return refreshWanted_; })) return;
      refreshWanted_ = false;
    }
    recorder_.CopyNew(run);
    std::vector<SegmentMetrics> segments = AnalyseRun(run.rows, run.writes);
    // Queued to the window's thread; dropped by Qt when the window is gone by then.
    QMetaObject::invokeMethod(
        this, [this, segments = std::move(segments)]() mutable { Show(std::move(segments)); },
        Qt::QueuedConnection);
  }
}

void AnalysisWindow::Show(std::vector<SegmentMetrics> segments) {
  const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
  const int selected = ranges.isEmpty() ? -1 : ranges.first().topRow();
  segments_ = std::move(segments);
  table_->blockSignals(true);
  table_->setRowCount(static_cast<int>(segments_.size()));
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const SegmentMetrics& segment = segments_[i];
    std::vector<std::string> cells;
    for (const std::string& number : SegmentNumberCells(segment, i)) cells.push_back(number);
    cells.push_back(VerdictCell(segment));
    cells.push_back(ChangesCell(segment));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(Cell(cells[column]));
      if (column < kSegmentNumberColumns) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(static_cast<int>(i), static_cast<int>(column), item);
    }
  }
  const bool keepSelection = selected >= 0 && selected < table_->rowCount();
  if (keepSelection) table_->selectRow(selected);
  table_->blockSignals(false);
  table_->resizeColumnsToContents();
  // The selected segment may have grown.
  if (keepSelection) {
    const SegmentMetrics& segment = segments_[static_cast<std::size_t>(selected)];
    emit spanSelected(segment.firstRow, segment.rows);
  }
  emit segmentsShown();
}

bool AnalysisAvailable() { return true; }

QDialog* MakeAnalysisWindow(QWidget* owner, const RunRecorder& run,
                            std::function<void(int firstRow, int rows)> spanSelected) {
  auto* window = new AnalysisWindow(owner, run);
  QObject::connect(window, &AnalysisWindow::spanSelected, window, std::move(spanSelected));
  return window;
}

}  // namespace kolvasko
