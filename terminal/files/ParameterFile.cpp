#include "terminal/files/ParameterFile.h"

namespace kolvasko {

// Parameter files are being built; until then the menu items do nothing.
void OpenParameterFile(MainWindow&) {}
void SaveParameterFileAs(MainWindow&) {}
void SaveParameterFile(MainWindow&) {}

}  // namespace kolvasko
