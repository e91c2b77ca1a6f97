/*
 * Carries the writing thread's status, progress and messages over to the thread the DialogProgress
 * object lives on, holding the caller until each has been handled. That thread must keep its event
 * loop running meanwhile, or the caller waits on. A failure's hint is kept back until the next
 * message, which shows it as detail.
 */
#include "writer/DialogProgress.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "look/Icons.h"
#include "writer/ProgressDialog.h"
#include "writer/WriterStrings.h"

namespace romburn {

void BoxPresenter::Show(QWidget* owner, const std::string& text, MessageIcon icon,
                        const std::string& detail) {
  QMessageBox box(wendrix::BoxIcon(icon), QString::fromStdString(LoadResString(kStrCaption)),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
  box.exec();
}

DialogProgress::DialogProgress(ProgressDialog& dialog, MessagePresenter& presenter,
                               std::atomic<bool>& abortRequest)
    : dialog_(&dialog), presenter_(presenter), abortRequest_(abortRequest) {}

void RunOnThreadOf(QObject& context, const std::function<void()>& action) {
  // Queuing from the same thread would deadlock: the wait below would block the very loop that has
  // to run the action.
  if (QThread::currentThread() == context.thread()) {
    action();
    return;
  }
  // A queued call and a condition variable rather than a blocking queued connection: the wait
  // is then visible to thread checkers, and the caller's state is touched only under the lock.
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        action();
        // Notifying under the lock keeps the waiter from returning, and so destroying doneSignal
        // and mutex, while notify_one is still using them.
        const std::lock_guard lock(mutex);
        done = true;
        doneSignal.notify_one();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex);
  // The predicate covers an action that finished before the wait began, as well as spurious
  // wakeups.
  doneSignal.wait(lock, [&] { return done; });
}

void DialogProgress::SetStatus(int stringId) {
  RunOnThreadOf(*this, [this, stringId] {
    // Tested inside the action, on the dialog's own thread, so the dialog cannot close between the
    // test and the use.
    if (dialog_ != nullptr && dialog_->isVisible()) {
      dialog_->Status()->setText(QString::fromStdString(LoadResString(stringId)));
    }
  });
}

void DialogProgress::SetProgress(int position) {
  RunOnThreadOf(*this, [this, position] {
    if (dialog_ != nullptr && dialog_->isVisible()) dialog_->Progress()->setValue(position);
  });
}

void DialogProgress::ShowMessage(const std::string& text, MessageIcon icon, MessageOwner owner) {
  // Taken on the calling thread before the hop and emptied in the same step, so a hint appears in
  // one box and not in later ones.
  const std::string detail = std::exchange(hint_, {});
  RunOnThreadOf(*this, [&] {
    QWidget* parent = nullptr;
    if (owner == MessageOwner::Dialog && dialog_ != nullptr && dialog_->isVisible()) {
      parent = dialog_;
    }
    presenter_.Show(parent, text, icon, detail);
  });
}

void DialogProgress::Failed(const WriteFailure& failure) { hint_ = FailureHint(failure); }

void DialogProgress::EndDialog() {
  RunOnThreadOf(*this, [this] {
    if (dialog_ != nullptr && dialog_->isVisible()) dialog_->done(0);
  });
}

void DialogProgress::MarkFinished() {
  // Set before the signal, so that a slot asking Finished() already gets true.
  finished_ = true;
  emit WorkerFinished();
}

}  // namespace romburn
