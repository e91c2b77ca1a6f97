/*
 * Writes a gain set into a new parameter file in a per-user backup folder. The environment gives
 * the folder, local time the name, and FormatParameterText the content, so a backup has the same
 * text as an ordinary saved file. An empty folder string, a folder that cannot be created or a
 * failed write gives an empty optional.
 */
#include "terminal/files/GainBackup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "terminal/files/ParameterText.h"
#ifdef _WIN32
#include "platform/WindowsText.h"
#endif

namespace kolvasko {
namespace {

// The plain name counts as the first try, so suffixes run from "-2" to "-100".
constexpr int kMaxSameSecond = 100;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path NativePath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(wendrix::WideFromUtf8(utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

}  // namespace

std::string GainBackupFolder() {
#ifdef _WIN32
  const std::string appData = Environment("APPDATA");
  return appData.empty() ? std::string() : appData + "\\wendrix\\backups";
#else
  const std::string data = Environment("XDG_DATA_HOME");
  if (!data.empty() && data.front() == '/') return data + "/wendrix/backups";
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.local/share/wendrix/backups";
#endif
}

std::string GainBackupName(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char name[64];
  std::strftime(name, sizeof name, "gains-%Y-%m-%d_%H%M%S.txt", &local);
  return name;
}

std::optional<std::string> SaveGainBackup(const GainSet& gains, const std::string& folder,
                                          std::time_t when) {
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  // The return value is false for a folder that already exists too, so only the error code tells a
  // failure.
  std::filesystem::create_directories(NativePath(folder), error);
  if (error) return std::nullopt;
  const std::string name = GainBackupName(when);
  const std::string stem = name.substr(0, name.size() - 4);  // without ".txt"
#ifdef _WIN32
  const std::string separator = "\\";
#else
  const std::string separator = "/";
#endif
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    const std::string path =
        folder + separator + (n == 1 ? name : stem + "-" + std::to_string(n) + ".txt");
    // A name whose check fails counts as taken. With gains-2026-12-18_031500.txt present, n = 2
    // tries gains-2026-12-18_031500-2.txt.
    if (std::filesystem::exists(NativePath(path), error) || error) continue;
    if (!wendrix::ReplaceFileContent(path, FormatParameterText(gains))) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

}  // namespace kolvasko
