#pragma once

#include <string>

namespace kolvasko {

class MainWindow;

// Menu 32788 "ファームウェアの書き換え": starts romburn from `programDir` for the selected port,
// without waiting for it.
void LaunchFirmwareWriter(MainWindow& window, const std::string& programDir);

}  // namespace kolvasko
