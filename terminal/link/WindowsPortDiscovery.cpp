// The serial ports Windows has: its registry list of serial devices, whose values map each
// driver's device name (for example \Device\Serial0) to the port name (COM1).
#include <windows.h>

#include "platform/WindowsText.h"
#include "terminal/link/PortDiscovery.h"

namespace kolvasko {

std::vector<SerialPortDetails> ListSerialPortDetails() {
  std::vector<SerialPortDetails> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return ports;  // no serial port has ever been present
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    wchar_t data[256];
    DWORD nameLength = 256;
    DWORD dataBytes = sizeof data;
    DWORD type = 0;
    const LONG r = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &dataBytes);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    const std::wstring port(data, wcsnlen(data, dataBytes / sizeof(wchar_t)));
    ports.push_back({wendrix::Utf8FromWide(port), wendrix::Utf8FromWide({name, nameLength}), {}});
  }
  RegCloseKey(key);
  return ports;
}

std::vector<std::string> ListSerialPorts(const std::vector<std::string>& extra) {
  std::vector<std::string> names = extra;
  for (const SerialPortDetails& port : ListSerialPortDetails()) names.push_back(port.path);
  return names;
}

}  // namespace kolvasko
