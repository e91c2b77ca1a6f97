#include "writer/ProgressDialog.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "writer/WriterStrings.h"

namespace romburn {
namespace {

// Places a control by dialog units: a quarter of the font's average character width across and
// an eighth of its height down, as dialog templates measure.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetricsF m(font);
    x_ = m.averageCharWidth() / 4.0;
    y_ = m.height() / 8.0;
  }
  QRect Rect(int left, int top, int width, int height) const {
    // From the edges, so controls that end on the same unit end on the same pixel.
    return QRect(X(left), Y(top), X(left + width) - X(left), Y(top + height) - Y(top));
  }
  int X(int units) const { return qRound(units * x_); }
  int Y(int units) const { return qRound(units * y_); }

 private:
  double x_ = 1.5;
  double y_ = 1.5;
};

}  // namespace

ProgressDialog::ProgressDialog(std::atomic<bool>& abortRequest, QWidget* parent)
    : QDialog(parent), abortRequest_(abortRequest) {
  setFont(QFont("MS UI Gothic", 9));
  setWindowTitle(QString::fromStdString(LoadResString(kStrDialogTitle)));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const DialogUnits du(font());
  setFixedSize(du.X(187), du.Y(75));

  status_ = new QLabel(QString::fromUtf8(kInitialStatusText), this);
  status_->setObjectName(QString::number(kIdStatus));
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_->setGeometry(du.Rect(7, 13, 173, 8));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QString::number(kIdProgress));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setGeometry(du.Rect(7, 31, 173, 14));

  abort_ = new QPushButton(QString::fromUtf8(kAbortButtonText), this);
  abort_->setObjectName(QString::number(kIdAbort));
  abort_->setAutoDefault(false);
  abort_->setGeometry(du.Rect(130, 54, 50, 14));
  // The button gives the cancel command, as Esc does.
  connect(abort_, &QPushButton::clicked, this, &QDialog::reject);
}

void ProgressDialog::done(int result) {
  abortRequest_ = true;
  QDialog::done(result);
}

}  // namespace romburn
