/*
 * Reads the combo boxes' item texts as numbers, whole for the step and fractional for the scale.
 */
#include "terminal/liveview/PlotGeometry.h"

#include <string>

#include "terminal/text/NumberText.h"

namespace kolvasko {

int HorizontalStep(std::string_view itemText) { return CAtoi(std::string(itemText)); }

double ScaleFactor(std::string_view itemText) { return CAtof(std::string(itemText)); }

}  // namespace kolvasko
