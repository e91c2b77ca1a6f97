#pragma once

#include <ostream>
#include <string>

#include "terminal/link/LinkHost.h"

namespace wendrix::cli {

// Prints one message line on stderr, prefixed with the program's name.
void Complain(std::ostream& err, const std::string& text);

// The message for a failed connect or reopen: the device path and the reason, with the group to
// join for a device the user may not open.
std::string LinkFailureMessage(const kolvasko::LinkFailure& failure);

// The serial link's host in `wendrix`: the port is the one named on the command line, there are
// no controls to switch, and a failure is one line on stderr.
class CliLinkHost final : public kolvasko::LinkHost {
 public:
  CliLinkHost(std::string port, std::ostream& err) : port_(std::move(port)), err_(err) {}

  void TakeFormValues() override {}
  bool PortChosen() const override { return true; }
  std::string SelectedPortName() const override { return port_; }
  void EnableOperationControls(bool) override {}
  void ShowLinkFailure(const kolvasko::LinkFailure& failure) override {
    Complain(err_, LinkFailureMessage(failure));
  }
  void ShowFormValues() override {}

 private:
  std::string port_;
  std::ostream& err_;
};

}  // namespace wendrix::cli
