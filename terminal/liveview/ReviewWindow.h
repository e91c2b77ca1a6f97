#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "terminal/liveview/FramePainter.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/PlotCursors.h"
#include "terminal/liveview/RunReview.h"

class QLabel;

namespace kolvasko {

// The plot of a review window: the run drawn by the live plot's painter, scrolled by dragging,
// the wheel and the arrow, page, Home and End keys, zoomed by Ctrl with the wheel and by + and −
// (0: the whole run); clicks place two cursors, a press on one drags it; the pointer on a write
// marker shows that write's gains. Its right-click menu compares another run, opens the analysis
// and takes the cursors away.
class ReviewPlot final : public QWidget {
  Q_OBJECT

 public:
  ReviewPlot(QWidget* parent, RunReview& review, QString name);
  // Draws the frame again, with these settings from now on.
  void Redraw(const GraphSettings& settings);
  const QImage& Frame() const { return painter_.Image(); }
  const PlotCursors& Cursors() const { return cursors_; }
  std::vector<CursorLine> CursorLines() const;
  // Shades rows `firstRow` … `firstRow + rows − 1` of the run where the plot shows them; rows == 0
  // shades nothing.
  void SetHighlight(int firstRow, int rows);

 signals:
  void compareRequested();
  void analysisRequested();
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Redraw();
  // Moves the picture by `pixels` to the right: newer rows come in from the left.
  void ScrollPixels(int pixels);
  void Zoom(int levels, int column);
  void PaintWriteGains(QPainter& painter, std::size_t write);

  RunReview& review_;
  QString name_;
  GraphSettings settings_;
  FramePainter painter_;
  PlotCursors cursors_;
  QFont font_;
  QPoint pointer_{-1, -1};
  // A drag that scrolls: where it began and the row then at column 0.
  std::optional<QPoint> dragFrom_;
  int dragNewest_ = 0;
  bool moved_ = false;
  int highlightFirst_ = 0;
  int highlightRows_ = 0;
};

// A window that shows a logged run after it ended: the header naming the run (and the run
// compared with it and the gains that differ), the plot, the channel controls of the graph
// window and the time per division. Deleted when closed.
class ReviewWindow final : public QDialog {
  Q_OBJECT

 public:
  ReviewWindow(QWidget* owner, LoggedRun run, const QString& name);

  RunReview& Review() { return review_; }
  ReviewPlot* Plot() const { return plot_; }
  const ChannelControlSet& Channels() const { return channels_; }
  QString HeaderText() const;
  // Lays `other` under the run, aligned at the writes given (nullopt: the start of a run).
  void Compare(LoggedRun other, const QString& name, std::optional<int> ownWrite,
               std::optional<int> otherWrite);
  // "解析...": the segments of the run, and of the compared run beside them. A comparison made
  // while it is open brings it up to date.
  void ShowAnalysis();
  // The analysis window, once asked for and while open (a RunAnalysisWindow).
  QDialog* Analysis() const { return analysis_; }

 private:
  void SettingsChanged();
  void ViewChanged();
  // "比較する...": a file, then the points to align, asked of the user.
  void ChooseCompared();

  RunReview review_;
  QString name_;
  QString otherName_;
  std::optional<int> ownAligned_, otherAligned_;
  QLabel* header_;
  ReviewPlot* plot_;
  ChannelControlSet channels_;
  QLabel* division_;
  QPointer<QDialog> analysis_;
};

// Reads the run logged at `path` (with its gains file beside it when there is one). On success a
// review window owned by `owner` shows it; otherwise null and `problem` says which line of which
// file is wrong. Nothing is written to either file.
ReviewWindow* OpenReviewWindow(QWidget* owner, const std::string& path, QString& problem);
// "ログを開く...": asks for a log (the boxes over `asking`), then opens it in a window owned by
// `owner`, or tells the user why it cannot.
void ChooseAndOpenReview(QWidget& asking, QWidget* owner);

}  // namespace kolvasko
