#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <array>

#include "terminal/graph/LiveViewShared.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kolvasko {

// The plot area: shows the last finished frame; it never draws a frame itself.
class PlotView final : public QWidget {
 public:
  explicit PlotView(QWidget* parent);
  void SetFrame(const QImage& frame);
  const QImage& Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

// The graph window "グラフ": the 600 × 360 plot with the channel check boxes, colour swatches,
// scale and horizontal combo boxes below it. It exists only while a live view runs; Escape and
// the close box ask for the stop, Enter does nothing.
class graph final : public QDialog {  // NOLINT(readability-identifier-naming): the window's name
  Q_OBJECT

 public:
  explicit graph(QWidget* owner);

  // Puts the settings into the controls (without reporting them back as changes).
  void ShowSettings(const GraphSettings& settings);
  GraphSettings ReadSettings() const;

  QCheckBox* ChannelCheck(int channel) const { return checks_[static_cast<std::size_t>(channel)]; }
  QLabel* Swatch(int channel) const { return swatches_[static_cast<std::size_t>(channel)]; }
  QComboBox* ScaleCombo(int channel) const { return scales_[static_cast<std::size_t>(channel)]; }
  QComboBox* HorizontalCombo() const { return horizontal_; }
  PlotView* Plot() const { return plot_; }

  // Places the window 20 pixels right of and below `ownerTopLeft`, 600 × 510 pixels outside.
  void Place(const QPoint& ownerTopLeft);

  // Shows a finished frame in the plot area.
  void ShowFrame(const QImage& frame);

 public slots:
  // Enter ends nothing: the window stays until the live view stops.
  void accept() override {}
  // Escape.
  void reject() override { emit closeRequested(); }

 signals:
  void settingsChanged(const kolvasko::GraphSettings& settings);
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReportSettings();

  PlotView* plot_;
  std::array<QCheckBox*, kChannelCount> checks_{};
  std::array<QLabel*, kChannelCount> swatches_{};
  std::array<QComboBox*, kChannelCount> scales_{};
  QComboBox* horizontal_ = nullptr;
  bool showingSettings_ = false;
};

}  // namespace kolvasko
