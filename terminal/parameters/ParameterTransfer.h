#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "terminal/files/ParameterText.h"
#include "terminal/parameters/GainSet.h"

namespace kolvasko {

class MainWindow;
class SerialLink;

// The memory write command for the eight image bytes at `address`, with its leading and
// trailing CR LF: "\r\nw 8 138800ff20050a0f\r\n".
std::string MemoryWriteCommand(const ParameterImage& image, int address);

// The image in the robot's answer to "r 0 20\r\n": the reply text (up to its first NUL) must
// contain "0 20", and the characters between its first and second CR must be exactly 64
// hexadecimal digit pairs. nullopt for any other reply.
std::optional<ParameterImage> ParseReadReply(std::string_view reply);

// Where a parameter write through the connected link stopped.
struct ImageWriteFailure {
  enum class Step {
    WakeUp,     // the wake-up "\r\n" got no answer at all
    EmptyLine,  // the empty-line command before or after the blocks failed
    Block,      // the memory write of block `block` (0 to 3) failed
    Closing,    // "f M" failed
  };
  Step step = Step::WakeUp;
  int block = 0;
  std::string error;  // the command exchange's error text: "TimeOut", "Buffer over" or "ERROR"
};

// The terminal's message for a failed write: kStrNoCommA, kStrNoCommD, kStrNoCommB and
// kStrNoCommF with the error text.
std::string ImageWriteFailureText(const ImageWriteFailure& failure);

// The wire part of a write, on a connected link: the wake-up, "\r\n", the four memory writes,
// "\r\n" and "f M". `progress` is told the positions 2 to 10 as the steps pass. Nothing on the
// first failure; the blocks before it stay written in the robot.
std::optional<ImageWriteFailure> SendParameterImage(SerialLink& link, const ParameterImage& image,
                                                    const std::function<void(int)>& progress);
// The wire part of a read, on a connected link: "r 0 20" until a valid reply comes, 100 ms after
// each reply. Nothing when the robot stays silent, or keeps answering with something that is no
// read reply.
std::optional<ParameterImage> ReadParameterImage(SerialLink& link);

// How putting a saved gain set back into the robot ended.
struct RestoreOutcome {
  enum class Result {
    Restored,        // written, read back and equal
    WriteFailed,     // the write stopped at `writeFailure`
    ReadBackFailed,  // written, but the robot gave no read reply
    Differs,         // read back with the `differences` (written → read) in the file's order
  };
  Result result = Result::Restored;
  std::optional<ImageWriteFailure> writeFailure;
  std::vector<KeyChange> differences;
  GainSet readBack;  // what the robot holds now (Restored, Differs)
};

// On a connected link: writes `image` as a write does, reads it back and compares the values
// key by key.
RestoreOutcome RestoreParameterImage(SerialLink& link, const ParameterImage& image);

// kIdRead "読み込み": reads the 32-byte parameter block from the robot into the form.
void ReadParameters(MainWindow& window, SerialLink& link);
// kIdWrite "書込み": writes the form's values into the robot's parameter block.
void WriteParameters(MainWindow& window, SerialLink& link);

}  // namespace kolvasko
