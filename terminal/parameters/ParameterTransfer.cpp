/*
 * Moves the robot's 32-byte parameter image over the serial link as text commands, for the form
 * and for putting back a saved set. SendParameterImage and ReadParameterImage do the wire work and
 * need a port the caller has already opened. WriteParameters and ReadParameters open and close it
 * around them and keep the window's controls disabled meanwhile; RestoreParameterImage chains both
 * on an open port. Failures come back as values, and only the two window functions show them.
 */
#include "terminal/parameters/ParameterTransfer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

constexpr std::size_t kBufferSize = 1024;
// Four blocks of eight bytes cover the whole image, the same 0x20 bytes a read asks for, so these
// change together.
constexpr int kBlocks = 4;
constexpr int kBlockBytes = 8;
constexpr std::int64_t kAfterBlockMs = 10;
constexpr std::int64_t kAfterReadReplyMs = 100;
// An interpreter that keeps answering with something that is no read reply is asked this many
// times more before the read gives up as for a silent robot.
constexpr int kMaxReadRepeats = 10;
// Two hexadecimal digits for each of the 32 image bytes.
constexpr int kDataLineLength = 64;

// One plain read of up to 1024 bytes into a cleared buffer; the text up to its first NUL, or
// nullopt when nothing arrived (a failed device included).
std::optional<std::string> ReadReply(wendrix::SerialPort& port) {
  std::array<std::uint8_t, kBufferSize> buffer{};
  const int got = port.Read(buffer);
  if (got <= 0) return std::nullopt;
  std::string text(buffer.begin(), buffer.begin() + got);
  // A reply that begins with NUL becomes an empty string, which still counts as an answer; only
  // nullopt means silence.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

}  // namespace

std::string ImageWriteFailureText(const ImageWriteFailure& failure) {
  switch (failure.step) {
    case ImageWriteFailure::Step::WakeUp:
      return Text(kStrNoCommA);
    case ImageWriteFailure::Step::EmptyLine:
      return Text(kStrNoCommD) + failure.error;
    case ImageWriteFailure::Step::Block:
      return Text(kStrNoCommB) + " " + std::to_string(failure.block) + " " + failure.error;
    case ImageWriteFailure::Step::Closing:
      break;
  }
  return Text(kStrNoCommF) + failure.error;
}

std::string MemoryWriteCommand(const ParameterImage& image, int address) {
  char head[16];
  // The address goes out in hexadecimal without padding, so the four blocks are sent as 0, 8, 10
  // and 18.
  std::snprintf(head, sizeof head, "%x ", static_cast<unsigned>(address));
  std::string command = std::string("\r\nw ") + head;
  for (int i = 0; i < kBlockBytes; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x", image[static_cast<std::size_t>(address + i)]);
    command += digits;
  }
  return command + "\r\n";
}

std::optional<ParameterImage> ParseReadReply(std::string_view reply) {
  reply = reply.substr(0, reply.find('\0'));
  if (reply.find("0 20") == std::string_view::npos) return std::nullopt;
  const auto firstCr = reply.find('\r');
  if (firstCr == std::string_view::npos) return std::nullopt;
  // For "r 0 20", CR, 64 digits, CR the two marks are at 6 and 71, and 71 - 6 - 1 = 64. A line
  // feed after the first CR would count as a character and fail the check.
  const auto secondCr = reply.find('\r', firstCr + 1);
  if (secondCr == std::string_view::npos || secondCr - firstCr - 1 != kDataLineLength)
    return std::nullopt;
  const std::string_view line = reply.substr(firstCr + 1, kDataLineLength);
  ParameterImage image{};
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Each pair converts as strtol reads it, so the robot's upper- and lower-case digits both
    // pass; only the low 8 bits are kept.
    const char pair[3] = {line[2 * i], line[2 * i + 1], '\0'};
    image[i] = static_cast<std::uint8_t>(std::strtol(pair, nullptr, 16) & 0xFF);
  }
  return image;
}

