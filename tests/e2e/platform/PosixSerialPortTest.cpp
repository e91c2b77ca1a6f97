#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sim/PtyHost.h"
#include "terminal/link/SerialLink.h"
#include "tests/support/Polling.h"

namespace wendrix {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using sim::FirmwareFault;
using sim::PtyHost;
using sim::SimOptions;
using sim::VirtualBoard;

double MsSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct Board {
  explicit Board(SimOptions options) : board(options), host(board, options) {
    std::string error;
    EXPECT_TRUE(host.Start(error)) << error;
  }
  OpenResult Open() {
    return OpenPosixSerialPort(host.DevicePath(), kolvasko::SerialLink::TerminalLineSettings());
  }
  VirtualBoard board;
  PtyHost host;
};

SimOptions Faulty(FirmwareFault fault) {
  SimOptions o;
  o.firmwareFault = fault;
  return o;
}

TEST(PosixSerialPort, ReadOfNothingReturnsEmptyAfterTheTotalTimeOut) {
  Board b(Faulty(FirmwareFault::Silent));
  auto port = b.Open().port;
  ASSERT_NE(port, nullptr);
  for (const std::size_t n : {std::size_t{1}, std::size_t{50}}) {
    std::vector<std::uint8_t> buffer(n);
    const auto start = Steady::now();
    EXPECT_EQ(port->Read(buffer), 0);
    const double elapsed = MsSince(start);
    EXPECT_GE(elapsed, 2.0 + 2.0 * static_cast<double>(n)) << n;
    EXPECT_LT(elapsed, 2.0 + 2.0 * static_cast<double>(n) + 500.0) << n;  // and not much more
  }
}

TEST(PosixSerialPort, LargeReadEndsWhenTheBytesPause) {
  // The board's answer comes in one piece: paced bytes would be split wherever the board's
  // thread is held up for more than 2 ms, which a loaded machine does.
  Board b(SimOptions{});
  auto port = b.Open().port;
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Write(std::string_view("r 0 20\r\n")));
  std::array<std::uint8_t, 1024> buffer{};
  const auto start = Steady::now();
  const int got = port->Read(buffer);
  // The whole reply in one read that ended by the 2 ms gap after its last byte, long before
  // the 2050 ms the total time-out allows.
  const std::string reply(buffer.begin(), buffer.begin() + std::max(got, 0));
  EXPECT_EQ(reply.size(), 6 + 1 + 64 + 3u) << reply;
  EXPECT_EQ(reply.rfind("r 0 20\r", 0), 0u);
  EXPECT_LT(MsSince(start), 1000.0);
}

TEST(PosixSerialPort, ReadReturnsOnceItsCountHasCome) {
  Board b(SimOptions{});
  // Time-outs far longer than the board's answer, so a busy machine cannot end a read before its
  // count has come: a read that returns early shows the count ended it.
  LineSettings settings = kolvasko::SerialLink::TerminalLineSettings();
  settings.timeouts = {.intervalMs = 1000, .multiplierMs = 0, .constantMs = 10000};
  auto port = OpenPosixSerialPort(b.host.DevicePath(), settings).port;
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Write(std::string_view("\r\n")));  // answered with CR LF ">"
  std::array<std::uint8_t, 2> two{};
  const auto start = Steady::now();
  EXPECT_EQ(port->Read(two), 2);
  EXPECT_LT(MsSince(start), 1000.0);
  EXPECT_EQ(two[0], '\r');
  std::array<std::uint8_t, 8> rest{};
  EXPECT_EQ(port->Read(rest), 1);  // the gap after ">" ends it
  EXPECT_EQ(rest[0], '>');
}

TEST(PosixSerialPort, BytesForAnEarlierOpenAreNotReadByTheNext) {
  Board b(SimOptions{});
  {
    auto port = b.Open().port;
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Write(std::string_view("\r\n")));
    // The answer is queued for this open, which closes without taking it.
    const auto start = Steady::now();
    while (b.host.BytesSent() < 3 && MsSince(start) < 2000.0) std::this_thread::yield();
    ASSERT_EQ(b.host.BytesSent(), 3);
  }
  auto port = b.Open().port;
  ASSERT_NE(port, nullptr);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(port->Read(buffer), 0);
}

TEST(PosixSerialPort, OpenIsExclusiveUntilClosed) {
  Board b(SimOptions{});
  OpenResult first = b.Open();
  ASSERT_NE(first.port, nullptr);
  OpenResult second = b.Open();
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.error, OpenError::Busy);
  first.port.reset();
  EXPECT_NE(b.Open().port, nullptr);
}

