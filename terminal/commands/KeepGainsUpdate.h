#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kolvasko {

class MainWindow;
class SerialLink;

// Runs the firmware writer for a port to its end: its exit status (0 when the firmware was
// written), or nothing when it could not be started.
using WriterRun = std::function<std::optional<int>(const std::string& port)>;

// kMenuFirmwareKeepGains "ゲインを保ってファームウェアを書き換え...": reads the gains from the
// robot (a failure stops everything), saves them as a parameter file in `backupFolder`, runs the
// writer for the same port and, only when it reports success, asks the user to restart the robot
// normally, then writes the saved gains, reads them back and compares. Every step connects to
// the board afresh; every failure after the save names the backup file, which stays.
void UpdateFirmwareKeepingGains(MainWindow& window, SerialLink& link,
                                const std::string& backupFolder, const WriterRun& runWriter);

// "書込み履歴...": lists the gain sets of this session; the one chosen goes into the form,
// marked as edited, and nothing is written.
void ChooseFromGainHistory(MainWindow& window);

}  // namespace kolvasko
