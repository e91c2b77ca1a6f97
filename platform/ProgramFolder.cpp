/*
 * Asks the system for the running executable's full path and cuts it just after the last
 * separator.
 */
#include "platform/ProgramFolder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WindowsText.h"
#else
#include <unistd.h>
#endif

namespace wendrix {

#ifdef _WIN32

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A count equal to the buffer size means a truncated path, so only a smaller one ends the
    // loop.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
  }
  const std::string full = Utf8FromWide(path);
  return full.substr(0, full.find_last_of("\\/") + 1);
}

#else

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  // readlink adds no terminating null, so the count sets the length.
  std::string full(path, static_cast<std::size_t>(n));
  return full.substr(0, full.rfind('/') + 1);
}

#endif

}  // namespace wendrix
