#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/telemetry/TelemetryChannel.h"

namespace kolvasko {

class MainWindow;

// An open CSV log file: every line goes straight to the file with one write. Closing is
// destruction.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // False when the write failed (disk full, device removed).
  virtual bool Write(std::string_view line) = 0;
};

// Creates (or empties) the file at a path for one live view; null when it cannot be created.
using LogFileCreator = std::function<std::unique_ptr<LogFile>(const std::string& path)>;

// The platform's log file: created empty, opened for reading and writing and locked against
// every other opener while it is open.
std::unique_ptr<LogFile> CreateLogFile(const std::string& path);

// The header line and a data row of the CSV log, LF-ended; values as printf's "%f" gives them.
std::string LogHeader();
std::string LogRow(int count, const ChannelRow& newest);
// The row as a reading of its log line gives it back: each value rounded to six decimals.
ChannelRow RowAsLogged(const ChannelRow& row);

// The log path is usable when it contains ".csv" or ".CSV" anywhere (case-sensitive).
bool LogPathAccepted(const std::string& path);
// A chosen path without ".csv" or ".CSV" anywhere gets ".csv" appended.
std::string CompleteLogPath(const std::string& chosen);
// kIdBrowse "参照...": a save dialog for the log file; the chosen, completed path becomes the
// log file path and the text of kIdLogPath.
void BrowseLogFile(MainWindow& window);

// The CSV log of one live view: created when the graph window opens, one row per frame, closed
// when the window closes.
class SampleLog {
 public:
  // At most this many data rows per file (Count 0 to 65,532).
  static constexpr int kMaxRows = 65533;

  // Starts a live view's log: logging when `on`, creating the file at `path`. The command line,
  // which no row limit of the terminal binds, gives a limit of its own.
  void Open(bool on, const std::string& path, const LogFileCreator& create,
            int rowLimit = kMaxRows);
  // A frame's row (the header first); does nothing when logging is off, failed or full.
  void AppendRow(const ChannelRow& newest);
  void Close() { file_.reset(); }

  // The file could not be created or a write failed: nothing more is logged in this live view.
  bool Failed() const { return failed_; }
  // The file holds the most data rows it may: nothing more is logged in this live view.
  bool Full() const { return rows_ >= rowLimit_; }
  int RowsWritten() const { return rows_; }
  // The Count of the last data row, for what happened after it; 0 before the first row.
  // nullopt when no more rows are logged (logging off, failed or full).
  std::optional<int> LastRowCount() const;

 private:
  std::unique_ptr<LogFile> file_;
  bool on_ = false;
  bool failed_ = false;
  int rows_ = 0;  // data rows written; also the next row's Count
  int rowLimit_ = kMaxRows;
};

}  // namespace kolvasko
