#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/telemetry/SampleLog.h"

namespace kolvasko::testing {

// A log file that keeps its lines in memory: every line written goes to the end of `lines`.
class RecordingLogFile final : public LogFile {
 public:
  explicit RecordingLogFile(std::vector<std::string>& lines) : lines_(lines) {}
  bool Write(std::string_view line) override {
    lines_.emplace_back(line);
    return true;
  }

 private:
  std::vector<std::string>& lines_;
};

// Creates a RecordingLogFile into `lines` at whatever path is asked for.
inline LogFileCreator RecordInto(std::vector<std::string>& lines) {
  return [&lines](const std::string&) { return std::make_unique<RecordingLogFile>(lines); };
}

}  // namespace kolvasko::testing
