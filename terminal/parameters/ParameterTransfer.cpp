#include "terminal/parameters/ParameterTransfer.h"

namespace kolvasko {

// The transfer over the serial link is being built; until then the buttons do nothing.
void ReadParameters(MainWindow&, SerialLink&) {}
void WriteParameters(MainWindow&, SerialLink&) {}

}  // namespace kolvasko
