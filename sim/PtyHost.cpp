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

// The B constants are codes, not portable as numbers. A rate not listed gives 0, which CharTimeNs
// turns into no pacing.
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

}  // namespace

PtyHost::PtyHost(VirtualBoard& board, const SimOptions& options)
    : board_(board), options_(options), line_(options) {}

PtyHost::~PtyHost() { Stop(); }

// The monotonic clock keeps due times valid when the system's time of day is changed.
std::int64_t PtyHost::NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A failed start leaves any descriptor already opened in its member, where Stop or the destructor
// closes it.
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
  // While this descriptor stays open, the master side sees no hang-up when a program closes the
  // device, so programs can come and go.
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
  // A full terminal buffer must not block the thread: write then fails and the bytes stay queued
  // for a later pass.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  running_ = true;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void PtyHost::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  HangUp();
  if (device_ >= 0) close(device_);
  device_ = -1;
}

// Closing the board's side hangs the device up and takes its path away, so a program's reads
// end and a reopen finds no device. Our descriptor of the device side stays open until Stop:
// it keeps the pseudo-terminal's number taken, so the next pseudo-terminal made (another
// board's) cannot come up at this path while a program still reconnects to it.
void PtyHost::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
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

// Called even with no answer, so that the line can add bytes of its own. Latency and pieces apply
// only where the line is faulty at the current rate.
void PtyHost::Deliver(std::vector<std::uint8_t>& bytes) {
  const int baud = CurrentBaud();
  line_.ToProgram(baud, bytes);
  line_.Idle(baud, sending_.Size(), bytes);
  if (bytes.empty()) return;
  const std::int64_t charNs = options_.lineRate ? CharTimeNs(board_.AnswerBaud(baud)) : 0;
  const bool faulty = line_.Faulty(baud);
  const std::int64_t ready = NowNs() + (faulty ? options_.replyLatencyMs * 1000000LL : 0);
  const std::size_t piece = faulty ? static_cast<std::size_t>(std::max(options_.chunkBytes, 0)) : 0;
  sending_.Queue(bytes, ready, charNs, piece, options_.chunkGapMs * 1000000LL);
}

void PtyHost::Flush() {
  std::size_t limit = 4096;
  // With the fault at one rate only, the count begins when the program talks at that rate: the
  // device starts at 115200 baud before the writer has even begun its boot phase.
  const bool counted =
      line_.Faulty(CurrentBaud()) && (options_.lineFaultBaud == 0 || heardAtFaultyRate_);
  if (options_.hangUpAfterBytes >= 0 && counted) {
    // With a limit of 10 and 7 bytes counted, at most 3 more go out. The difference can't turn
    // negative, as reaching the limit hangs up below; a limit of 0 hangs up on the first counted
    // pass.
    limit = std::min(limit, static_cast<std::size_t>(options_.hangUpAfterBytes - countedSent_));
  }
  const std::vector<std::uint8_t> due = sending_.Due(NowNs(), limit);
  if (!due.empty()) {
    const ssize_t written = write(master_, due.data(), due.size());
    if (written > 0) {
      // The terminal may take only part of the bytes; the rest keep their place at the head of the
      // queue.
      sending_.Remove(static_cast<std::size_t>(written));
      sent_ += written;
      if (counted) countedSent_ += written;
    }
  }
  if (options_.hangUpAfterBytes >= 0 && counted && countedSent_ >= options_.hangUpAfterBytes) {
    HangUp();
  }
}

void PtyHost::FeedArrived(int baud, std::vector<std::uint8_t>& answer) {
  const std::int64_t now = NowNs();
  const std::vector<std::uint8_t> bytes = arriving_.Due(now);
  arriving_.Remove(bytes.size());
  if (!bytes.empty()) board_.Receive(baud, bytes, now / 1000000, answer);
}

void PtyHost::Serve() {
  std::vector<std::uint8_t> answer;
  std::uint8_t buffer[4096];
  while (running_) {
    Flush();
    // Flush may have hung up, and the descriptors are then gone.
    if (!running_) break;
    answer.clear();
    FeedArrived(CurrentBaud(), answer);
    Deliver(answer);
    std::int64_t waitNs = 1000000;  // wake at least every millisecond for Idle
    const std::int64_t before = NowNs();
    for (const LinePacer* line : {&sending_, &arriving_}) {
      if (const auto due = line->NextDueNs()) waitNs = std::min(waitNs, *due - before);
    }
    // An overdue byte gives a negative wait, which ppoll would reject: due at 5000000 and now
    // 5200000 gives -200000, raised to 0.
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
        std::vector<std::uint8_t> bytes(buffer, buffer + got);
        if (recordReceived_) {
          std::lock_guard lock(receivedMutex_);
          received_.insert(received_.end(), bytes.begin(), bytes.end());
        }
        if (options_.lineFaultBaud != 0 && line_.Faulty(baud)) heardAtFaultyRate_ = true;
        line_.ToBoard(baud, bytes, answer);
        if (options_.lineRate) {
          // Each byte reaches the board when the line has carried it, one character time after
          // the one before, so the board can answer (echo) while the rest is still arriving.
          arriving_.Queue(bytes, NowNs(), CharTimeNs(baud));
        } else {
          board_.Receive(baud, bytes, nowMs, answer);
        }
      }
    } else if (sending_.Empty() && arriving_.Empty()) {
      // The board gets idle time only when no input came in and nothing is still travelling in
      // either direction.
      board_.Idle(baud, nowMs, answer);
    }
    Deliver(answer);
  }
}

}  // namespace wendrix::sim
