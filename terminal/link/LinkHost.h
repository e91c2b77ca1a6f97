#pragma once

#include <string>

#include "platform/SerialPort.h"

namespace kolvasko {

// Why a connect or a reopen left the port closed.
struct LinkFailure {
  enum class Kind {
    NoPortChosen,  // no port was chosen when the entries were taken
    CannotOpen,    // the device could not be opened (see openError)
    BoardSilent,   // the device opened but the robot never answered the handshake
  };
  Kind kind = Kind::NoPortChosen;
  std::string port;  // the device asked for; empty for NoPortChosen
  wendrix::OpenError openError = wendrix::OpenError::None;
  // For a device the user may not open: the group that owns it, which the user must join.
  std::string owningGroup;
};

// What the serial link needs from the program it serves: which port to open, and what the user
// sees around a connect. The main window is one host; a program without a window can be another.
class LinkHost {
 public:
  virtual ~LinkHost() = default;

  // Takes what the user entered, so the port asked for next is the one shown now.
  virtual void TakeFormValues() = 0;
  // Whether a port was chosen when the entries were last taken.
  virtual bool PortChosen() const = 0;
  // The port chosen when the entries were last taken (callers ensure PortChosen()).
  virtual std::string SelectedPortName() const = 0;
  // Turns off, for the time of a connect, what would start another operation, and on again.
  virtual void EnableOperationControls(bool on) = 0;
  // Tells the user why a connect or reopen failed.
  virtual void ShowLinkFailure(const LinkFailure& failure) = 0;
  // Shows the entries again once a connect has succeeded.
  virtual void ShowFormValues() = 0;
};

}  // namespace kolvasko
