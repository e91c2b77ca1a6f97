#pragma once

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace romburn {

// Control ids of the progress dialog, also the object names of its controls.
inline constexpr int kIdStatus = 1039;
inline constexpr int kIdProgress = 1040;
inline constexpr int kIdAbort = 1141;

// Dialog 114: a status line, a progress bar (0 to 100) and the button "中断". Closing it by any
// means (Esc, the button, the close box, the window system) sets the abort request first.
class ProgressDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(std::atomic<bool>& abortRequest, QWidget* parent = nullptr);

  QLabel* Status() const { return status_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* AbortButton() const { return abort_; }

  void done(int result) override;

 private:
  std::atomic<bool>& abortRequest_;
  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* abort_;
};

}  // namespace romburn
