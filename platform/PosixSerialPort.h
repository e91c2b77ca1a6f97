#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/SerialPort.h"

namespace wendrix {

// The speed constant of a bit rate the device can be set to: 9600, 19200, 38400, 57600 or
// 115200; none for any other.
std::optional<speed_t> TermiosSpeed(int bitRate);

// The terminal attributes for `settings` (whose bit rate TermiosSpeed knows), built from the
// attributes the device reported: raw 8-bit input and output, the given speed, data bits, parity
// and stop bits, receiver on, modem status lines ignored, no software or hardware flow control.
// Bytes are read as they arrive (VMIN 0, VTIME 0); the read time-out rule is applied by polling.
termios BuildTermios(const termios& current, const LineSettings& settings);

// Opens a tty device exclusively (TIOCEXCL and a non-blocking flock, so a second opener fails
// even as root), applies `settings` (a bit rate TermiosSpeed does not know is refused with
// OpenError::Settings, before the device is opened), asks the driver for low-latency mode where it
// has one and sets DTR and RTS as the settings say.
OpenResult OpenPosixSerialPort(const std::string& path, const LineSettings& settings);

class PosixPortOpener final : public PortOpener {
 public:
  OpenResult Open(const std::string& name, const LineSettings& settings) override {
    return OpenPosixSerialPort(name, settings);
  }
};

}  // namespace wendrix
