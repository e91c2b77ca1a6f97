#include "writer/DialogProgress.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

#include "writer/ProgressDialog.h"
#include "writer/WriterStrings.h"

namespace romburn {

void BoxPresenter::Show(QWidget* owner, const std::string& text, MessageIcon icon) {
  const QMessageBox::Icon boxIcon = icon == MessageIcon::Error     ? QMessageBox::Critical
                                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::NoIcon;
  QMessageBox box(boxIcon, QString::fromStdString(LoadResString(kStrCaption)),
                  QString::fromStdString(text), QMessageBox::Ok, owner);
  box.exec();
}

DialogProgress::DialogProgress(ProgressDialog& dialog, MessagePresenter& presenter,
                               std::atomic<bool>& abortRequest)
    : dialog_(&dialog), presenter_(presenter), abortRequest_(abortRequest) {}

void DialogProgress::RunOnDialogThread(const std::function<void()>& action) {
  if (QThread::currentThread() == thread()) {
    action();
  } else {
    QMetaObject::invokeMethod(this, action, Qt::BlockingQueuedConnection);
  }
}

void DialogProgress::SetStatus(int stringId) {
  RunOnDialogThread([this, stringId] {
    if (dialog_ != nullptr && dialog_->isVisible()) {
      dialog_->Status()->setText(QString::fromStdString(LoadResString(stringId)));
    }
  });
}

void DialogProgress::SetProgress(int position) {
  RunOnDialogThread([this, position] {
    if (dialog_ != nullptr && dialog_->isVisible()) dialog_->Progress()->setValue(position);
  });
}

void DialogProgress::ShowMessage(const std::string& text, MessageIcon icon, MessageOwner owner) {
  RunOnDialogThread([&] {
    QWidget* parent = nullptr;
    if (owner == MessageOwner::Dialog && dialog_ != nullptr && dialog_->isVisible()) {
      parent = dialog_;
    }
    presenter_.Show(parent, text, icon);
  });
}

void DialogProgress::EndDialog() {
  RunOnDialogThread([this] {
    if (dialog_ != nullptr && dialog_->isVisible()) dialog_->done(0);
  });
}

void DialogProgress::MarkFinished() {
  finished_ = true;
  emit WorkerFinished();
}

}  // namespace romburn
