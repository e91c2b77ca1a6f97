/*
 * Names the gains file beside a log and builds its comma-separated header and rows as text;
 * writing them is left to the caller.
 */
#include "terminal/telemetry/GainsLog.h"

#include "terminal/files/ParameterText.h"

namespace kolvasko {

std::string GainsLogPath(const std::string& logPath) {
  for (const char* extension : {".csv", ".CSV"}) {
    if (logPath.ends_with(extension)) {
      // Both endings are four characters long, and their case is kept: "RUN.CSV" gives
      // "RUN.gains.CSV".
      return logPath.substr(0, logPath.size() - 4) + ".gains" + extension;
    }
  }
  return logPath + ".gains.csv";
}

std::string GainsLogHeader() {
  std::string header = "Count";
  for (const std::string_view key : ParameterKeys()) header.append(",").append(key);
  return header + "\n";
}

std::string GainsLogRow(int count, const GainSet& gains) {
  std::string row = std::to_string(count);
  for (const std::string& value : FormatParameterValues(gains)) row.append(",").append(value);
  return row + "\n";
}

}  // namespace kolvasko
