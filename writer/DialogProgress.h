#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <string>

#include "writer/WriteWorker.h"

class QWidget;

namespace romburn {

class ProgressDialog;

// Runs `action` on the thread of `context`: at once when called from that thread, else through
// that thread's event loop, returning when it has run.
void RunOnThreadOf(QObject& context, const std::function<void()>& action);

// Shows the writer's message boxes (caption "Flashmoth", OK only).
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // `owner` is null for a box owned by no window. `detail`, when not empty, is shown below the
  // text, which stays as it is. Returns when the box has been closed.
  virtual void Show(QWidget* owner, const std::string& text, MessageIcon icon,
                    const std::string& detail) = 0;
};

// QMessageBox, for users.
class BoxPresenter final : public MessagePresenter {
 public:
  void Show(QWidget* owner, const std::string& text, MessageIcon icon,
            const std::string& detail) override;
};

// The worker's view of the progress dialog: every call is carried out on the dialog's thread
// while the worker waits. Once the dialog has ended, status and progress go nowhere and boxes
// owned by the dialog are shown without an owner.
class DialogProgress final : public QObject, public WriterProgress {
  Q_OBJECT

 public:
  DialogProgress(ProgressDialog& dialog, MessagePresenter& presenter,
                 std::atomic<bool>& abortRequest);

  void SetStatus(int stringId) override;
  void SetProgress(int position) override;
  void ShowMessage(const std::string& text, MessageIcon icon, MessageOwner owner) override;
  void EndDialog() override;
  bool AbortRequested() override { return abortRequest_; }
  // The failure's hint goes below the message that follows (see FailureHint).
  void Failed(const WriteFailure& failure) override;

  // Called by the worker as its last act.
  void MarkFinished();
  bool Finished() const { return finished_; }

 signals:
  void WorkerFinished();

 private:
  QPointer<ProgressDialog> dialog_;
  MessagePresenter& presenter_;
  std::atomic<bool>& abortRequest_;
  std::atomic<bool> finished_{false};
  std::string hint_;  // worker thread only: the detail of the next box
};

}  // namespace romburn
