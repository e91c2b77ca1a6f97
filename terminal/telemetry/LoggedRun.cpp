/*
 * Turns the text of a CSV log, and of the gains file beside it, back into the rows and writes of a
 * run. Both readers cut the content into lines and fields that are views into the caller's text,
 * compare the header, then check line after line and stop at the first that does not fit. The log
 * is read before the gains file, because the number of its rows bounds the Counts a write may
 * carry.
 */
#include "terminal/telemetry/LoggedRun.h"

#include <charconv>
#include <system_error>

#include "platform/Files.h"
#include "terminal/files/ParameterText.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"

namespace kolvasko {

namespace {

// The file's lines without their LF (or CR LF); a last line without an end counts, an empty
// last piece after the final LF does not.
std::vector<std::string_view> Lines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the last line
    // would be pushed forever.
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

// Every comma separates, so "1,,2" gives three fields with an empty middle one, and an empty line
// gives one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::string_view WithoutLineEnd(std::string_view line) {
  return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
}

// True only when the number takes up the whole text: "12x" leaves a rest, and a leading space or
// plus sign already stops from_chars.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

LogFileProblem Problem(std::size_t index, std::string reason) {
  return {static_cast<int>(index) + 1, std::move(reason)};
}

}  // namespace

SampleLogContent ReadSampleLog(std::string_view content) {
  SampleLogContent result;
  const std::vector<std::string_view> lines = Lines(content);
  if (lines.empty()) {
    result.problem = LogFileProblem{0, "the file is empty"};
    return result;
  }
  if (lines[0] != WithoutLineEnd(LogHeader())) {
    result.problem = Problem(0, "not the header of a telemetry log");
    return result;
  }
  result.rows.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Fields(lines[i]);
    // Checked before the fields are indexed below: nine channels and the Count make ten fields.
    if (fields.size() != 1 + kChannelCount) {
      result.problem = Problem(i, "expected " + std::to_string(1 + kChannelCount) + " fields");
      return result;
    }
    int count = 0;
    // The header is line index 0, so index 1 must hold Count 0 and index 5 Count 4; a lost,
    // doubled or reordered row is refused here.
    if (!ParseWhole(fields[0], count) || count != static_cast<int>(i) - 1) {
      result.problem = Problem(i, "expected Count " + std::to_string(i - 1));
      return result;
    }
    ChannelRow row{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
      if (!ParseWhole(fields[static_cast<std::size_t>(1 + channel)], row[channel])) {
        result.problem = Problem(
            i, "not a number in " + std::string(kChannels[static_cast<std::size_t>(channel)].name));
        return result;
      }
    }
    result.rows.push_back(row);
  }
  return result;
}

GainsLogContent ReadGainsLog(std::string_view content, std::size_t logRows) {
  GainsLogContent result;
  const std::vector<std::string_view> lines = Lines(content);
  if (lines.empty() || lines[0] != WithoutLineEnd(GainsLogHeader())) {
    result.problem = Problem(0, "not the header of a gains file");
    return result;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Fields(lines[i]);
    LoggedWrite write;
    if (fields.size() != 1 + write.values.size()) {
      result.problem =
          Problem(i, "expected " + std::to_string(1 + write.values.size()) + " fields");
      return result;
    }
    // Starting from 0 refuses a negative Count on the first write too, so the cast below gets no
    // negative value. An equal Count passes, since one frame may take several writes. For a log of
    // 3 rows, Counts 0, 2, 2 are accepted and 3 is refused.
    const int previous = result.writes.empty() ? 0 : result.writes.back().count;
    if (!ParseWhole(fields[0], write.count) || write.count < previous ||
        static_cast<std::size_t>(write.count) >= logRows) {
      result.problem = Problem(i, "Count is not a row of the log after the previous write");
      return result;
    }
    // The parsed number serves only as a check; the text itself is kept, so the gains stay digit
    // for digit as the file has them.
    for (std::size_t field = 0; field < write.values.size(); ++field) {
      double value = 0.0;
      if (!ParseWhole(fields[1 + field], value)) {
        result.problem = Problem(i, "not a number in " + std::string(ParameterKeys()[field]));
        return result;
      }
      write.values[field] = std::string(fields[1 + field]);
    }
    result.writes.push_back(std::move(write));
  }
  return result;
}

LoggedRunFile ReadLoggedRun(const std::string& logPath,
                            const std::optional<std::string>& gainsPath) {
  LoggedRunFile result;
  // Drops whatever was read so far, so a problem never comes with half a run: a bad gains file
  // also discards the log's rows.
  const auto fail = [&result](const std::string& path, LogFileProblem problem) {
    result.run = {};
    result.problem = std::move(problem);
    result.problemPath = path;
    return result;
  };
  const std::optional<std::string> log = wendrix::ReadWholeFile(logPath, wendrix::ReadLock::None);
  if (!log) return fail(logPath, {0, "the file cannot be read"});
  SampleLogContent samples = ReadSampleLog(*log);
  if (samples.problem) return fail(logPath, *samples.problem);
  result.run.rows = std::move(samples.rows);
  if (!gainsPath) return result;
  const std::optional<std::string> gains =
      wendrix::ReadWholeFile(*gainsPath, wendrix::ReadLock::None);
  if (!gains) return fail(*gainsPath, {0, "the file cannot be read"});
  GainsLogContent writes = ReadGainsLog(*gains, result.run.rows.size());
  if (writes.problem) return fail(*gainsPath, *writes.problem);
  result.run.writes = std::move(writes.writes);
  return result;
}

}  // namespace kolvasko
