#include "terminal/link/SerialLink.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#endif

#include <array>
#include <cstdint>

namespace kolvasko {
namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr int kHandshakeBudget = 3;  // silent handshakes retried over the life of the process
constexpr int kMaxEmptyReads = 300;  // about 1.2 s of silence ends an attempt
// The longest reply an attempt holds, 1023 bytes, needs 1023 × 11 bit times (start, 8 data,
// parity, stop) at 115200 baud: 98 ms on the wire.
constexpr std::int64_t kLongestReplyMs = (1023 * 11 * 1000 + 115200 - 1) / 115200;
// An attempt also ends, as a time-out, this long after its write whatever still comes in: the
// longest reply and a few seconds of the robot's pauses on top. The silence limit alone would
// let a line that delivers a stray byte every second (a floating receive line, a wrong baud
// rate, a babbling device) hold the attempt until its buffer fills, some 17 minutes.
constexpr std::int64_t kAttemptLimitMs = kLongestReplyMs + 5000;
constexpr int kAttempts = 3;
constexpr std::int64_t kAfterWriteMs = 5;
constexpr std::int64_t kAfterAttemptMs = 2;
constexpr std::int64_t kAroundReconnectMs = 10;
constexpr std::int64_t kBeforeTimeOutMs = 1;
// The line the interpreter answers between a command's echo and its prompt when it refuses the
// command (a memory write it did not carry out); also the error text of a command refused at
// every attempt.
constexpr const char* kRefusal = "ERROR";

LinkFailure Failure(LinkFailure::Kind kind, const std::string& port = {},
                    wendrix::OpenError openError = wendrix::OpenError::None) {
  const bool denied = openError == wendrix::OpenError::PermissionDenied;
  return {kind, port, openError, denied ? OwningGroupName(port) : std::string()};
}

// The echo of a command: its text without CR, LF and ">".
std::string EchoText(std::string_view command) {
  std::string echo;
  for (const char c : command) {
    if (c != '\r' && c != '\n' && c != '>') echo += c;
  }
  return echo;
}

}  // namespace

DeviceAccess DeviceAccessOf(const std::string& path) {
  DeviceAccess access;
#ifdef _WIN32
  // Windows gives serial ports no owner or group; a port it refuses is one in use.
  static_cast<void>(path);
#else
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return access;
  access.known = true;
  access.mode = info.st_mode & 07777u;
  const passwd* user = getpwuid(info.st_uid);
  access.owner = user != nullptr ? user->pw_name : std::to_string(info.st_uid);
  const group* owner = getgrgid(info.st_gid);
  access.group = owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
  access.groupMayOpen = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
#endif
  return access;
}

std::string OwningGroupName(const std::string& path) {
#ifdef _WIN32
  static_cast<void>(path);
  return "";
#else
  const DeviceAccess access = DeviceAccessOf(path);
  if (!access.known) return "dialout";
  return access.groupMayOpen ? access.group : "";
#endif
}

HandshakeFailureCounter& HandshakeFailureCounter::Process() {
  static HandshakeFailureCounter counter;
  return counter;
}

wendrix::LineSettings SerialLink::TerminalLineSettings() {
  wendrix::LineSettings s;
  s.baudRate = 115200;
  s.dataBits = 8;
  s.parity = wendrix::Parity::Even;
  s.stopBits = 1;
  s.dtr = true;
  s.rts = true;
  s.timeouts = {2, 2, 2};
  return s;
}

std::unique_ptr<wendrix::SerialPort> SerialLink::OpenSerialPort(const std::string& name) {
  wendrix::OpenResult result = opener_.Open(name, TerminalLineSettings());
  lastOpenName_ = name;
  lastOpenError_ = result.error;
  return std::move(result.port);
}

LinkFailure SerialLink::LastOpenFailure() const {
  return Failure(LinkFailure::Kind::CannotOpen, lastOpenName_, lastOpenError_);
}

void SerialLink::SetPort(std::unique_ptr<wendrix::SerialPort> port) {
  std::lock_guard lock(portChange_);
  port_ = std::move(port);
  if (port_ && readsCancelled_) port_->CancelReads();
}

void SerialLink::ClosePort() { SetPort(nullptr); }

void SerialLink::CancelReads() {
  std::lock_guard lock(portChange_);
  readsCancelled_ = true;
  if (port_) port_->CancelReads();
}

void SerialLink::ResumeReads() {
  std::lock_guard lock(portChange_);
  readsCancelled_ = false;
}

