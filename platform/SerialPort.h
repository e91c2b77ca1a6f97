#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace wendrix {

// Read time-out rule of a port: a read of n bytes returns when n bytes have come, when more than
// `intervalMs` pass after a received byte without another, or when `constantMs` +
// `multiplierMs` × n have passed since the read began, with what has come (possibly nothing).
struct ReadTimeouts {
  int intervalMs = 0;
  int multiplierMs = 0;
  int constantMs = 0;
};

enum class Parity { None, Even, Odd };

// What Read returns when a byte of the answer came with a parity or framing error (or a break):
// the answer cannot be trusted, but the port stays usable.
inline constexpr int kReadLineError = -2;

// Everything an open applies to the line. Bytes pass unchanged (raw 8-bit transfer); a byte
// received with a parity or framing error fails the read that meets it (kReadLineError).
struct LineSettings {
  int baudRate = 115200;
  int dataBits = 8;
  Parity parity = Parity::None;
  int stopBits = 1;
  bool dtr = false;  // DTR held on while the port is open
  bool rts = false;  // RTS held on while the port is open
  ReadTimeouts timeouts;
};

// An open serial device. Closing is destruction.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Writes every byte (no time-out); false when the device failed (for example a hang-up).
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Reads up to buffer.size() bytes under the port's read time-out rule. Returns the number of
  // bytes received, 0 when nothing came in time, -1 when the device failed (hang-up, removed
  // adapter): a failed read is never reported as an empty one; or kReadLineError when a byte
  // came damaged: the rest of that answer (up to the read's gap or end) is taken and dropped.
  virtual int Read(std::span<std::uint8_t> buffer) = 0;
  // Makes reads stop waiting, for a stop that must not wait out a read's time-out before it
  // closes the port: a read blocked now returns at once, and so does every later one, with the
  // bytes it has taken so far (possibly none). Safe to call from another thread while one reads.
  // A port that cannot be woken keeps this default, and its reads end by their time-outs.
  virtual void CancelReads() {}
  // Waits until every byte written has left the port: Write returns while a long write is still
  // queued in the driver, so a read's time-out that should count from the end of sending begins
  // after this. False when the device failed. A port whose writes are sent by the time Write
  // returns has nothing to wait for.
  virtual bool Drain() { return true; }

  bool Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
};

enum class OpenError {
  None,
  NotFound,
  Busy,
  PermissionDenied,
  PathTooLong,
  NotASerialDevice,  // a regular file, a directory, a FIFO, a device that is no terminal
  Settings,
  Other
};

struct OpenResult {
  std::unique_ptr<SerialPort> port;  // null when the open failed
  OpenError error = OpenError::None;
};

// Opens serial devices by name; the seam between the programs' logic and the platform.
class PortOpener {
 public:
  virtual ~PortOpener() = default;
  virtual OpenResult Open(const std::string& name, const LineSettings& settings) = 0;
};

}  // namespace wendrix
