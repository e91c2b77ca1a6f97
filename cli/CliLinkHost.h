#pragma once

#include <string>

#include "cli/CliEnvironment.h"
#include "terminal/link/LinkHost.h"

namespace wendrix::cli {

// The message for a failed connect or reopen: the device path and the reason, with what to do
// about a device the user may not open.
std::string LinkFailureMessage(const kolvasko::LinkFailure& failure);

// The serial link's host in `wendrix`: the port is the one named on the command line, there are
// no controls to switch, and a failure is one line on stderr. A connect that an interruption cut
// short tells nothing: the command says it was interrupted.
class CliLinkHost final : public kolvasko::LinkHost {
 public:
  CliLinkHost(std::string port, CliEnvironment& env) : port_(std::move(port)), env_(env) {}

  void TakeFormValues() override {}
  bool PortChosen() const override { return true; }
  std::string SelectedPortName() const override { return port_; }
  void EnableOperationControls(bool) override {}
  void ShowLinkFailure(const kolvasko::LinkFailure& failure) override {
    if (!quiet_ && !env_.interruption.Requested()) Complain(env_, LinkFailureMessage(failure));
  }
  // Failures tell nothing while set: the attempts of a wait for the robot.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  void ShowFormValues() override {}

 private:
  std::string port_;
  CliEnvironment& env_;
  bool quiet_ = false;
};

}  // namespace wendrix::cli
