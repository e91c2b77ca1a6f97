#include "terminal/link/SerialLink.h"

#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

wendrix::LineSettings SerialLink::TerminalLineSettings() {
  wendrix::LineSettings s;
  s.baudRate = 115200;
  s.dataBits = 8;
  s.parity = wendrix::Parity::Even;
  s.stopBits = 1;
  s.dtr = true;
  s.rts = true;
  s.timeouts = {2, 2, 2};
  return s;
}

std::unique_ptr<wendrix::SerialPort> SerialLink::OpenSerialPort(const std::string& name) {
  wendrix::OpenResult result = opener_.Open(name, TerminalLineSettings());
  lastOpenError_ = result.error;
  return std::move(result.port);
}

void SerialLink::ClosePort() { port_.reset(); }

void SerialLink::ReopenPort() {
  ClosePort();
  if (!window_.PortChosen()) {
    window_.Ui().ShowMessage(Text(kStrSelectPort), Text(kStrErrorCaption), MessageIcon::None);
    return;
  }
  port_ = OpenSerialPort(window_.SelectedPortName());
}

}  // namespace kolvasko