std::optional<ImageWriteFailure> SendParameterImage(SerialLink& link, const ParameterImage& image,
                                                    const std::function<void(int)>& progress) {
  using Step = ImageWriteFailure::Step;
  progress(2);
  link.Port()->Write("\r\n");
  // Any bytes pass as the answer here; their content is not looked at.
  if (!ReadReply(*link.Port())) return ImageWriteFailure{Step::WakeUp, 0, {}};
  progress(3);
  if (auto error = link.SendCommand("\r\n")) return ImageWriteFailure{Step::EmptyLine, 0, *error};
  for (int k = 0; k < kBlocks; ++k) {
    if (auto error = link.SendCommand(MemoryWriteCommand(image, kBlockBytes * k))) {
      return ImageWriteFailure{Step::Block, k, *error};
    }
    link.TimeSource().SleepMs(kAfterBlockMs);
    // The blocks report 4 to 7; 8 is not reported, and 9 follows the second empty line.
    progress(k + 4);
  }
  if (auto error = link.SendCommand("\r\n")) return ImageWriteFailure{Step::EmptyLine, 0, *error};
  progress(9);
  if (auto error = link.SendCommand("f M\r\n")) return ImageWriteFailure{Step::Closing, 0, *error};
  progress(10);
  return std::nullopt;
}

std::optional<ParameterImage> ReadParameterImage(SerialLink& link) {
  // One first request and up to ten repeats, eleven in all.
  for (int repeats = 0; repeats <= kMaxReadRepeats; ++repeats) {
    link.Port()->Write("r 0 20\r\n");
    const std::optional<std::string> reply = ReadReply(*link.Port());
    // Silence ends the read at once; only a reply that does not parse is asked for again.
    if (!reply) return std::nullopt;
    // The pause comes before parsing, so a good reply is also followed by it before the caller's
    // next command.
    link.TimeSource().SleepMs(kAfterReadReplyMs);
    if (auto image = ParseReadReply(*reply)) return image;
  }
  return std::nullopt;
}

RestoreOutcome RestoreParameterImage(SerialLink& link, const ParameterImage& image) {
  RestoreOutcome outcome;
  if ((outcome.writeFailure = SendParameterImage(link, image, [](int) {}))) {
    outcome.result = RestoreOutcome::Result::WriteFailed;
    return outcome;
  }
  const std::optional<ParameterImage> back = ReadParameterImage(link);
  if (!back) {
    outcome.result = RestoreOutcome::Result::ReadBackFailed;
    return outcome;
  }
  outcome.readBack = DecodeParameterImage(*back);
  // Both sides pass through the same decoding, so precision lost in encoding cannot show up as a
  // difference.
  outcome.differences = ChangedKeys(DecodeParameterImage(image), outcome.readBack);
  if (!outcome.differences.empty()) outcome.result = RestoreOutcome::Result::Differs;
  return outcome;
}

void WriteParameters(MainWindow& window, SerialLink& link) {
  window.TakeFormValues();
  window.EnableOperationControls(false);
  window.TakeFormValues();
  FormControls& form = window.Form();
  form.SetProgressRange(0, 10);
  form.SetProgress(0);
  link.TogglePort();
  form.SetProgress(1);
  bool written = false;
  // Without a port nothing is sent and `written` stays false, so the unwritten mark is kept.
  if (link.Port() != nullptr) {
    ReadGainSetFromForm(window);
    if (const auto image = EncodeParameterImage(window.Gains())) {
      const auto failure =
          SendParameterImage(link, *image, [&form](int position) { form.SetProgress(position); });
      if (failure) {
        window.ShowError(ImageWriteFailureText(*failure));
      } else {
        // The history takes the decoded image, the values as the robot holds them: 1.2345 at scale
        // 1000 is truncated to 1234 and comes back as 1.234.
        window.History().Record(GainHistoryEntry::Kind::Written, DecodeParameterImage(*image));
        window.ShowFormValues();
      }
      written = !failure;
    } else {
      window.ShowError(Text(kStrOutOfRange));
    }
  }
  link.ClosePort();
  window.EnableOperationControls(true);
  // Only values that reached the robot are no longer unwritten.
  if (written) window.SetModified(0);
  form.SetProgress(0);
}

void ReadParameters(MainWindow& window, SerialLink& link) {
  link.TogglePort();
  window.EnableOperationControls(false);
  if (link.Port() == nullptr) {
    // Nothing was read: the form's values are as unwritten as before.
    window.EnableOperationControls(true);
    return;
  }
  const std::optional<ParameterImage> image = ReadParameterImage(link);
  if (!image) {
    window.ShowError(Text(kStrNoComm));
    link.ClosePort();
    window.EnableOperationControls(true);
    return;
  }
  // Only a valid image gets this far, so a failed read leaves the gains alone. They are replaced
  // first because the history entry is taken from them.
  window.Gains() = DecodeParameterImage(*image);
  window.History().Record(GainHistoryEntry::Kind::Read, window.Gains());
  ShowGainSet(window);
  window.ShowFormValues();
  link.TogglePort();
  window.EnableOperationControls(true);
  window.SetModified(0);
}

}  // namespace kolvasko
