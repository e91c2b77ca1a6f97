#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "terminal/analysis/SegmentAnalysis.h"
#include "terminal/telemetry/RunRecorder.h"

class QTableWidget;

namespace kolvasko {

// The analysis window "解析": one row per segment of the live view's run so far, brought up to
// date once a second while the window is shown (less often where the run grew too long to analyse
// in a hundredth of that, and at once when it is shown again). The analysis
// runs on a thread of its own, so a long run never holds up the plot or the window. Selecting a
// row tells the span of its segment.
class AnalysisWindow final : public QDialog {
  Q_OBJECT

 public:
  AnalysisWindow(QWidget* owner, const RunRecorder& run);
  ~AnalysisWindow() override;

  // Analyses the run as it is now (the timer does this once a second); `segmentsShown` follows
  // once the table shows the result.
  void Refresh();
  QTableWidget* Table() const { return table_; }
  const std::vector<SegmentMetrics>& Segments() const { return segments_; }

 signals:
  void segmentsShown();
  // The rows (Counts) of the selected segment; rows == 0 when none is selected.
  void spanSelected(int firstRow, int rows);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Analyse(std::stop_token stop);
  Q_INVOKABLE void ShowResult();
  void Show(std::vector<SegmentMetrics> segments);

  const RunRecorder& recorder_;
  wendrix::SteadyClock clock_;
  QTableWidget* table_;
  QTimer timer_;
  std::vector<SegmentMetrics> segments_;  // shown

  std::mutex mutex_;
  std::condition_variable_any wanted_;
  bool refreshWanted_ = false;
  // The worker's newest analysis, not yet shown, and when to look at the run again.
  struct Result {
    std::vector<SegmentMetrics> segments;
    int intervalMs = 0;
  };
  std::optional<Result> result_;
  std::jthread worker_;  // last: it starts once the rest is made, and stops first
};

// A logged run as a review shows it, under its name.
struct NamedRun {
  QString name;
  const LoggedRun* run;
};

// The analysis of a review: one table per run, the reviewed run's and the compared run's side by
// side, each analysed once (a logged run does not grow). Selecting a row tells the run (its index
// in `runs`) and the rows of its segment; a row selected in one table clears the other's.
class RunAnalysisWindow final : public QDialog {
  Q_OBJECT

 public:
  RunAnalysisWindow(QWidget* owner, const std::vector<NamedRun>& runs);
  QTableWidget* Table(std::size_t run) const { return tables_[run]; }
  const std::vector<SegmentMetrics>& Segments(std::size_t run) const { return segments_[run]; }

 signals:
  // rows == 0 when nothing is selected.
  void spanSelected(int run, int firstRow, int rows);

 private:
  std::vector<QTableWidget*> tables_;
  std::vector<std::vector<SegmentMetrics>> segments_;
};

// Whether this build has the analysis (its spectrum library is not built for every platform).
bool AnalysisAvailable();
// A new analysis window of `run` owned by `owner`, telling the span of the selected segment;
// null where the build has no analysis.
QDialog* MakeAnalysisWindow(QWidget* owner, const RunRecorder& run,
                            std::function<void(int firstRow, int rows)> spanSelected);
// A new analysis window of logged `runs` owned by `owner`; null where the build has no analysis.
QDialog* MakeRunAnalysisWindow(QWidget* owner, const std::vector<NamedRun>& runs,
                               std::function<void(int run, int firstRow, int rows)> spanSelected);

}  // namespace kolvasko
