#include "terminal/link/PortDiscovery.h"

#include <QSerialPortInfo>

namespace kolvasko {

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    names.push_back(info.systemLocation().toStdString());
  }
  return names;
}

}  // namespace kolvasko
