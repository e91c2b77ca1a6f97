#pragma once

#include <array>
#include <string>
#include <string_view>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

// Applies one line "key=value" to `gains` when its key is one of the fifteen; other lines are
// ignored. Every "=" and blank is removed from the value; tabs stay.
void ApplyParameterLine(std::string_view line, GainSet& gains);
// Applies every line of a file's content (lines end at LF; a CR before the LF is dropped; a last
// line without a line end counts) on top of `gains`.
GainSet ParseParameterText(std::string_view content, GainSet gains);
// The fifteen keys in the order a file lists them, and the values of `gains` as a file writes
// them, in the same order.
std::array<std::string_view, 15> ParameterKeys();
std::array<std::string, 15> FormatParameterValues(const GainSet& gains);
// The fifteen lines of a parameter file, each ended by CR LF.
std::string FormatParameterText(const GainSet& gains);

}  // namespace kolvasko
