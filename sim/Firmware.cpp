// The robot's firmware as the terminal meets it: a line-oriented command interpreter that
// echoes each line, answers it and shows its ">" prompt, and the telemetry requests of the live
// view.
#include <cstdio>
#include <string>
#include <string_view>

#include "sim/TelemetrySource.h"
#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {

constexpr std::size_t kMaxLine = 256;
constexpr std::size_t kInfraredRequestLength = 2;  // tag letter and digit, "g0" to "o1"

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

bool IsUsbTelemetryRequest(std::uint8_t byte) {
  return byte == 'g' || byte == 'l' || byte == 'm' || byte == 'o';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view text, unsigned long& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return true;
}

class Firmware final : public BoardMode {
 public:
  Firmware(BoardMemory& memory, const SimOptions& options)
      : memory_(memory), fault_(options.firmwareFault), telemetry_(memory, options.replay) {}

  void Receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
               std::vector<std::uint8_t>& answer) override {
    if (fault_ == FirmwareFault::Silent) return;
    const std::size_t start = answer.size();
    // A lone tag letter outside a command line is a telemetry request over the USB link.
    if (bytes.size() == 1 && line_.empty() && IsUsbTelemetryRequest(bytes[0]) &&
        telemetry_.Answer(bytes, nowMs, answer)) {
      return;
    }
    bool unreadable = false;
    for (const std::uint8_t byte : bytes) {
      const bool lineEnd = byte == '\r' || (byte == '\n' && !afterCr_);
      afterCr_ = byte == '\r';
      if (lineEnd) {
        EndLine(nowMs, answer);
      } else if (byte < 0x20 && byte != '\n') {
        unreadable = true;  // no character of a command: dropped
      } else if (byte != '\n' && line_.size() < kMaxLine) {
        line_ += static_cast<char>(byte);
      }
    }
    // Bytes that make no command (a boot-mode burst of 0x00, noise) are answered with a fresh
    // prompt, once for what came together.
    if (unreadable) Append(answer, "\r\n>");
    if (fault_ == FirmwareFault::NulFirst && answer.size() > start) {
      answer.insert(answer.begin() + static_cast<std::ptrdiff_t>(start), 0);
    }
  }

  void Idle(std::int64_t, std::vector<std::uint8_t>& answer) override {
    if (fault_ == FirmwareFault::EndlessOutput) Append(answer, "balance debug: 1 2 3 4 5 6 7\r\n");
  }

 private:
  // A completed line: a telemetry request over the infrared link answers alone; anything else
  // is echoed, carried out and prompted for.
  void EndLine(std::int64_t nowMs, std::vector<std::uint8_t>& answer) {
    const std::string line = std::move(line_);
    line_.clear();
    const auto request = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (line.size() == kInfraredRequestLength && telemetry_.Answer(request, nowMs, answer)) return;
    switch (fault_) {
      case FirmwareFault::EchoWithoutPrompt:
        Append(answer, line + "\r\n");
        return;
      case FirmwareFault::PromptBeforeEcho:
        Append(answer, ">" + line + "\r\n");
        return;
      case FirmwareFault::EndlessOutput:
        return;
      case FirmwareFault::ErrorToEverything:
        Append(answer, "ERROR\r\n>");
        return;
      case FirmwareFault::Garbage:
        Append(answer, "#~%a9!&*Zq");
        return;
      default:
        break;
    }
    // The echo ends with CR; a command's output follows it, then LF and the prompt.
    Append(answer, line + "\r");
    Execute(line, answer);
    Append(answer, "\n>");
  }

  void Execute(const std::string& line, std::vector<std::uint8_t>& answer) {
    if (line.rfind("w ", 0) == 0) {
      if (fault_ == FirmwareFault::RefuseWrites) {
        Append(answer, "\nERROR\r");
        return;
      }
      MemoryWrite(std::string_view(line).substr(2));
    } else if (line.rfind("r ", 0) == 0) {
      MemoryRead(std::string_view(line).substr(2), answer);
    }
    // "f M" and empty lines have nothing to do beyond their echo and prompt; other text is
    // ignored as the real interpreter ignores what it does not know.
  }

  // "w ADDR DATA": the bytes given as hexadecimal digit pairs, stored from the hexadecimal
  // address on, as far as they fall into the parameter block.
  void MemoryWrite(std::string_view args) {
    const auto space = args.find(' ');
    unsigned long address = 0;
    if (space == std::string_view::npos || !ParseHex(args.substr(0, space), address)) return;
    const std::string_view data = args.substr(space + 1);
    for (std::size_t i = 0; 2 * i + 1 < data.size(); ++i) {
      const int high = HexValue(data[2 * i]);
      const int low = HexValue(data[2 * i + 1]);
      if (high < 0 || low < 0) return;
      if (address + i < memory_.parameters.size())
        memory_.parameters[address + i] = static_cast<std::uint8_t>(high * 16 + low);
    }
  }

  // "r ADDR COUNT": the bytes as one line of upper-case hexadecimal digit pairs, ended by CR.
  void MemoryRead(std::string_view args, std::vector<std::uint8_t>& answer) {
    const auto space = args.find(' ');
    unsigned long address = 0;
    unsigned long count = 0;
    if (space == std::string_view::npos || !ParseHex(args.substr(0, space), address) ||
        !ParseHex(args.substr(space + 1), count)) {
      return;
    }
    std::string digits;
    for (unsigned long i = 0; i < count && address + i < memory_.parameters.size(); ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", memory_.parameters[address + i]);
      digits += pair;
    }
    Append(answer, digits + "\r");
  }

  BoardMemory& memory_;
  FirmwareFault fault_;
  TelemetrySource telemetry_;
  std::string line_;
  bool afterCr_ = false;
};

}  // namespace

std::unique_ptr<BoardMode> MakeFirmware(BoardMemory& memory, const SimOptions& options) {
  return std::make_unique<Firmware>(memory, options);
}

}  // namespace wendrix::sim
