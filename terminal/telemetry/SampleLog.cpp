/*
 * Formats a live view's rows as CSV text and hands them line by line to a log file.
 * SampleLog::Open resets all state and gets the file from the creator it is passed; AppendRow then
 * puts the header before the first row. Once a write has failed, no further row is tried until the
 * next Open.
 */
#include "terminal/telemetry/SampleLog.h"

#include <charconv>
#include <utility>

#include "platform/Files.h"
#include "terminal/text/NumberText.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

namespace {

class PosixLogFile final : public LogFile {
 public:
  explicit PosixLogFile(wendrix::FileDescriptor file) : file_(std::move(file)) {}

  bool Write(std::string_view line) override { return wendrix::WriteAll(file_.Get(), line); }

 private:
  wendrix::FileDescriptor file_;
};

}  // namespace

std::unique_ptr<LogFile> CreateLogFile(const std::string& path) {
  wendrix::FileDescriptor file = wendrix::CreateLockedEmptyFile(path);
  if (!file.IsOpen()) return nullptr;
  return std::make_unique<PosixLogFile>(std::move(file));
}

std::string LogHeader() {
  std::string header = "Count";
  for (const ChannelSpec& channel : kChannels) header.append(",").append(channel.name);
  return header + "\n";
}

std::string LogRow(int count, const ChannelRow& newest) {
  std::string row = std::to_string(count);
  for (const double value : newest) row.append(",").append(FormatFixed(value, 6));
  return row + "\n";
}

// Formats and parses each value with the log's own six decimals, so 0.1234567 becomes 0.123457,
// just as a reader of the file gets it.
ChannelRow RowAsLogged(const ChannelRow& row) {
  ChannelRow logged{};
  for (int channel = 0; channel < kChannelCount; ++channel) {
    const std::string text = FormatFixed(row[channel], 6);
    if (std::from_chars(text.data(), text.data() + text.size(), logged[channel]).ec !=
        std::errc()) {
      // A text that does not parse leaves the value unrounded instead of 0.
      logged[channel] = row[channel];
    }
  }
  return logged;
}

bool LogPathAccepted(const std::string& path) {
  return path.find(".csv") != std::string::npos || path.find(".CSV") != std::string::npos;
}

std::string CompleteLogPath(const std::string& chosen) {
  // "run.csv.bak" stays as it is, while "run.Csv" becomes "run.Csv.csv".
  return LogPathAccepted(chosen) ? chosen : chosen + ".csv";
}

void BrowseLogFile(MainWindow& window) {
  FileDialogRequest request;
  request.save = true;
  request.filter = "CSV Files (*.csv)|*.csv;||";
  request.confirmOverwrite = true;
  request.completeName = CompleteLogPath;
  window.TakeFormValues();
  const std::optional<std::string> chosen = window.Ui().ChooseFile(request);
  if (!chosen) return;
  // Completing a path that is already complete changes nothing, so this holds whether or not the
  // dialog applied completeName.
  const std::string path = CompleteLogPath(*chosen);
  window.LogFilePath() = path;
  window.Values().logPathText = path;
  window.ShowFormValues();
}

void SampleLog::Open(bool on, const std::string& path, const LogFileCreator& create, int rowLimit) {
  // The previous file is closed before the new one is created, so its lock cannot stand in the way
  // when the path is the same.
  file_.reset();
  on_ = on;
  rowLimit_ = rowLimit;
  failed_ = false;
  rows_ = 0;
  if (!on_) return;
  file_ = create(path);
  failed_ = file_ == nullptr;
}

std::optional<int> SampleLog::LastRowCount() const {
  if (!on_ || failed_ || Full()) return std::nullopt;
  return rows_ > 0 ? rows_ - 1 : 0;
}

void SampleLog::AppendRow(const ChannelRow& newest) {
  if (!on_ || failed_ || Full()) return;
  // A failed header write does not stop this frame's row from being tried.
  if (rows_ == 0 && !file_->Write(LogHeader())) failed_ = true;
  if (!file_->Write(LogRow(rows_, newest))) {
    failed_ = true;
    return;
  }
  // Counted only after the row's write succeeded, so the next row's Count follows the last one
  // written.
  ++rows_;
}

}  // namespace kolvasko
