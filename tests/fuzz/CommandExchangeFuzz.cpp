// The terminal's connect, command exchange, parameter read and parameter write against a robot
// that answers each write with fuzzer-chosen bytes, gaps and hang-ups, on virtual time. Each
// operation ends within a bound of virtual time and leaves the port closed.
#include <string>

#include "platform/Clock.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TerminalRig.h"

namespace {

using wendrix::fuzz::FuzzInput;

// The longest a read or a write may take on virtual time: a write sends seven commands, each in
// at most three attempts of at most about 5.1 s, with a reconnect of up to four 2 s handshakes
// between attempts; a read makes a connect and a bounded number of requests.
constexpr std::int64_t kOperationBoundMs = 10 * 60 * 1000;

// The answer of a robot that works, to `written`: the handshake's prompt, a read reply with
// fuzzer-chosen image bytes, or the echo of a command and the prompt.
std::string GoodAnswer(const std::string& written, FuzzInput& input) {
  if (written == "\r\n\r\n" || written == "\r\n") return "\r\n>";
  if (written == "r 0 20\r\n") {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string reply = "r 0 20\r";
    for (int i = 0; i < 32; ++i) {
      const std::uint8_t b = input.Byte();
      reply += kDigits[b >> 4];
      reply += kDigits[b & 15];
    }
    return reply + "\r\n>";
  }
  std::string echo;
  for (const char c : written) {
    if (c != '\r' && c != '\n' && c != '>') echo += c;
  }
  return echo + "\r\n>";
}

}  // namespace

WENDRIX_FUZZ_TARGET(command_exchange) {
  FuzzInput input(data, size);
  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line(clock);
  wendrix::testing::FakePortOpener opener(line);
  kolvasko::testing::TerminalRig rig(opener, clock, "/dev/ttyUSB0");

  line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    const std::string written(bytes.begin(), bytes.end());
    switch (input.Choice(4)) {
      case 0:  // a robot that works (also once the script is spent)
        line.Send(GoodAnswer(written, input));
        break;
      case 1: {  // bytes of the fuzzer's choice, after a delay, with a gap between them
        const std::int64_t delayMs = input.Byte() * 10;
        const std::int64_t gapMs = input.Byte();
        line.Send(input.Run(), delayMs, gapMs);
        break;
      }
      case 2:
        line.HangUp();
        break;
      default:  // silence
        break;
    }
  };

  const int operation = input.Choice(3);
  const std::int64_t start = clock.NowMs();
  if (operation == 0) {
    kolvasko::ReadParameters(rig.window, rig.link);
  } else if (operation == 1) {
    kolvasko::WriteParameters(rig.window, rig.link);
  } else {
    rig.link.TogglePort();
    const std::string command = wendrix::fuzz::Text(input.Run());
    if (rig.link.Port() != nullptr) rig.link.SendCommand(command);
    rig.link.ClosePort();
  }
  FUZZ_CHECK(clock.NowMs() - start <= kOperationBoundMs);
  FUZZ_CHECK(rig.link.Port() == nullptr);
  FUZZ_CHECK(line.opens == line.closes);
  return 0;
}
