#include "terminal/app/FirmwareLaunch.h"

namespace kolvasko {

// The firmware writer is being built; until then the menu item does nothing.
void LaunchFirmwareWriter(MainWindow&, const std::string&) {}

}  // namespace kolvasko
