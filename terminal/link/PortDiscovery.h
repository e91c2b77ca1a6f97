#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolvasko {

// The serial ports the system has, as device paths (for example /dev/ttyUSB0), in the order
// the system enumerates them, after the `extra` paths given on the command line.
std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra);

// A serial port the system has, as a listing shows it.
struct SerialPortDetails {
  std::string path;         // the device path, for example /dev/ttyUSB0
  std::string description;  // what the system calls it; may be empty
  std::string usbId;        // "vvvv:pppp" in hexadecimal for a USB device, else empty
};

// The serial ports the system has, in the order it enumerates them, with what it says of them.
std::vector<SerialPortDetails> ListSerialPortDetails();

using PortListSource = std::function<std::vector<std::string>()>;

}  // namespace kolvasko
