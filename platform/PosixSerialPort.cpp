#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/LineErrorMarks.h"

namespace wendrix {
namespace {

constexpr std::size_t kMaxPathLength = 1023;

std::int64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Waits until the device is readable, `deadlineUs` passes or the wake-up descriptor is
// signalled. Returns 1 readable, 0 time-out or woken, -1 hang-up or error.
int WaitReadable(int fd, int wakeFd, std::int64_t deadlineUs) {
  for (;;) {
    const std::int64_t left = deadlineUs - MonotonicMicros();
    if (left <= 0) return 0;
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    const int r = ppoll(p, 2, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0 || (p[1].revents & POLLIN)) return 0;
    if (p[0].revents & POLLIN) return 1;
    return -1;  // POLLHUP or POLLERR without data: the device went away
  }
}

// Gives up a device held exclusively. The exclusive mode is cleared first: the driver keeps it
// past close() while the other side of a pseudo-terminal stays open (a virtual board, a bridge
// daemon), and then nobody but root could open the device again.
void CloseExclusive(int fd) {
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  close(fd);
}

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort(int fd, int wakeFd, ReadTimeouts timeouts)
      : fd_(fd), wakeFd_(wakeFd), timeouts_(timeouts) {}
  ~PosixSerialPort() override {
    close(wakeFd_);
    CloseExclusive(fd_);
  }

  bool Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{fd_, POLLOUT, 0};
          if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
          if (p.revents & (POLLERR | POLLHUP)) return false;
          continue;
        }
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Drain() override {
    while (tcdrain(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  int Read(std::span<std::uint8_t> buffer) override {
    const std::int64_t start = MonotonicMicros();
    const std::int64_t total = (static_cast<std::int64_t>(timeouts_.constantMs) +
                                static_cast<std::int64_t>(timeouts_.multiplierMs) *
                                    static_cast<std::int64_t>(buffer.size())) *
                               1000;
    const std::int64_t totalDeadline = start + total;
    std::size_t got = 0;
    bool received = false;
    bool lineError = false;
    while (got < buffer.size()) {
      std::int64_t deadline = totalDeadline;
      if (received) {
        // The gap rule: more than the interval after the last received byte ends the read.
        const std::int64_t gapDeadline = MonotonicMicros() + timeouts_.intervalMs * 1000 + 1;
        if (gapDeadline < deadline) deadline = gapDeadline;
      }
      const int w = WaitReadable(fd_, wakeFd_, deadline);
      if (w == 0) break;
      if (w < 0) return got > 0 || lineError ? Result(got, lineError) : -1;
      const ssize_t n = read(fd_, buffer.data() + got, buffer.size() - got);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return got > 0 || lineError ? Result(got, lineError) : -1;
      }
      if (n == 0) return got > 0 || lineError ? Result(got, lineError) : -1;  // end of file
      received = true;
      const auto raw = std::span(buffer.data() + got, static_cast<std::size_t>(n));
      got += marks_.Decode(raw, buffer.data() + got, lineError);
      // After a damaged byte the rest of the answer is taken and dropped with it, so that it is
      // not read as the next one.
      if (lineError) got = 0;
    }
    return Result(got, lineError);
  }

  void CancelReads() override {
    // The count is never read back, so the descriptor stays readable and no read waits again.
    const std::uint64_t one = 1;
    static_cast<void>(write(wakeFd_, &one, sizeof one));
  }

 private:
  static int Result(std::size_t got, bool lineError) {
    return lineError ? kReadLineError : static_cast<int>(got);
  }

  int fd_;
  int wakeFd_;  // an eventfd polled beside the device; signalled, it ends every wait
  ReadTimeouts timeouts_;
  LineErrorMarks marks_;  // the driver marks damaged bytes (INPCK, PARMRK)
};

OpenError ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return OpenError::NotFound;
    case EBUSY:
    case EAGAIN:
      return OpenError::Busy;
    case EACCES:
    case EPERM:
      return OpenError::PermissionDenied;
    case ENAMETOOLONG:
      return OpenError::PathTooLong;
    case EISDIR:
      return OpenError::NotASerialDevice;
    default:
      return OpenError::Other;
  }
}

