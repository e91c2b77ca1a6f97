#pragma once

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/app/MainDialog.h"
#include "terminal/commands/TerminalCommands.h"
#include "terminal/link/SerialLink.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

// The terminal's objects wired together: the main dialog, its state, the serial link and the
// dispatch. The program and the GUI tests build it the same way.
class TerminalApp {
 public:
  struct Config {
    PortListSource listPorts;
    std::string programDir;                 // folder of the terminal's executable, with "/"
    VirtualBoardPort virtualBoard = {};     // with --sim only
    UiServices* ui = nullptr;               // null: message boxes and file dialogs of Qt
    wendrix::PortOpener* opener = nullptr;  // null: the system's serial devices
    wendrix::Clock* clock = nullptr;        // null: the system's monotonic clock
  };

  explicit TerminalApp(Config config);
  ~TerminalApp();

  MainDialog& Dialog() { return dialog_; }
  MainWindow& Window() { return window_; }
  SerialLink& Link() { return link_; }
  TerminalCommands& Commands() { return commands_; }
  LiveView& Live() { return liveView_; }

  // Start-up once the controls exist (the dialog's initialisation).
  void Initialize() { commands_.Initialize(); }

 private:
  MainDialog dialog_;
  std::unique_ptr<UiServices> ownUi_;
  std::unique_ptr<wendrix::PortOpener> ownOpener_;
  std::unique_ptr<wendrix::Clock> ownClock_;
  MainWindow window_;
  SerialLink link_;
  TerminalCommands commands_;
  LiveView liveView_;
};

}  // namespace kolvasko
