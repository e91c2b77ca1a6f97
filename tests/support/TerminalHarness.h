#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "terminal/commands/TerminalCommands.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TerminalRig.h"

namespace kolvasko::testing {

// A scripted serial line on virtual time, built before the rig that uses it.
struct ScriptedLine {
  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line{clock};
  wendrix::testing::FakePortOpener opener{line};
};

// The terminal's objects on fakes: a form of plain data, recorded boxes, a scripted serial line
// on virtual time. Start-up has run once it is constructed.
struct TerminalHarness : ScriptedLine, TerminalRig {
  explicit TerminalHarness(std::vector<std::string> ports = {})
      : TerminalRig(opener, clock),
        portList(std::move(ports)),
        commands(
            window, link, [this] { return portList; }, "") {
    commands.Initialize();
  }

  std::vector<std::string> portList;
  TerminalCommands commands;
};

}  // namespace kolvasko::testing
