#include "terminal/link/PortDiscovery.h"

#include <QSerialPortInfo>

#include "terminal/app/MainWindow.h"

namespace kolvasko {

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    names.push_back(info.systemLocation().toStdString());
  }
  return names;
}

void RefreshPortList(MainWindow& window, const PortListSource& listPorts) {
  window.Form().SetPortEntries(listPorts());
}

}  // namespace kolvasko
