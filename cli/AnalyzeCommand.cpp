/*
 * Cuts a logged run into measured segments and shows them as a padded text table or as JSON.
 * AnalyzeCommand picks the gains file, has the log and gains read, and passes the rows and writes
 * to AnalyseRun. The resulting list goes either through PrintTable to the output stream or through
 * SegmentJson into the run's record. Segment numbers count from 1 in both forms, while the indexes
 * behind them count from 0.
 */
#include "cli/AnalyzeCommand.h"

#include <filesystem>

#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "terminal/analysis/SegmentAnalysis.h"
#include "terminal/analysis/SegmentTable.h"
#include "terminal/files/ParameterText.h"
#include "terminal/telemetry/GainsLog.h"

namespace wendrix::cli {

namespace {

using kolvasko::SegmentMetrics;
using kolvasko::Verdict;

// Null stands for no verdict. SegmentJson tests for it, and VerdictText must rule kNone out first,
// since a std::string cannot be built from null.
const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kBetter:
      return "better";
    case Verdict::kWorse:
      return "worse";
    case Verdict::kSame:
      return "same";
    case Verdict::kNone:
      break;
  }
  return nullptr;
}

std::string ChangesText(const SegmentMetrics& segment) {
  if (!segment.write) return "-";
  // Asked before the list of changes: without known earlier gains, an empty list would wrongly
  // read as "none".
  if (!segment.gainsBeforeKnown) return "first write";
  if (segment.changes.empty()) return "none";
  std::string text;
  for (const kolvasko::GainChange& change : segment.changes) {
    text.append(text.empty() ? "" : ", ")
        .append(change.key + " " + change.before + " -> " + change.after);
  }
  return text;
}

std::string VerdictText(const SegmentMetrics& segment) {
  if (!segment.measured) return "too short";
  if (segment.verdict == Verdict::kNone) return "-";
  // comparedWith is an index from 0, so 1 here reads "better than 2", matching the segment column.
  return std::string(VerdictName(segment.verdict)) + " than " +
         std::to_string(segment.comparedWith + 1) + " (" + kolvasko::NoiseBandText(segment) + ")";
}

// Characters, not bytes, so that a "±" takes one column.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "±" is C2 B1: C2 counts, B1
  // does not, which gives one column.
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// One line per segment, columns padded to the widest cell.
void PrintTable(const std::vector<SegmentMetrics>& segments, std::ostream& out) {
  std::vector<std::vector<std::string>> rows = {
      {"segment", "start_s", "length_s", "no_data", "angle_mean", "angle_rms", "angle_p-p",
       "rocking_Hz", "rocking_amp", "effort_rms", "drift_L", "drift_R", "verdict", "changes"}};
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto numbers = kolvasko::SegmentNumberCells(segments[i], i);
    std::vector<std::string> row(numbers.begin(), numbers.end());
    row.push_back(VerdictText(segments[i]));
    row.push_back(ChangesText(segments[i]));
    rows.push_back(std::move(row));
  }
  // Sized by the 14 headings, so a row must not have more cells: 12 from SegmentNumberCells, then
  // verdict and changes.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The width is the maximum over these same rows, so the subtraction cannot go below zero.
      // "1" under "segment" gets 7 - 1 + 2 = 8 spaces; the last cell gets none.
      if (c + 1 < row.size()) line.append(widths[c] - Columns(row[c]) + 2, ' ');
    }
    out << line << '\n';
  }
}

nlohmann::ordered_json SegmentJson(const SegmentMetrics& s, std::size_t index) {
  nlohmann::ordered_json json = {
      {"segment", index + 1},  {"first_count", s.firstRow},
      {"rows", s.rows},        {"start_s", s.startSeconds},
      {"length_s", s.seconds}, {"ticks_without_data", s.ticksWithoutData}};
  if (s.write) {
    nlohmann::ordered_json gains = nlohmann::ordered_json::object();
    const auto keys = kolvasko::ParameterKeys();
    // Keys and values are paired by position, so both must keep the same parameter order.
    for (std::size_t field = 0; field < keys.size(); ++field) {
      gains[std::string(keys[field])] = s.write->values[field];
    }
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const kolvasko::GainChange& change : s.changes) {
      changes.push_back({{"key", change.key}, {"before", change.before}, {"after", change.after}});
    }
    json["write"] = {
        {"gains", gains}, {"gains_before_known", s.gainsBeforeKnown}, {"changes", changes}};
  } else {
    json["write"] = nullptr;
  }
  json["measured"] = s.measured;
  // A segment not measured ends here, without the angle, rocking, effort, drift and verdict keys;
  // readers must look at "measured" first.
  if (!s.measured) return json;
  json["angle_mean"] = s.angleMean;
  json["angle_rms"] = s.angleRms;
  json["angle_peak_to_peak"] = s.anglePeakToPeak;
  // An absent value becomes null, so it cannot be mistaken for a measured 0.
  const auto number = [](const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nullptr;
  };
  json["rocking_hz"] = s.oscillation ? nlohmann::ordered_json(s.oscillation->hertz) : nullptr;
  json["rocking_amplitude"] =
      s.oscillation ? nlohmann::ordered_json(s.oscillation->amplitude) : nullptr;
  json["effort_rms"] = number(s.effortRms);
  json["drift_left"] = number(s.driftLeft);
  json["drift_right"] = number(s.driftRight);
  // Without a verdict, "compared_with" and the noise keys are left out, not set to null.
  if (const char* verdict = VerdictName(s.verdict)) {
    json["verdict"] = verdict;
    json["compared_with"] = s.comparedWith + 1;
    json["angle_noise"] = s.angleNoise;
    json["effort_noise"] = number(s.effortNoise);
  } else {
    json["verdict"] = nullptr;
  }
  return json;
}

}  // namespace

int AnalyzeCommand(const AnalyzeRequest& request, const CommonOptions& options,
                   CliEnvironment& env) {
  std::optional<std::string> gains = request.gains;
  if (!gains) {
    const std::string beside = kolvasko::GainsLogPath(request.log);
    std::error_code error;
    // The error_code form does not throw; a failed check counts as no gains file. A file named in
    // the request skips this check and goes to the reader as given.
    if (std::filesystem::exists(beside, error)) gains = beside;
  }
  const kolvasko::LoggedRunFile file = kolvasko::ReadLoggedRun(request.log, gains);
  if (file.problem) {
    Complain(env,
             file.problem->line > 0
                 ? Format(kCliRunFileLine, {file.problemPath, std::to_string(file.problem->line),
                                            file.problem->reason})
                 : Format(kCliRunFile, {file.problemPath, file.problem->reason}));
    return kExitFile;
  }
  const std::vector<SegmentMetrics> segments = kolvasko::AnalyseRun(file.run.rows, file.run.writes);
  // JSON is only stored in the record here, not printed.
  if (options.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < segments.size(); ++i) list.push_back(SegmentJson(segments[i], i));
    env.record.fields["log"] = request.log;
    env.record.fields["gains"] = gains ? nlohmann::ordered_json(*gains) : nullptr;
    env.record.fields["segments"] = list;
  } else {
    PrintTable(segments, env.out);
  }
  return kExitDone;
}

}  // namespace wendrix::cli
