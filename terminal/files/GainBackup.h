#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

// The folder the gains read before a firmware update are kept in: $XDG_DATA_HOME/wendrix/backups,
// or ~/.local/share/wendrix/backups when XDG_DATA_HOME is unset or not absolute; on Windows
// %APPDATA%\wendrix\backups. Empty when the environment names no such place.
std::string GainBackupFolder();

// The file name of a backup made at `when` (local time): gains-2026-12-18_031500.txt.
std::string GainBackupName(std::time_t when);

// Saves `gains` as an ordinary parameter file into `folder` (created with its parents when
// missing), named for `when`; a name already taken gets "-2", "-3" ... before ".txt", so no
// earlier backup is ever replaced. The path written, or nothing when it could not be written.
std::optional<std::string> SaveGainBackup(const GainSet& gains, const std::string& folder,
                                          std::time_t when);

}  // namespace kolvasko
