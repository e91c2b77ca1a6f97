#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "terminal/liveview/GraphView.h"
#include "terminal/liveview/LiveViewShared.h"
#include "terminal/liveview/PlotCursors.h"
#include "terminal/liveview/PlotFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;

namespace kolvasko {

// The channels' check boxes, colour swatches and scale combo boxes below a plot, laid out as the
// graph window lays them out; the review window has the same.
struct ChannelControlSet {
  std::array<QCheckBox*, kChannelCount> checks{};
  std::array<QLabel*, kChannelCount> swatches{};
  std::array<QComboBox*, kChannelCount> scales{};

  // Makes them in `window`; `changed` is called whenever the user changes one.
  static ChannelControlSet Make(QWidget* window, const std::function<void()>& changed);
  void Show(const GraphSettings& settings);
  // The channels and scales of `settings` as the controls show them.
  void Read(GraphSettings& settings) const;
};
// A channel's name as its check box shows it, without the trailing space.
QString ChannelLabel(int channel);
// The shade over the plot's columns `left` … `right` (clipped to the plot) that marks the segment
// selected in an analysis window.
void PaintSpanShade(QPainter& painter, int left, int right);

// The plot area: shows the last finished frame; it never draws a frame itself. While the plot is
// paused, the pointer over it shows a read-out of the column under it, and clicks place two
// cursors that measure between two samples. Its right-click menu pauses or resumes the plot,
// saves it as a picture and opens a logged run for review; Space pauses and resumes too.
class PlotView final : public QWidget {
  Q_OBJECT

 public:
  explicit PlotView(QWidget* parent);
  void SetFrame(const PlotFrame& frame);
  const QImage& Frame() const { return frame_; }
  // Paused with the samples of the frozen picture, or running (null): the menu offers "再開"
  // while paused, "一時停止" otherwise; the read-out shows while paused.
  void SetFrozen(std::shared_ptr<const SampleHistory> samples);
  bool Paused() const { return frozen_ != nullptr; }
  // Marks rows `firstRow` … `firstRow + rows − 1` of `run` where the plot shows them; rows == 0
  // marks nothing.
  void SetHighlight(const RunRecorder* run, int firstRow, int rows);
  // With the pixels left out, the plot repaints as usual but copies no frame to the screen.
  void SetFramePixels(FramePixels pixels) { pixels_ = pixels; }

 signals:
  void pauseToggleRequested();
  void saveImageRequested();
  void analysisRequested();
  void openLogRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 public:
  const PlotCursors& Cursors() const { return cursors_; }
  // The cursors' read-out for the frozen picture; empty before A is placed.
  std::vector<CursorLine> CursorLines() const;

 private:
  void PaintReadOut(QPainter& painter, int column);
  void PaintHighlight(QPainter& painter);
  int ColumnOfSample(int sample) const;
  int SampleAtColumn(int column) const;

  QImage frame_;
  // Where the frame shown differs from the plain background: anywhere before the first frame.
  PlotInk shownInked_ = PlotInk::Everywhere();
  GraphSettings settings_;  // what the frame shown was drawn with
  std::shared_ptr<const SampleHistory> frozen_;
  int pointerColumn_ = -1;  // -1 while the pointer is elsewhere
  QPoint pointer_;
  QFont readOutFont_;
  const RunRecorder* highlightRun_ = nullptr;
  int highlightFirst_ = 0;
  int highlightRows_ = 0;
  std::size_t frozenRows_ = 0;  // the run's rows when the plot was paused
  PlotCursors cursors_;
  bool pressMoved_ = false;
  FramePixels pixels_ = FramePixels::kDrawn;
};

// The graph window "グラフ": the 600 × 360 plot with the channel check boxes, colour swatches,
// scale and horizontal combo boxes below it, and the link's health beside them. It exists only
// while a live view runs; Escape and the close box ask for the stop, Enter does nothing. The plot
// keeps the keyboard focus (a click on the controls below leaves it there, Tab still reaches them),
// so Space pauses the plot. With `events`, it reports its requests and settings there.
class GraphWindow final : public QDialog, public GraphView {
  Q_OBJECT

 public:
  explicit GraphWindow(QWidget* owner, GraphViewEvents* events = nullptr);
  ~GraphWindow() override;

  GraphWindow& Window() override { return *this; }
  void ShowSettings(const GraphSettings& settings) override;
  void ShowBesideOwner() override;
  void ShowFrame(const PlotFrame& frame) override;
  void ShowLinkHealth(const LinkHealth& health) override;
  void SetFrozen(std::shared_ptr<const SampleHistory> samples) override;
  void ShowAnalysis(const RunRecorder& run) override;
  QImage ShownImage() const override { return plot_->Frame(); }
  void Close() override;

  GraphSettings ReadSettings() const;

  QCheckBox* ChannelCheck(int channel) const {
    return channels_.checks[static_cast<std::size_t>(channel)];
  }
  QLabel* Swatch(int channel) const {
    return channels_.swatches[static_cast<std::size_t>(channel)];
  }
  QComboBox* ScaleCombo(int channel) const {
    return channels_.scales[static_cast<std::size_t>(channel)];
  }
  QComboBox* HorizontalCombo() const { return horizontal_; }
  QLabel* LinkHealthLabel() const { return linkHealth_; }
  PlotView* Plot() const { return plot_; }
  // The analysis window, once asked for (an AnalysisWindow).
  QDialog* Analysis() const { return analysis_; }

  // Places the window 20 pixels right of and below `ownerTopLeft`, 600 × 510 pixels outside.
  void Place(const QPoint& ownerTopLeft);

 public slots:
  // Enter ends nothing: the window stays until the live view stops.
  void accept() override {}
  // Escape.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReportSettings();

  GraphViewEvents* events_;  // null once closed
  PlotView* plot_;
  ChannelControlSet channels_;
  QComboBox* horizontal_ = nullptr;
  QLabel* linkHealth_ = nullptr;
  bool showingSettings_ = false;
  QDialog* analysis_ = nullptr;  // a child window, made when first asked for
};

}  // namespace kolvasko
