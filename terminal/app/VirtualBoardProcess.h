#pragma once

#include <QProcess>
#include <QString>
#include <string>

namespace kolvasko {

// The virtual board of `Kolvasko --sim`: the wendrix-sim program run as a child process for as
// long as this object lives. The board's input is a pipe from the terminal; when it closes, as it
// does with the terminal's end of any kind, the board ends too.
class VirtualBoardProcess {
 public:
  VirtualBoardProcess() = default;
  // Ends the board and waits for it.
  ~VirtualBoardProcess();
  VirtualBoardProcess(const VirtualBoardProcess&) = delete;
  VirtualBoardProcess& operator=(const VirtualBoardProcess&) = delete;

  // Starts `program` (no shell) and waits until it has printed its device path. With a
  // `demoFolder`, the board first writes the files of a romburn demo there. False, with `error`,
  // when the program cannot be started, or ends or falls silent before it has told its device.
  // With a `replayLog`, the board answers telemetry requests with that log's rows.
  bool Start(const QString& program, const QString& demoFolder, std::string& error,
             const QString& replayLog = QString());

  const std::string& DevicePath() const { return devicePath_; }
  // The demo's files; empty without a demo folder.
  const std::string& TransferProgram() const { return transferProgram_; }
  const std::string& DemoFirmware() const { return demoFirmware_; }
  qint64 ProcessId() const { return process_.processId(); }

 private:
  // The next line the board prints, without its line end; nothing when it ended or stayed
  // silent first.
  bool ReadLine(std::string& line);

  QProcess process_;
  std::string devicePath_;
  std::string transferProgram_;
  std::string demoFirmware_;
};

}  // namespace kolvasko
