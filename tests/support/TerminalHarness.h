#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "terminal/commands/Commands.h"
#include "terminal/link/SerialLink.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/FakeSerialPort.h"

namespace kolvasko::testing {

// The terminal's objects on fakes: a form of plain data, recorded boxes, a scripted serial line
// on virtual time. Start-up has run once it is constructed.
struct TerminalHarness {
  explicit TerminalHarness(std::vector<std::string> ports = {})
      : line(clock),
        opener(line),
        window(form, ui),
        link(window, opener, clock),
        portList(std::move(ports)),
        commands(
            window, link, [this] { return portList; }, "") {
    // Each harness has its own budget of silent handshakes, so tests do not depend on order.
    link.UseHandshakeFailureCounterForTesting(handshakeFailures);
    commands.Initialize();
  }

  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line;
  wendrix::testing::FakePortOpener opener;
  FakeForm form;
  RecordingUi ui;
  MainWindow window;
  HandshakeFailureCounter handshakeFailures;
  SerialLink link;
  std::vector<std::string> portList;
  TerminalCommands commands;
};

}  // namespace kolvasko::testing
