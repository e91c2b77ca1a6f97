#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/LineErrorMarks.h"
#include "platform/PosixSerialPort.h"
#include "terminal/link/SerialLink.h"

namespace wendrix {
namespace {

// Attributes as a cooked terminal might report them: every flag set, so the test sees which
// ones the settings clear.
termios Cooked() {
  termios t{};
  t.c_iflag = ~tcflag_t{0};
  t.c_oflag = ~tcflag_t{0};
  t.c_cflag = ~tcflag_t{0} & ~static_cast<tcflag_t>(CBAUD);
  t.c_lflag = ~tcflag_t{0};
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

TEST(BuildTermios, TerminalLineIs115200EightDataBitsEvenParityOneStopBitRaw) {
  const termios t = BuildTermios(Cooked(), kolvasko::SerialLink::TerminalLineSettings());
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & PARODD);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  // No software flow control, no translation, no stripping; a byte received with a parity or
  // framing error, and a break, is marked in the data (INPCK, PARMRK) rather than dropped or
  // passed on as good, so that the read meeting it fails.
  for (const tcflag_t flag :
       {IXON, IXOFF, IXANY, IGNPAR, ISTRIP, INLCR, IGNCR, ICRNL, IGNBRK, BRKINT}) {
    EXPECT_FALSE(t.c_iflag & flag) << std::hex << flag;
  }
  EXPECT_TRUE(t.c_iflag & INPCK);
  EXPECT_TRUE(t.c_iflag & PARMRK);
  EXPECT_FALSE(t.c_oflag & OPOST);
  for (const tcflag_t flag : {ICANON, ECHO, ECHONL, ISIG, IEXTEN}) {
    EXPECT_FALSE(t.c_lflag & flag) << std::hex << flag;
  }
  // Reads return what has come at once; the time-out rule is applied by polling.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(BuildTermios, OtherSettingsFollowTheirFields) {
  struct Case {
    LineSettings settings;
    speed_t speed;
    tcflag_t size;
    bool parity, odd, twoStops;
  };
  const auto settings = [](int baud, int bits, Parity parity, int stops) {
    LineSettings s;
    s.baudRate = baud;
    s.dataBits = bits;
    s.parity = parity;
    s.stopBits = stops;
    return s;
  };
  for (const Case& c : {Case{settings(9600, 8, Parity::None, 1), B9600, CS8, false, false, false},
                        Case{settings(57600, 7, Parity::Odd, 2), B57600, CS7, true, true, true}}) {
    const termios t = BuildTermios(Cooked(), c.settings);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
  }
}

TEST(TermiosSpeed, OnlyRatesTheDeviceCanBeSetToAreKnown) {
  const std::vector<std::pair<int, std::optional<speed_t>>> cases = {
      {9600, B9600},         {19200, B19200},       {38400, B38400},      {57600, B57600},
      {115200, B115200},     {0, std::nullopt},     {1200, std::nullopt}, {115201, std::nullopt},
      {-9600, std::nullopt}, {230400, std::nullopt}};
  for (const auto& [rate, speed] : cases) EXPECT_EQ(TermiosSpeed(rate), speed) << rate;
}

TEST(OpenPosixSerialPort, ARateItCannotSetIsRefusedInsteadOfAnother) {
  // A pseudo-terminal stands in for a serial device: it opens at a known rate.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  LineSettings odd = kolvasko::SerialLink::TerminalLineSettings();
  odd.baudRate = 250000;
  const OpenResult refused = OpenPosixSerialPort(device, odd);
  EXPECT_EQ(refused.port, nullptr);
  EXPECT_EQ(refused.error, OpenError::Settings);
  // The same device opens at a rate it can be set to.
  const OpenResult opened =
      OpenPosixSerialPort(device, kolvasko::SerialLink::TerminalLineSettings());
  EXPECT_NE(opened.port, nullptr);
  EXPECT_EQ(opened.error, OpenError::None);
  close(master);
}

// The driver's markings undone: 0xFF 0xFF is a real 0xFF, 0xFF 0x00 BYTE a byte received damaged
// and 0xFF 0x00 0x00 a break, which are left out and fail the read. A marking split between two
// reads is carried over.
TEST(LineErrorMarks, UndoesTheDriversMarking) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    std::vector<Bytes> reads;  // what the driver delivers, read by read
    Bytes decoded;
    bool lineError;
  };
  const std::vector<Case> cases = {
      {"plain bytes", {{0x00, 0x41, 0xFE}}, {0x00, 0x41, 0xFE}, false},
      {"a real 0xFF", {{0x10, 0xFF, 0xFF, 0x20}}, {0x10, 0xFF, 0x20}, false},
      {"real 0xFF twice", {{0xFF, 0xFF, 0xFF, 0xFF}}, {0xFF, 0xFF}, false},
      {"a real 0xFF split between reads", {{0x10, 0xFF}, {0xFF, 0x20}}, {0x10, 0xFF, 0x20}, false},
      {"a parity error", {{0x10, 0xFF, 0x00, 0x41, 0x20}}, {0x10, 0x20}, true},
      {"a damaged 0xFF", {{0xFF, 0x00, 0xFF, 0x20}}, {0x20}, true},
      {"a break", {{0x10, 0xFF, 0x00, 0x00}}, {0x10}, true},
      {"a marking split after 0xFF", {{0x10, 0xFF}, {0x00, 0x41, 0x20}}, {0x10, 0x20}, true},
      {"a marking split after 0x00", {{0xFF, 0x00}, {0x41}}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineErrorMarks marks;
    Bytes decoded;
    bool lineError = false;
    for (Bytes raw : c.reads) {
      const std::size_t n = marks.Decode(raw, raw.data(), lineError);  // in place, as the port
      decoded.insert(decoded.end(), raw.begin(), raw.begin() + static_cast<long>(n));
    }
    EXPECT_EQ(decoded, c.decoded);
    EXPECT_EQ(lineError, c.lineError);
  }
}

}  // namespace
}  // namespace wendrix
