#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolvasko {

// The serial ports the system has, as device paths (for example /dev/ttyUSB0), in the order
// the system enumerates them, after the `extra` paths given on the command line.
std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra);

using PortListSource = std::function<std::vector<std::string>()>;

}  // namespace kolvasko
