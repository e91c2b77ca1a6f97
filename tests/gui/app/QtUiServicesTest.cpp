// The Qt message boxes and file dialogs of the terminal, driven as a user would.
#include "terminal/app/QtUiServices.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/GuiTestApp.h"

namespace kolvasko {
namespace {

TEST(QtNameFilters, FromTheTerminalsFilterTexts) {
  EXPECT_EQ(QtNameFilters("TEXT Files (*.txt)|*.txt;||"), QStringList{"TEXT Files (*.txt)"});
  EXPECT_EQ(QtNameFilters("CSV Files (*.csv)|*.csv;||"), QStringList{"CSV Files (*.csv)"});
  EXPECT_EQ(QtNameFilters("mot|*.mot||"), QStringList{"mot (*.mot)"});
  EXPECT_EQ(QtNameFilters("A|*.a;*.b|B (*.c)|*.c||"), (QStringList{"A (*.a *.b)", "B (*.c)"}));
}

// Runs `act` on the next modal window once it is up.
void OnNextModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr) {
      act(modal);
    } else {
      OnNextModal(act);
    }
  });
}

TEST(QtUiServicesSave, CompletesTheNameBeforeAskingAboutReplacingIt) {
  wendrix::testing::GuiTestApp();
  QTemporaryDir dir;
  QFile existing(dir.filePath("params.txt"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  QWidget owner;
  QtUiServices ui(&owner);
  QString asked;
  // The user types "params"; the completed name exists, so a question follows: "No" returns to
  // the dialog, where the user cancels.
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(dir.filePath("params"));
    OnNextModal([&](QWidget* box) {
      auto* question = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(question, nullptr);
      asked = question->text();
      OnNextModal([](QWidget* again) { qobject_cast<QFileDialog*>(again)->reject(); });
      question->button(QMessageBox::No)->click();
    });
    static_cast<QDialog*>(dialog)->accept();
  });
  FileDialogRequest request;
  request.save = true;
  request.filter = "TEXT Files (*.txt)|*.txt;||";
  request.confirmOverwrite = true;
  request.completeName = [](const std::string& p) { return p + ".txt"; };
  EXPECT_EQ(ui.ChooseFile(request), std::nullopt);
  EXPECT_TRUE(asked.startsWith("params.txt")) << asked.toStdString();

  // The same with "Yes": the completed path is the answer.
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    dialog->selectFile(dir.filePath("params"));
    OnNextModal(
        [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(ui.ChooseFile(request), dir.filePath("params.txt").toStdString());
}

}  // namespace
}  // namespace kolvasko
