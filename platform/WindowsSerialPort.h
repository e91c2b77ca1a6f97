#pragma once

#include <windows.h>

#include <string>

#include "platform/SerialPort.h"

namespace wendrix {

// The device path of a port name: "COM5" and "\\.\COM5" both name \\.\COM5 (COM10 and above
// can only be opened by that form).
std::wstring WindowsDevicePath(const std::string& name);

// The device control block for `settings`, built from the one the driver reported: binary
// transfer at the given speed, data bits, parity and stop bits, bytes with parity errors
// delivered as received, no flow control of any kind, DTR and RTS held as the settings say.
DCB BuildDcb(const DCB& current, const LineSettings& settings);

// The driver's time-outs for the read time-out rule. The driver applies the same rule (interval
// after a received byte, constant + multiplier × bytes for the whole read) with two exceptions
// that are mapped here: all zero means "wait forever" to it, but "return what has come" here;
// an interval of zero means "no interval" to it, but "any gap ends the read" here. Writes have
// no time-out.
COMMTIMEOUTS BuildCommTimeouts(const ReadTimeouts& timeouts);

// Opens a COM port (exclusive: Windows lets one handle hold a serial port), applies `settings`
// and empties both queues.
OpenResult OpenWindowsSerialPort(const std::string& name, const LineSettings& settings);

class WindowsPortOpener final : public PortOpener {
 public:
  OpenResult Open(const std::string& name, const LineSettings& settings) override {
    return OpenWindowsSerialPort(name, settings);
  }
};

}  // namespace wendrix
