#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "terminal/window/MainWindow.h"
#include "terminal/window/UiServices.h"

namespace kolvasko::testing {

// The controls of the main window as plain data: what each control shows, whether it is
// enabled, the title and every progress position set.
class FakeForm final : public FormControls {
 public:
  FakeForm();

  void ReadControls(StoredValues& values) override { values = shown; }
  void WriteControls(const StoredValues& values) override;
  void SetControlEnabled(int id, bool enabled) override { enabled_[id] = enabled; }
  bool ControlEnabled(int id) const override;
  void SetTitle(const std::string& text) override { title = text; }
  void SetPortEntries(const std::vector<std::string>& names) override;
  std::string PortEntry(int index) const override;
  void SelectPort(int index) override;
  void ShowTypedPort(const std::string& path) override {
    shown.portIndex = -1;
    shown.typedPort = path;
  }
  void SetProgressRange(int low, int high) override {
    progressLow = low;
    progressHigh = high;
  }
  void SetProgress(int position) override { progress.push_back(position); }

  StoredValues shown;  // what the controls show; tests type into it
  std::vector<std::string> portEntries;
  std::string title;
  int progressLow = 0;
  int progressHigh = 100;
  std::vector<int> progress;

 private:
  std::map<int, bool> enabled_;
};

// Records every box; answers questions and file dialogs from scripts (Yes and cancel when the
// scripts are empty).
class RecordingUi final : public UiServices {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  std::optional<std::size_t> ChooseRow(const std::string&, const std::vector<std::string>&,
                                       const std::vector<std::vector<std::string>>& rows) override {
    rowLists.push_back(rows);
    return rowChoice;
  }

  std::vector<Message> messages;
  std::vector<Message> questions;
  std::deque<bool> answers;
  std::vector<FileDialogRequest> fileRequests;
  std::deque<std::optional<std::string>> fileChoices;
  std::vector<std::vector<std::vector<std::string>>> rowLists;  // every list offered
  std::optional<std::size_t> rowChoice;                         // the answer to each
};

}  // namespace kolvasko::testing
