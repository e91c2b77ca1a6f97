// The Win32 serial backend's translation of the line settings and the read time-out rule.
#include "platform/WindowsSerialPort.h"

#include <gtest/gtest.h>

namespace wendrix {
namespace {

TEST(WindowsSerialPort, PortNamesBecomeDevicePaths) {
  EXPECT_EQ(WindowsDevicePath("COM5"), L"\\\\.\\COM5");
  EXPECT_EQ(WindowsDevicePath("COM12"), L"\\\\.\\COM12");
  EXPECT_EQ(WindowsDevicePath("\\\\.\\COM5"), L"\\\\.\\COM5");
}

TEST(WindowsSerialPort, TheTerminalsAndTheWritersLineSettings) {
  DCB current{};
  current.fOutxCtsFlow = TRUE;  // what a driver may report from an earlier program
  current.fOutX = TRUE;
  current.fInX = TRUE;
  current.fAbortOnError = TRUE;
  current.fErrorChar = TRUE;
  current.fNull = TRUE;
  current.fRtsControl = RTS_CONTROL_HANDSHAKE;

  LineSettings terminal;
  terminal.parity = Parity::Even;
  terminal.dtr = true;
  terminal.rts = true;
  const DCB t = BuildDcb(current, terminal);
  EXPECT_EQ(t.BaudRate, 115200u);
  EXPECT_EQ(t.ByteSize, 8);
  EXPECT_EQ(t.Parity, EVENPARITY);
  EXPECT_TRUE(t.fParity);
  EXPECT_EQ(t.StopBits, ONESTOPBIT);
  EXPECT_TRUE(t.fBinary);
  EXPECT_EQ(t.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(t.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  // No flow control, and bytes with parity errors pass unchanged.
  EXPECT_FALSE(t.fOutxCtsFlow || t.fOutxDsrFlow || t.fOutX || t.fInX || t.fDsrSensitivity);
  EXPECT_FALSE(t.fAbortOnError || t.fErrorChar || t.fNull);

  LineSettings writer;
  writer.baudRate = 9600;
  writer.stopBits = 2;
  const DCB w = BuildDcb(current, writer);
  EXPECT_EQ(w.BaudRate, 9600u);
  EXPECT_EQ(w.Parity, NOPARITY);
  EXPECT_FALSE(w.fParity);
  EXPECT_EQ(w.StopBits, TWOSTOPBITS);
  EXPECT_EQ(w.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(w.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
}

TEST(WindowsSerialPort, TheReadTimeOutRuleMapsOntoTheDriversTimeOuts) {
  struct Case {
    ReadTimeouts rule;
    DWORD interval, multiplier, constant;
  };
  const Case cases[] = {
      {{2, 2, 2}, 2, 2, 2},          // the terminal's
      {{200, 1, 200}, 200, 1, 200},  // the writer's
      // All zero: return what has come at once (zero to the driver would wait forever).
      {{0, 0, 0}, MAXDWORD, 0, 0},
      // A zero interval: any gap ends the read (zero to the driver would mean no interval).
      {{0, 1, 50}, 1, 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rule.intervalMs << "/" << c.rule.multiplierMs << "/" << c.rule.constantMs);
    const COMMTIMEOUTS t = BuildCommTimeouts(c.rule);
    EXPECT_EQ(t.ReadIntervalTimeout, c.interval);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, c.multiplier);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, c.constant);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);  // writes have no time-out
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
  }
}

TEST(WindowsSerialPort, AMissingPortIsNotFound) {
  for (const char* name : {"COM231", "\\\\.\\COM232", ""}) {
    SCOPED_TRACE(name);
    const OpenResult result = OpenWindowsSerialPort(name, LineSettings{});
    EXPECT_EQ(result.port, nullptr);
    EXPECT_EQ(result.error, OpenError::NotFound);
  }
}

}  // namespace
}  // namespace wendrix
