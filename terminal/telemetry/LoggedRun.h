#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/parameters/ParameterFields.h"
#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

// A write of a logged run, from its gains file: the log's Count at the write (the row whose
// frame took it) and the gains as a parameter file writes them, in the order of ParameterKeys().
struct LoggedWrite {
  int count = 0;
  std::array<std::string, kParameterFieldCount> values;
  bool operator==(const LoggedWrite&) const = default;
};

// Why a log or gains file cannot be read: the line (from 1; 0 for the whole file) and what is
// wrong with it.
struct LogFileProblem {
  int line = 0;
  std::string reason;
};

// A run as a live view (or `wendrix log`) logged it: one row per tick, Count 0, 1, 2 … in
// order, and the writes made during it.
struct LoggedRun {
  std::vector<ChannelRow> rows;
  std::vector<LoggedWrite> writes;
};

// The rows of a CSV log exactly as LogHeader and LogRow write them; a CR before a line's LF is
// passed over (a spreadsheet may save it so). Anything else, a foreign CSV among it, is refused
// with its line: nothing is guessed.
struct SampleLogContent {
  std::vector<ChannelRow> rows;
  std::optional<LogFileProblem> problem;
};
SampleLogContent ReadSampleLog(std::string_view content);

// The rows of a gains file exactly as GainsLogHeader and GainsLogRow write them, for a log of
// `logRows` rows: every Count names one of its rows, and Counts never go down.
struct GainsLogContent {
  std::vector<LoggedWrite> writes;
  std::optional<LogFileProblem> problem;
};
GainsLogContent ReadGainsLog(std::string_view content, std::size_t logRows);

// A logged run from its files. The gains file is optional: a run without writes has none.
struct LoggedRunFile {
  LoggedRun run;
  std::optional<LogFileProblem> problem;
  std::string problemPath;  // the file the problem is in
};
LoggedRunFile ReadLoggedRun(const std::string& logPath,
                            const std::optional<std::string>& gainsPath);

}  // namespace kolvasko
