#pragma once

// The port opener of the platform the program is built for.
#ifdef _WIN32
#include "platform/WindowsSerialPort.h"
#else
#include "platform/PosixSerialPort.h"
#endif

namespace wendrix {

#ifdef _WIN32
using SystemPortOpener = WindowsPortOpener;
#else
using SystemPortOpener = PosixPortOpener;
#endif

}  // namespace wendrix
