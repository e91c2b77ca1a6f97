#pragma once

#include <string>
#include <string_view>

namespace wendrix {

// The device of the system's serial port number `number` (COM1 and up): /dev/ttyS0 for 1 on
// Linux, COM1 for 1 on Windows; empty for 0 and less.
std::string NumberedPortDevice(int number);

// Whether `text` begins with a serial port's name as the system writes it: a path ("/dev/…") on
// Linux; "COMn" in any letter case or a device path ("\\.\COMn") on Windows.
bool StartsPortName(std::string_view text);

}  // namespace wendrix
