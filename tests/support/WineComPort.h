#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wendrix::testing {

// A device mapped to a COM port of the Wine prefix named by WINEPREFIX: a link in its
// dosdevices folder, removed again at the end. Without a number, the port is numbered after the
// pseudo-terminal (COM100 + N for /dev/pts/N), so tests that run at the same time never share
// one; the numbers start above those Wine gives the machine's own serial devices.
class WineComPort {
 public:
  explicit WineComPort(const std::string& device, int number = 0) {
    if (number == 0) number = std::stoi(device.substr(device.rfind('/') + 1)) + 100;
    name_ = "COM" + std::to_string(number);
    std::string lower = name_;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const char* prefix = std::getenv("WINEPREFIX");
    link_ = std::filesystem::path(prefix != nullptr ? prefix : "") / "dosdevices" / lower;
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    std::filesystem::create_symlink(device, link_);
  }
  ~WineComPort() {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
  }
  WineComPort(const WineComPort&) = delete;
  WineComPort& operator=(const WineComPort&) = delete;

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path link_;
};

// A file as a Windows program names it: Wine's drive Z: is the root folder.
inline std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

}  // namespace wendrix::testing