void SerialLink::ExchangeWithHost(LinkHost& host, const std::function<void()>& exchange) {
  LinkHost* const own = host_;
  host_ = &host;
  exchange();
  host_ = own;
}

void SerialLink::ReopenPort() {
  ClosePort();
  if (!host_->PortChosen()) {
    host_->ShowLinkFailure(Failure(LinkFailure::Kind::NoPortChosen));
    return;
  }
  SetPort(OpenSerialPort(host_->SelectedPortName()));
}

// The command exchange with the robot's interpreter: connect with a handshake, and commands that
// complete on the robot's echo and its ">" prompt, retried by reconnecting.
void SerialLink::TogglePort() {
  if (port_) {
    ClosePort();
    host_->EnableOperationControls(true);
    return;
  }
  host_->EnableOperationControls(false);
  host_->TakeFormValues();
  if (!host_->PortChosen()) {
    host_->ShowLinkFailure(Failure(LinkFailure::Kind::NoPortChosen));
    host_->EnableOperationControls(true);
    return;
  }
  const std::string name = host_->SelectedPortName();
  SetPort(OpenSerialPort(name));
  if (!port_) {
    host_->ShowLinkFailure(LastOpenFailure());
    host_->EnableOperationControls(true);
    return;
  }
  for (;;) {
    port_->Write("\r\n\r\n");
    std::array<std::uint8_t, kBufferSize> reply{};
    // Any byte at all means the interpreter is awake, a damaged one too; a failed device counts
    // as silence.
    const int got = port_->Read(reply);
    if (got > 0 || got == wendrix::kReadLineError) {
      host_->EnableOperationControls(true);
      host_->ShowFormValues();
      return;
    }
    if (handshakeFailures_->Add() > kHandshakeBudget) {
      host_->ShowLinkFailure(Failure(LinkFailure::Kind::BoardSilent, name));
      ClosePort();
      host_->EnableOperationControls(true);
      return;
    }
  }
}

std::optional<std::string> SerialLink::SendCommand(std::string_view command) {
  const std::string echo = EchoText(command);
  std::array<std::uint8_t, kBufferSize> reply{};
  for (int attempt = 1;; ++attempt) {
    const std::int64_t attemptStart = clock_.NowMs();
    // After a failed reconnect there is no port: the attempt then meets only silence.
    if (port_) port_->Write(command);
    reply.fill(0);
    std::size_t fill = 0;
    std::size_t textEnd = 0;  // the accumulated reply ends at the first NUL byte
    bool echoSeen = false;
    std::size_t echoEnd = 0;  // where the reply after the echo begins
    int idle = 0;
    clock_.SleepMs(kAfterWriteMs);
    bool timedOut = false;
    bool refused = false;
    while (!timedOut && !refused) {
      std::uint8_t byte = 0;
      const int got = port_ ? port_->Read(std::span(&byte, 1)) : 0;
      const bool overLimit = clock_.NowMs() - attemptStart >= kAttemptLimitMs;
      // A byte that came damaged spoils the reply: the attempt ends as one that timed out and
      // the command goes again after a reconnect, as for a garbled reply.
      if (got == wendrix::kReadLineError) break;
      if (got <= 0) {
        timedOut = ++idle > kMaxEmptyReads || overLimit;
        continue;
      }
      idle = 0;
      reply[fill++] = byte;
      if (textEnd == fill - 1 && byte != 0) textEnd = fill;
      if (fill == kBufferSize) return "Buffer over";
      const std::string_view text(reinterpret_cast<const char*>(reply.data()), textEnd);
      bool complete = false;
      if (echo.empty()) {
        complete = byte == '>';
      } else if (!echoSeen) {
        const auto at = text.find(echo);
        echoSeen = at != std::string_view::npos;
        if (echoSeen) echoEnd = at + echo.size();
      } else if (byte == '>') {
        // The prompt after the echo completes the command, unless the interpreter refused it in
        // between: that attempt has failed as a silent one has, and is tried again.
        refused = text.substr(echoEnd).find(kRefusal) != std::string_view::npos;
        complete = !refused;
      }
      if (complete) {
        clock_.SleepMs(kAfterAttemptMs);
        return std::nullopt;
      }
      timedOut = overLimit;
    }
    if (attempt >= kAttempts) {
      clock_.SleepMs(kBeforeTimeOutMs);
      return refused ? kRefusal : "TimeOut";
    }
    ClosePort();
    clock_.SleepMs(kAroundReconnectMs);
    TogglePort();
    clock_.SleepMs(kAroundReconnectMs);
    clock_.SleepMs(kAfterAttemptMs);
  }
}

}  // namespace kolvasko
