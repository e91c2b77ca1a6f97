#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace wendrix::testing {

// The far end of a serial line on virtual time: a scripted board. Everything the program
// writes is recorded and handed to `onWrite`, which answers with Send(). It outlives the opens
// and closes of the program's ports.
class FakeLine {
 public:
  explicit FakeLine(VirtualClock& clock) : clock_(clock) {}

  // Queues bytes for the program: the first arrives `delayMs` from now, each next `gapMs` later.
  void Send(std::span<const std::uint8_t> bytes, std::int64_t delayMs = 0, std::int64_t gapMs = 0);
  void Send(std::string_view text, std::int64_t delayMs = 0, std::int64_t gapMs = 0);
  // Queues one byte that arrives with a parity or framing error, as the driver reports it.
  void SendDamaged(std::uint8_t byte, std::int64_t delayMs = 0);
  // The adapter is pulled out: reads and writes of every open port fail from now on.
  void HangUp() { hungUp_ = true; }

  // Line time of one written byte, in microseconds. 0: written bytes are on the line at once.
  // Otherwise a write returns at once, as on a real device, its bytes leave one after another
  // behind those still queued, and Drain() waits on the virtual clock until the last has left.
  std::int64_t byteTimeUs = 0;
  // When byte `index` of the latest write has left the port (virtual milliseconds, rounded up).
  std::int64_t LeftAtMs(std::size_t index) const;

  std::function<void(std::span<const std::uint8_t>)> onWrite;
  std::vector<std::uint8_t> written;              // every byte written, across opens
  std::vector<std::vector<std::uint8_t>> writes;  // each write on its own
  int opens = 0;
  int closes = 0;
  int drains = 0;

  std::string WrittenText() const { return std::string(written.begin(), written.end()); }
  VirtualClock& TimeSource() { return clock_; }

 private:
  friend class FakeSerialPort;
  struct Arrival {
    std::int64_t atMs;
    std::uint8_t byte;
    bool damaged = false;
  };
  VirtualClock& clock_;
  std::deque<Arrival> incoming_;
  bool hungUp_ = false;
  std::int64_t lastWriteStartUs_ = 0;  // when the latest write began to leave
  std::int64_t outputEndUs_ = 0;       // when the last byte written will have left
};

// One open of a FakeLine, reading under the given time-out rule on the line's virtual clock.
class FakeSerialPort final : public SerialPort {
 public:
  FakeSerialPort(FakeLine& line, ReadTimeouts timeouts);
  ~FakeSerialPort() override { ++line_.closes; }
  bool Write(std::span<const std::uint8_t> bytes) override;
  // A cancelled read takes no more bytes and lets no virtual time pass. A damaged byte fails
  // the read (kReadLineError) once the rest of its answer is taken, as the real ports do.
  int Read(std::span<std::uint8_t> buffer) override;
  void CancelReads() override { cancelled_ = true; }
  bool Drain() override;
  using SerialPort::Write;

 private:
  FakeLine& line_;
  ReadTimeouts timeouts_;
  std::atomic<bool> cancelled_{false};
};

// Opens FakeSerialPorts on one line; names in `refused` fail with their error.
class FakePortOpener final : public PortOpener {
 public:
  explicit FakePortOpener(FakeLine& line) : line_(line) {}
  OpenResult Open(const std::string& name, const LineSettings& settings) override;

  std::map<std::string, OpenError> refused;
  std::vector<std::string> openedNames;
  LineSettings lastSettings;

 private:
  FakeLine& line_;
};

}  // namespace wendrix::testing
