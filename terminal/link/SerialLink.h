#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "terminal/link/LinkHost.h"

namespace kolvasko {

// Who may open the device at `path`, as its owner and mode say.
struct DeviceAccess {
  bool known = false;  // false when the device cannot be looked at
  std::string owner;   // the owning user's name
  std::string group;   // the owning group's name
  unsigned mode = 0;   // the permission bits
  // The owning group may read and write it: joining that group lets a user open it.
  bool groupMayOpen = false;
};
DeviceAccess DeviceAccessOf(const std::string& path);

// The group a user must join to open the device at `path`: its owning group when the mode lets
// that group read and write; empty when joining no group helps (a device only its owner may
// use); "dialout", the usual owner of serial devices, when the device cannot be looked at.
std::string OwningGroupName(const std::string& path);

// The count of connect handshakes that met silence. One counter serves the whole process and is
// never reset, so the retry budget it grants is spent once per run of the terminal.
class HandshakeFailureCounter {
 public:
  // The process's counter.
  static HandshakeFailureCounter& Process();
  int Count() const { return count_; }
  int Add() { return ++count_; }

 private:
  int count_ = 0;
};

// The terminal's one serial port (PortHandle) and the operations that open, close and talk
// through it: the command exchange with the robot's interpreter.
class SerialLink {
 public:
  SerialLink(LinkHost& host, wendrix::PortOpener& opener, wendrix::Clock& clock)
      : host_(&host), opener_(opener), clock_(clock) {}

  // The line settings of every open: 115200 baud, 8 data bits, even parity, one stop bit, DTR and
  // RTS on, read time-outs of 2 ms between bytes and 2 + 2 × n ms in all.
  static wendrix::LineSettings TerminalLineSettings();

  // PortHandle: the open port, or null when closed.
  wendrix::SerialPort* Port() const { return port_.get(); }
  wendrix::Clock& TimeSource() { return clock_; }

  // Opens `name` with the terminal's line settings; null when it cannot be opened. The reason
  // of the last failed open is kept for the connect's error box.
  std::unique_ptr<wendrix::SerialPort> OpenSerialPort(const std::string& name);
  // Closes PortHandle if it is open; PortHandle is null afterwards.
  void ClosePort();
  // Connects (open the selected port and handshake) when closed, disconnects when open.
  void TogglePort();
  // Sends one command and waits for its echo and the prompt, reconnecting between attempts.
  // nullopt on success, else the error text "TimeOut", "Buffer over" or "ERROR". An attempt ends
  // on the prompt after the echo, its silence limit or a full buffer; a prompt after the echo
  // with "ERROR" between them (the interpreter refused the command) ends it as failed, like a
  // silent one, so the three attempts bound a robot that refuses everything. "ERROR" before the
  // echo, or for a command without echo, is text like any other.
  std::optional<std::string> SendCommand(std::string_view command);
  // Opens the selected port again, without handshake (telemetry side).
  void ReopenPort();
  // Why the last open failed: a reopen tells its host nothing, so a host that reports it asks.
  LinkFailure LastOpenFailure() const;

  // Runs `exchange` with `host` in place of the link's own host, for an exchange on a thread
  // that must not touch the window: a reconnect between attempts then asks `host` for the port
  // and tells it its errors.
  void ExchangeWithHost(LinkHost& host, const std::function<void()>& exchange);
  // From any thread, to end another thread's exchange without waiting: the read waiting now
  // returns at once, and so does every read of every port the link opens until ResumeReads.
  void CancelReads();
  void ResumeReads();

  // Test-only: counts silent handshakes in `counter` instead of the process's counter, so each
  // test starts from a fresh budget.
  void UseHandshakeFailureCounterForTesting(HandshakeFailureCounter& counter) {
    handshakeFailures_ = &counter;
  }

 private:
  // Every change of PortHandle goes through here, under the lock CancelReads takes.
  void SetPort(std::unique_ptr<wendrix::SerialPort> port);

  LinkHost* host_;
  wendrix::PortOpener& opener_;
  wendrix::Clock& clock_;
  std::unique_ptr<wendrix::SerialPort> port_;
  std::string lastOpenName_;
  // Taken by a change of PortHandle and by CancelReads, which may come from another thread.
  std::mutex portChange_;
  bool readsCancelled_ = false;
  wendrix::OpenError lastOpenError_ = wendrix::OpenError::None;
  HandshakeFailureCounter* handshakeFailures_ = &HandshakeFailureCounter::Process();
};

}  // namespace kolvasko
