/*
 * Stands in for the main window and its dialogs in memory. Control values pass through `shown`,
 * where an index past the end of its list turns into -1, no selection. Questions and file choices
 * are recorded first and then answered from queues, front first, so a test can check the request
 * whichever answer it scripted.
 */
#include "tests/support/FakeForm.h"

#include "terminal/window/ControlIds.h"

namespace kolvasko::testing {
namespace {
constexpr int kChannelEntries = 9;
}

FakeForm::FakeForm() {
  // As created: the infrared radio and its channel combo are disabled, the rest enabled.
  enabled_[kIdRouteInfrared] = false;
  enabled_[kIdChannelCombo] = false;
}

void FakeForm::WriteControls(const StoredValues& values) {
  shown = values;
  // The port list has to be set first: with one entry, `portIndex` 0 stays but 1 becomes -1.
  if (shown.portIndex >= static_cast<int>(portEntries.size())) shown.portIndex = -1;
  if (shown.channelIndex >= kChannelEntries) shown.channelIndex = -1;
}

bool FakeForm::ControlEnabled(int id) const {
  const auto it = enabled_.find(id);
  // An id that was never set counts as enabled.
  return it == enabled_.end() || it->second;
}

void FakeForm::SetPortEntries(const std::vector<std::string>& names) {
  portEntries = names;
  shown.portIndex = -1;
  shown.typedPort.clear();
}

std::string FakeForm::PortEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(portEntries.size())) return {};
  return portEntries[static_cast<std::size_t>(index)];
}

void FakeForm::SelectPort(int index) {
  shown.portIndex = index < static_cast<int>(portEntries.size()) ? index : -1;
  shown.typedPort.clear();
}

bool RecordingUi::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  questions.push_back({text, caption, icon});
  if (answers.empty()) return true;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> RecordingUi::ChooseFile(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  if (fileChoices.empty()) return std::nullopt;
  auto choice = fileChoices.front();
  fileChoices.pop_front();
  return choice;
}

}  // namespace kolvasko::testing
