#include "sim/PtyHost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace wendrix::sim {
namespace {

int BaudOf(speed_t speed) {
  switch (speed) {
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

// Wire time of one character: 10 bits at 9600 baud (8N1), 11 bits at 115200 baud (8E1).
std::int64_t CharTimeNs(int baud) {
  if (baud <= 0) return 0;
  const std::int64_t bits = baud == 9600 ? 10 : 11;
  return bits * 1000000000LL / baud;
}

}  // namespace

PtyHost::PtyHost(VirtualBoard& board, const SimOptions& options)
    : board_(board), options_(options) {}

PtyHost::~PtyHost() { Stop(); }

std::int64_t PtyHost::NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool PtyHost::Start(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = "cannot create a pseudo-terminal";
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    error = "cannot name the pseudo-terminal";
    return false;
  }
  path_ = name;
  device_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device_ < 0) {
    error = "cannot open " + path_;
    return false;
  }
  // Raw from the start, so nothing is echoed or translated before a program sets the line.
  termios t{};
  tcgetattr(device_, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  tcsetattr(device_, TCSANOW, &t);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  running_ = true;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void PtyHost::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  HangUp();
}

void PtyHost::HangUp() {
  if (master_ >= 0) close(master_);
  if (device_ >= 0) close(device_);
  master_ = device_ = -1;
  running_ = false;
}

std::vector<std::uint8_t> PtyHost::BytesReceived() const {
  std::lock_guard lock(receivedMutex_);
  return received_;
}

int PtyHost::CurrentBaud() const {
  termios t{};
  if (device_ < 0 || tcgetattr(device_, &t) != 0) return 0;
  return BaudOf(cfgetospeed(&t));
}

void PtyHost::Deliver(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::int64_t charNs = options_.lineRate ? CharTimeNs(CurrentBaud()) : 0;
  const std::int64_t ready = NowNs() + options_.replyLatencyMs * 1000000LL;
  const std::size_t first = pending_.size();
  for (const std::uint8_t b : bytes) {
    std::int64_t due = ready;
    if (options_.lineRate) {
      due = std::max(due, lineFreeNs_) + charNs;
      lineFreeNs_ = due;
    }
    pending_.push_back({due, b});
  }
  if (options_.chunkBytes > 0) {
    // A USB adapter hands bytes over in packets: each piece goes out when its last byte is due.
    const auto piece = static_cast<std::size_t>(options_.chunkBytes);
    for (std::size_t start = first; start < pending_.size(); start += piece) {
      const std::size_t end = std::min(pending_.size(), start + piece);
      for (std::size_t i = start; i < end; ++i) pending_[i].dueNs = pending_[end - 1].dueNs;
    }
  }
}

void PtyHost::Flush() {
  const std::int64_t now = NowNs();
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  while (n < pending_.size() && n < sizeof buffer && pending_[n].dueNs <= now) {
    buffer[n] = pending_[n].byte;
    ++n;
  }
  if (options_.hangUpAfterBytes >= 0) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(options_.hangUpAfterBytes - sent_));
  }
  if (n > 0) {
    const ssize_t written = write(master_, buffer, n);
    if (written > 0) {
      pending_.erase(pending_.begin(), pending_.begin() + written);
      sent_ += written;
    }
  }
  if (options_.hangUpAfterBytes >= 0 && sent_ >= options_.hangUpAfterBytes) HangUp();
}

void PtyHost::FeedArrived(int baud, std::vector<std::uint8_t>& answer) {
  const std::int64_t now = NowNs();
  std::vector<std::uint8_t> bytes;
  while (!arriving_.empty() && arriving_.front().dueNs <= now) {
    bytes.push_back(arriving_.front().byte);
    arriving_.pop_front();
  }
  if (!bytes.empty()) board_.Receive(baud, bytes, now / 1000000, answer);
}

void PtyHost::Serve() {
  std::vector<std::uint8_t> answer;
  std::uint8_t buffer[4096];
  while (running_) {
    Flush();
    if (!running_) break;
    answer.clear();
    FeedArrived(CurrentBaud(), answer);
    Deliver(answer);
    std::int64_t waitNs = 1000000;  // wake at least every millisecond for Idle
    const std::int64_t before = NowNs();
    if (!pending_.empty()) waitNs = std::min(waitNs, pending_.front().dueNs - before);
    if (!arriving_.empty()) waitNs = std::min(waitNs, arriving_.front().dueNs - before);
    waitNs = std::max<std::int64_t>(waitNs, 0);
    pollfd p{master_, POLLIN, 0};
    timespec ts{0, static_cast<long>(waitNs)};
    const int r = ppoll(&p, 1, &ts, nullptr);
    const std::int64_t nowMs = NowNs() / 1000000;
    const int baud = CurrentBaud();
    answer.clear();
    if (r > 0 && (p.revents & POLLIN)) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        const auto bytes = std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got));
        if (recordReceived_) {
          std::lock_guard lock(receivedMutex_);
          received_.insert(received_.end(), bytes.begin(), bytes.end());
        }
        if (options_.lineRate) {
          // Each byte reaches the board when the line has carried it, one character time after
          // the one before, so the board can answer (echo) while the rest is still arriving.
          for (const std::uint8_t b : bytes) {
            inputFreeNs_ = std::max(NowNs(), inputFreeNs_) + CharTimeNs(baud);
            arriving_.push_back({inputFreeNs_, b});
          }
        } else {
          board_.Receive(baud, bytes, nowMs, answer);
        }
      }
    } else if (pending_.empty() && arriving_.empty()) {
      board_.Idle(baud, nowMs, answer);
    }
    Deliver(answer);
  }
}

}  // namespace wendrix::sim
