#pragma once

#include <string>

#include "terminal/parameters/GainSet.h"

namespace kolvasko {

// The gains file beside a log, named after it: "run.csv" gives "run.gains.csv"; a log whose
// name does not end in ".csv" or ".CSV" gets ".gains.csv" appended.
std::string GainsLogPath(const std::string& logPath);
// The gains file's header, "Count" and the keys of a parameter file, and a row: the
// log's Count at the write and the values as a parameter file writes them. LF-ended, as the log.
std::string GainsLogHeader();
std::string GainsLogRow(int count, const GainSet& gains);

}  // namespace kolvasko
