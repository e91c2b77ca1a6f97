#pragma once

#include <QString>

#include "terminal/window/UiServices.h"

class QWidget;

namespace kolvasko {

// Message boxes and file dialogs owned by the main window.
class QtUiServices final : public UiServices {
 public:
  explicit QtUiServices(QWidget* owner) : owner_(owner) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  // A dialog with the rows in a list, the newest chosen, and OK and Cancel.
  std::optional<std::size_t> ChooseRow(const std::string& title,
                                       const std::vector<std::string>& headers,
                                       const std::vector<std::vector<std::string>>& rows) override;

 private:
  QWidget* owner_;
};

// "Description|pattern;pattern;||" as the terminal writes its filters → Qt's name filters.
QStringList QtNameFilters(const std::string& filter);

}  // namespace kolvasko
