#include "writer/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "look/DialogUnits.h"
#include "writer/WriterStrings.h"

namespace romburn {

ProgressDialog::ProgressDialog(std::atomic<bool>& abortRequest, QWidget* parent)
    : QDialog(parent), abortRequest_(abortRequest) {
  // The fixed-pitch Japanese face at 9 pt, in which this dialog is laid out: its dialog units
  // are measured from it.
  setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
  setWindowTitle(QString::fromStdString(LoadResString(kStrDialogTitle)));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const wendrix::DialogUnits du(font());
  setFixedSize(du.X(187), du.Y(75));

  status_ = new QLabel(QString::fromStdString(Text(kInitialStatusText)), this);
  status_->setObjectName(QString::number(kIdStatus));
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_->setGeometry(du.EdgeRect(7, 13, 173, 8));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QString::number(kIdProgress));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setGeometry(du.EdgeRect(7, 31, 173, 14));

  abort_ = new QPushButton(QString::fromStdString(Text(kAbortButtonText)), this);
  abort_->setObjectName(QString::number(kIdAbort));
  abort_->setAutoDefault(false);
  abort_->setGeometry(du.EdgeRect(130, 54, 50, 14));
  // The button gives the cancel command, as Esc does.
  connect(abort_, &QPushButton::clicked, this, &QDialog::reject);
}

void ProgressDialog::done(int result) {
  abortRequest_ = true;
  QDialog::done(result);
}

}  // namespace romburn
