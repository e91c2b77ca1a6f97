#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/link/SerialLink.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"

namespace kolvasko::testing {

// A main window on fake controls with its serial link and a handshake budget of its own, so
// tests do not depend on order. Given a port name, that port is in the list and selected.
struct TerminalRig {
  TerminalRig(wendrix::PortOpener& opener, wendrix::Clock& clock)
      : window(form, ui), link(window, opener, clock) {
    link.UseHandshakeFailureCounterForTesting(handshakeFailures);
  }

  TerminalRig(wendrix::PortOpener& opener, wendrix::Clock& clock, const std::string& portName)
      : TerminalRig(opener, clock) {
    form.SetPortEntries({portName});
    form.SelectPort(0);
    window.TakeFormValues();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.messages) texts.push_back(m.text);
    return texts;
  }

  FakeForm form;
  RecordingUi ui;
  MainWindow window;
  HandshakeFailureCounter handshakeFailures;
  SerialLink link;
};

}  // namespace kolvasko::testing
