#pragma once

#include <string>
#include <vector>

#include "terminal/link/LinkHost.h"
#include "terminal/parameters/GainHistory.h"
#include "terminal/parameters/GainSet.h"
#include "terminal/window/StoredValues.h"
#include "terminal/window/UiServices.h"

namespace kolvasko {

// What the main window needs from its toolkit: the controls of the main dialog. The Qt dialog
// implements it; tests use a plain fake.
class FormControls {
 public:
  virtual ~FormControls() = default;
  virtual void ReadControls(StoredValues& values) = 0;  // controls → values
  // values → controls; an edit's text is replaced only when it differs from what it shows.
  virtual void WriteControls(const StoredValues& values) = 0;
  virtual void SetControlEnabled(int id, bool enabled) = 0;
  virtual bool ControlEnabled(int id) const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetPortEntries(const std::vector<std::string>& names) = 0;  // clears selection
  virtual std::string PortEntry(int index) const = 0;  // empty when there is no such entry
  virtual void SelectPort(int index) = 0;  // -1 or an index beyond the list selects nothing
  virtual void ShowTypedPort(const std::string& path) = 0;  // no entry selected, `path` shown
  virtual void SetProgressRange(int low, int high) = 0;
  virtual void SetProgress(int position) = 0;
};

// The terminal's message for a failed connect or reopen: kStrSelectPort, kStrPortOpenFailed and
// kStrNoBoard; for a device the user may not open, kStrPortOpenFailed names the device and the
// group to join.
std::string LinkFailureText(const LinkFailure& failure);

// The main window's state and the operations every command uses: stored values, GainSet,
// modified mark and title, current file path, log file path, operation control states. It hosts
// the serial link: the port combo names the port, errors show as message boxes.
class MainWindow : public LinkHost {
 public:
  MainWindow(FormControls& form, UiServices& ui) : form_(form), ui_(ui) {}

  StoredValues& Values() { return values_; }
  GainSet& Gains() { return gains_; }
  // The gain sets read from and written to the robot since the terminal started.
  GainHistory& History() { return history_; }
  FormControls& Form() { return form_; }
  UiServices& Ui() { return ui_; }

  void TakeFormValues() override { form_.ReadControls(values_); }
  void ShowFormValues() override { form_.WriteControls(values_); }
  // kIdWrite, kIdRead, kIdDefaults, kIdPortCombo and the menu's read and write follow `on`;
  // kIdGraphButton follows it only while the graph display check is 1 (otherwise it is already
  // off and stays so).
  void EnableOperationControls(bool on) override;
  // kIdGraphButton enabled exactly when the graph display check is 1, except while the operation
  // controls are off: their end applies the rule again.
  void ApplyGraphButtonRule();
  // Whether the operation controls are on: no robot operation or live view runs.
  bool OperationControlsOn() const { return operationControlsOn_; }
  // Whether the port combo showed a port when the form was last taken.
  bool PortChosen() const override { return values_.portIndex >= 0 || !values_.typedPort.empty(); }
  // The port the combo showed when the form was last taken: the device path typed into it, else
  // its entry at the port index (callers ensure PortChosen()).
  std::string SelectedPortName() const override {
    return values_.typedPort.empty() ? form_.PortEntry(values_.portIndex) : values_.typedPort;
  }
  // A message box with the error caption and no icon.
  void ShowError(const std::string& text);
  // The terminal's message for the failure, as ShowError shows it.
  void ShowLinkFailure(const LinkFailure& failure) override;

  int Modified() const { return modified_; }
  // Stores the mark and rebuilds the title: kStrTitle, the current file's name, "*" if set.
  void SetModified(int flag);

  const std::string& CurrentFilePath() const { return currentFilePath_; }
  void SetCurrentFilePath(const std::string& path) { currentFilePath_ = path; }
  std::string& LogFilePath() { return logFilePath_; }

  // Builds the title for a mark and a current file path.
  static std::string Title(const std::string& currentFilePath, int modified);

 private:
  FormControls& form_;
  UiServices& ui_;
  StoredValues values_;
  GainSet gains_;
  GainHistory history_;
  int modified_ = 0;
  bool operationControlsOn_ = true;
  std::string currentFilePath_;
  std::string logFilePath_;
};

}  // namespace kolvasko
