/*
 * Asks Qt for the system's serial ports afresh on each call, as bare paths or with details, and
 * keeps nothing between calls.
 */
#include "terminal/link/PortDiscovery.h"

#include <QSerialPortInfo>
#include <cstdio>

namespace kolvasko {

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    // A path in `extra` that the system lists too appears twice.
    names.push_back(info.systemLocation().toStdString());
  }
  return names;
}

std::vector<SerialPortDetails> ListSerialPortDetails() {
  std::vector<SerialPortDetails> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortDetails port{
        info.systemLocation().toStdString(), info.description().toStdString(), {}};
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      // Both ids are 16-bit, so the text needs 10 bytes with its NUL: 0x12 and 0xabcd give
      // "0012:abcd".
      char id[16];
      std::snprintf(id, sizeof id, "%04x:%04x", info.vendorIdentifier(), info.productIdentifier());
      port.usbId = id;
    }
    ports.push_back(port);
  }
  return ports;
}

}  // namespace kolvasko