// A pseudo-terminal refuses a tcsetattr that changes nothing it can hold (EINVAL); what counts
// is whether the device now keeps what we asked for.
bool SettingsInForce(int fd, const termios& wanted) {
  termios now{};
  if (tcgetattr(fd, &now) != 0) return false;
  return cfgetispeed(&now) == cfgetispeed(&wanted) && cfgetospeed(&now) == cfgetospeed(&wanted) &&
         (now.c_cflag & CSTOPB) == (wanted.c_cflag & CSTOPB) &&
         (now.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (now.c_oflag & OPOST) == 0;
}

void SetModemLine(int fd, int bit, bool on) {
  // Pseudo-terminals have no modem lines (ENOTTY); nothing depends on them there.
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

void RequestLowLatency(int fd) {
  serial_struct ss{};
  if (ioctl(fd, TIOCGSERIAL, &ss) == 0) {
    ss.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &ss);
  }
}

}  // namespace

std::optional<speed_t> TermiosSpeed(int bitRate) {
  switch (bitRate) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return std::nullopt;
  }
}

termios BuildTermios(const termios& current, const LineSettings& settings) {
  termios t = current;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | ISTRIP | IGNBRK | BRKINT |
                                      INLCR | IGNCR | ICRNL);
  // The driver marks a byte received with a parity or framing error, and a break, instead of
  // handing it on as good: the read that meets one fails (see LineErrorMarks).
  t.c_iflag |= INPCK | PARMRK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (settings.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (settings.parity != Parity::None) t.c_cflag |= PARENB;
  if (settings.parity == Parity::Odd) t.c_cflag |= PARODD;
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (const std::optional<speed_t> speed = TermiosSpeed(settings.baudRate)) {
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
  }
  return t;
}

OpenResult OpenPosixSerialPort(const std::string& path, const LineSettings& settings) {
  if (path.empty()) return {nullptr, OpenError::NotFound};
  if (path.size() > kMaxPathLength) return {nullptr, OpenError::PathTooLong};
  // A line at another rate than asked for would garble every byte: refused before the device
  // is touched.
  if (!TermiosSpeed(settings.baudRate)) return {nullptr, OpenError::Settings};
  // Only a character device can be a serial port; a FIFO is not even opened, which would wait
  // for a writer or take another program's data.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)) {
    return {nullptr, OpenError::NotASerialDevice};
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, ErrorFromErrno(errno)};
  if (!isatty(fd)) {  // /dev/null and other character devices that are no terminal
    close(fd);
    return {nullptr, OpenError::NotASerialDevice};
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);  // another open holds the device: its exclusive mode is not ours to clear
    return {nullptr, OpenError::Busy};
  }
  auto fail = [fd](OpenError e) {
    CloseExclusive(fd);
    return OpenResult{nullptr, e};
  };
  // TIOCEXCL refuses further opens by other programs (root excepted, which the flock covers).
  if (ioctl(fd, TIOCEXCL) != 0) return fail(OpenError::Settings);
  termios current{};
  if (tcgetattr(fd, &current) != 0) return fail(OpenError::Settings);
  const termios wanted = BuildTermios(current, settings);
  if (tcsetattr(fd, TCSANOW, &wanted) != 0 && !(errno == EINVAL && SettingsInForce(fd, wanted))) {
    return fail(OpenError::Settings);
  }
  // A fresh open starts with empty queues, as a serial driver gives them: bytes that arrived
  // for an earlier open (a reply that came after a time-out) must not be read as new ones.
  tcflush(fd, TCIOFLUSH);
  RequestLowLatency(fd);
  SetModemLine(fd, TIOCM_DTR, settings.dtr);
  SetModemLine(fd, TIOCM_RTS, settings.rts);
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) return fail(OpenError::Other);
  return {std::make_unique<PosixSerialPort>(fd, wakeFd, settings.timeouts), OpenError::None};
}

}  // namespace wendrix
