#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/VirtualBoard.h"
#include "terminal/app/TerminalApp.h"
#include "tests/support/FakeForm.h"
#include "tests/support/GuiTestApp.h"

namespace kolvasko::testing {

// The system's serial devices, counting the opens.
class CountingOpener final : public wendrix::PortOpener {
 public:
  wendrix::OpenResult Open(const std::string& name,
                           const wendrix::LineSettings& settings) override {
    ++opens;
    return wendrix::OpenPosixSerialPort(name, settings);
  }
  std::atomic<int> opens{0};
};

// The whole terminal on a virtual board behind a pseudo-terminal, waiting on the system's clock:
// its port list names the board's device, it opens ports through the system's serial devices
// (counting the opens) and records its message boxes. Once the board serves (`started`; `error`
// says why not), the terminal has started and its main dialog is shown.
struct BoardTerminal {
  explicit BoardTerminal(const wendrix::sim::SimOptions& simOptions = {})
      : options(simOptions),
        board(options),
        host(board, options),
        app({.listPorts = [this] { return std::vector<std::string>{host.DevicePath()}; },
             .programDir = "/opt/wendrix/",
             .ui = &ui,
             .opener = &opener}) {
    wendrix::testing::GuiTestApp();
    started = host.Start(error);
    if (!started) return;
    app.Initialize();
    app.Dialog().show();
  }

  wendrix::sim::SimOptions options;
  wendrix::sim::VirtualBoard board;
  wendrix::sim::PtyHost host;
  CountingOpener opener;
  RecordingUi ui;
  TerminalApp app;
  bool started = false;
  std::string error;
};

}  // namespace kolvasko::testing