// The driver keeps a pseudo-terminal's exclusive mode past close() while the board's side stays
// open. Left set, it refuses every later open by a normal user (root may still open), so a
// terminal run by a user could connect once and never again.
TEST(PosixSerialPort, ACloseLeavesTheDeviceOpenableByANormalUser) {
  Board b(SimOptions{});
  for (int round = 0; round < 3; ++round) {
    OpenResult opened = b.Open();
    ASSERT_NE(opened.port, nullptr)
        << "round " << round << ", error " << static_cast<int>(opened.error);
    opened.port.reset();
    // Root opens past the exclusive mode, so look at the mode itself as well.
    const int fd = open(b.host.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "round " << round << ": " << std::strerror(errno);
    int exclusive = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    close(fd);
    EXPECT_EQ(exclusive, 0) << "round " << round;
  }
}

// The state letter of thread `tid` of this process ('S' while it sleeps in a wait).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(") ");
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

// A stop on another thread must not wait out the read's time-out. Here the read would wait half
// an hour for a byte that never comes, so only the wake can end it.
TEST(PosixSerialPort, CancelReadsWakesAReadBlockedInAnotherThread) {
  Board b(SimOptions{});
  LineSettings settings = kolvasko::SerialLink::TerminalLineSettings();
  settings.timeouts = {1800 * 1000, 0, 1800 * 1000};
  auto port = OpenPosixSerialPort(b.host.DevicePath(), settings).port;
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Write(std::string_view("\r\n")));  // answered with CR LF ">"
  ASSERT_TRUE(testing::WaitFor([&] { return b.host.BytesSent() == 3; }, 2s));

  std::atomic<pid_t> readerTid{0};
  int got = -2;
  std::thread reader([&] {
    readerTid = gettid();
    std::array<std::uint8_t, 64> buffer{};
    got = port->Read(buffer);
  });
  // The reader takes the three bytes, then sleeps waiting for a fourth.
  const bool blocked =
      testing::WaitFor([&] { return readerTid != 0 && ThreadState(readerTid) == 'S'; }, 10s);
  port->CancelReads();
  reader.join();
  EXPECT_TRUE(blocked);
  EXPECT_EQ(got, 3);  // what had come
  // Cancelled for good: a later read does not wait either.
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(port->Read(buffer), 0);
}

TEST(PosixSerialPort, MissingDeviceIsNotFound) {
  const OpenResult r = OpenPosixSerialPort("/dev/wendrix-no-such-port",
                                           kolvasko::SerialLink::TerminalLineSettings());
  EXPECT_EQ(r.port, nullptr);
  EXPECT_EQ(r.error, OpenError::NotFound);
}

TEST(PosixSerialPort, HangUpFailsReadsAndWritesAtOnce) {
  Board b(SimOptions{});
  auto port = b.Open().port;
  ASSERT_NE(port, nullptr);
  const std::string path = b.host.DevicePath();
  b.host.Stop();
  std::array<std::uint8_t, 1024> buffer{};
  const auto start = Steady::now();
  EXPECT_EQ(port->Read(buffer), -1);
  EXPECT_EQ(port->Read(buffer), -1);
  EXPECT_LT(MsSince(start), 1000.0);  // a failed read, not a wait for the time-out
  EXPECT_FALSE(port->Write(std::string_view("\r\n")));
  EXPECT_EQ(OpenPosixSerialPort(path, kolvasko::SerialLink::TerminalLineSettings()).port, nullptr);
}

// The number of the pseudo-terminal at `path` (/dev/pts/N).
int PtsNumber(const std::string& path) { return std::stoi(path.substr(path.rfind('/') + 1)); }

// A board that hung up keeps its device's number while it lives. Freed, the number would go to
// the next pseudo-terminal made, another board's, and a program reconnecting to the hung-up
// board would open that one and hold it from its own program.
TEST(PosixSerialPort, AHungUpDeviceStaysMissingWhileItsBoardLives) {
  SimOptions options;
  options.hangUpAfterBytes = 3;  // the answer to an empty line, CR LF ">"
  Board b(options);
  const std::string path = b.host.DevicePath();
  {
    auto port = b.Open().port;
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Write(std::string_view("\r\n")));
    std::array<std::uint8_t, 8> buffer{};
    int reads = 0;
    while (reads < 3 && port->Read(buffer) >= 0) ++reads;
    ASSERT_LT(reads, 3) << "the board did not hang up";
  }  // closed, as the link closes its port before it reconnects

  // The kernel gives out the lowest free number: new pseudo-terminals are made until one is
  // numbered above the hung-up device's, so had its number been free, one of them took it.
  const int number = PtsNumber(path);
  std::vector<int> made;
  bool passed = false;
  while (!passed && made.size() < static_cast<std::size_t>(number) + 64) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) break;
    made.push_back(fd);
    std::array<char, 64> name{};
    if (ptsname_r(fd, name.data(), name.size()) != 0) break;
    EXPECT_NE(name.data(), path);
    passed = PtsNumber(name.data()) > number;
  }
  for (const int fd : made) close(fd);
  EXPECT_TRUE(passed) << made.size() << " pseudo-terminals made, none above " << path;

  // The reconnect still finds no device, as right after the hang-up.
  const OpenResult reopened =
      OpenPosixSerialPort(path, kolvasko::SerialLink::TerminalLineSettings());
  EXPECT_EQ(reopened.port, nullptr);
  EXPECT_EQ(reopened.error, OpenError::NotFound);
}

}  // namespace
}  // namespace wendrix
