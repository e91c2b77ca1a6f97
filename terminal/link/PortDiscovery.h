#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolvasko {

class MainWindow;

// The serial ports the system has, as device paths (for example /dev/ttyUSB0), in the order
// the system enumerates them, after the `extra` paths given on the command line.
std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra);

using PortListSource = std::function<std::vector<std::string>()>;

// Replaces the entries of the port combo by the current list, which it returns; nothing is
// selected afterwards.
std::vector<std::string> RefreshPortList(MainWindow& window, const PortListSource& listPorts);

}  // namespace kolvasko
