#pragma once

#include <QComboBox>
#include <QDialog>
#include <QMap>
#include <functional>

#include "terminal/window/MainWindow.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;

namespace kolvasko {

class TerminalCommands;

// kIdPortCombo: refreshes its list from the system each time it is about to drop down.
class PortComboBox final : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  std::function<void()> aboutToDropDown;
  void showPopup() override;
};

// The main dialog: its controls at their dialog-unit positions, its menu, the
// title, and the binding of controls to stored values. Every event goes to TerminalCommands.
class MainDialog final : public QDialog, public FormControls {
  Q_OBJECT
 public:
  explicit MainDialog(QWidget* parent = nullptr);

  // Connects the controls and menu commands to the dispatch.
  void Bind(TerminalCommands& commands);

  // The control with `id` (for tests and the graph window's placement); menu items are no
  // controls.
  QWidget* Control(int id) const { return controls_.value(id); }
  QMenuBar* MenuBar() const { return menuBar_; }

  // FormControls
  void ReadControls(StoredValues& values) override;
  void WriteControls(const StoredValues& values) override;
  void SetControlEnabled(int id, bool enabled) override;
  bool ControlEnabled(int id) const override;
  void SetTitle(const std::string& title) override;
  void SetPortEntries(const std::vector<std::string>& names) override;
  std::string PortEntry(int index) const override;
  void SelectPort(int index) override;
  void ShowTypedPort(const std::string& path) override;
  void SetProgressRange(int low, int high) override;
  void SetProgress(int position) override;

 protected:
  // Enter and Esc go to the focused control like any other key: they never press a default
  // button and never close the window.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls(QWidget* area);
  void BuildMenu();

  TerminalCommands* commands_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMap<int, QWidget*> controls_;
  QMap<int, QAction*> menuItems_;
  QMenu* helpMenu_ = nullptr;
  QAction* liveTuning_ = nullptr;  // the 設定 menu's "ライブ調整"
  // Set while the stored values are being shown: the boxes and radios the terminal sets itself
  // are no user's change.
  bool showingValues_ = false;
  QButtonGroup* modeGroup_ = nullptr;
  QButtonGroup* routeGroup_ = nullptr;
  PortComboBox* portCombo_ = nullptr;
  QComboBox* channelCombo_ = nullptr;
  QCheckBox* graphCheck_ = nullptr;
  QCheckBox* fileOutputCheck_ = nullptr;
  QLineEdit* logPath_ = nullptr;
  QProgressBar* progress_ = nullptr;
};

}  // namespace kolvasko
