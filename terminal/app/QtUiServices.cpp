/*
 * Asks the user through modal Qt dialogs: messages, yes-or-no questions, file names and a row from
 * a list. Each call blocks until the dialog is closed and returns the answer, with an empty
 * optional when nothing was chosen. The file chooser uses the yes-or-no box itself before an
 * existing file is replaced.
 */
#include "terminal/app/QtUiServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "look/Icons.h"
#include "terminal/text/TerminalStrings.h"

namespace kolvasko {

using wendrix::BoxIcon;

// Takes the parts in pairs and stops at the first empty description. "Text|*.txt;*.log|All
// (*)|*||" gives "Text (*.txt *.log)" and "All (*)"; the second already ends with its pattern and
// stays as it is.
QStringList QtNameFilters(const std::string& filter) {
  QStringList result;
  const QStringList parts = QString::fromStdString(filter).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // Qt reads the patterns from the last parentheses of the name; add them unless the
    // description already ends with exactly those.
    const QString listed = "(" + patterns.join(' ') + ")";
    result << (parts[i].endsWith(listed) ? parts[i] : parts[i] + " " + listed);
  }
  return result;
}

void QtUiServices::ShowMessage(const std::string& text, const std::string& caption,
                               MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner_);
  box.exec();
}

bool QtUiServices::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  // Any result other than Yes counts as no, including closing the box with Esc.
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtUiServices::ChooseFile(const FileDialogRequest& request) {
  QFileDialog dialog(owner_, QString::fromStdString(request.title));
  dialog.setNameFilters(QtNameFilters(request.filter));
  if (request.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Replacing is asked below, about the completed name that is really written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  // Declining to replace a file shows the same dialog again, so another name can be picked; only
  // cancelling it returns nothing.
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    std::string path = dialog.selectedFiles().constFirst().toStdString();
    if (!request.save) return path;
    // The name is completed before the check for an existing file. If "gains" becomes "gains.dat",
    // the question is about "gains.dat".
    if (request.completeName) path = request.completeName(path);
    const QFileInfo info(QString::fromStdString(path));
    if (!request.confirmOverwrite || !info.exists()) return path;
    const std::string question =
        QString::fromStdString(Text(kStrReplaceQuestion)).arg(info.fileName()).toStdString();
    if (AskYesNo(question, dialog.windowTitle().toStdString(), MessageIcon::Warning)) {
      return path;
    }
  }
}

// The result is an index into rows. It holds because the list is filled in that order and sorting
// is not turned on. The last row is preselected, so callers pass the rows oldest first.
std::optional<std::size_t> QtUiServices::ChooseRow(
    const std::string& title, const std::vector<std::string>& headers,
    const std::vector<std::vector<std::string>>& rows) {
  QDialog dialog(owner_);
  dialog.setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QTreeWidget(&dialog);
  list->setObjectName("rows");
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList labels;
  for (const std::string& header : headers) labels << QString::fromStdString(header);
  list->setHeaderLabels(labels);
  for (const std::vector<std::string>& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << QString::fromStdString(cell);
    list->addTopLevelItem(new QTreeWidgetItem(cells));
  }
  for (int column = 0; column < list->columnCount(); ++column) list->resizeColumnToContents(column);
  // The newest set is the one most often wanted back.
  if (list->topLevelItemCount() > 0) {
    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
  }
  // The list is as wide as its columns plus a margin, up to a limit: 700 asks for 724, while 1200
  // asks for 1000.
  list->setMinimumWidth(std::min(1000, list->header()->length() + 24));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  // With no rows, OK is still possible but there is no current item, so the result is empty as on
  // Cancel.
  if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return std::nullopt;
  return static_cast<std::size_t>(list->indexOfTopLevelItem(list->currentItem()));
}

}  // namespace kolvasko
