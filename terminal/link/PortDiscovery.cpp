#include "terminal/link/PortDiscovery.h"

#include <QSerialPortInfo>

#include "terminal/window/MainWindow.h"

namespace kolvasko {

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    names.push_back(info.systemLocation().toStdString());
  }
  return names;
}

std::vector<std::string> RefreshPortList(MainWindow& window, const PortListSource& listPorts) {
  std::vector<std::string> names = listPorts();
  window.Form().SetPortEntries(names);
  return names;
}

}  // namespace kolvasko
