#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The write exchange over the open port, from the wake-up to the acknowledged "f M\r\n": the
// four memory writes of `image` between empty lines, each through SendCommand. `progress` gets
// the positions 2 to 10 of the progress bar as the steps pass. nullopt when the robot took the
// image, else the message that tells the user which step failed. Both the button's write and a
// write during a live view run it.
std::optional<std::string> SendParameterImage(SerialLink& link, const ParameterImage& image,
                                              const std::function<void(int)>& progress);

// Button 1001 "読み込み": reads the 32-byte parameter block from the robot into the form.
void ReadParameters(MainWindow& window, SerialLink& link);
// Button 1000 "書込み": writes the form's values into the robot's parameter block.
void WriteParameters(MainWindow& window, SerialLink& link);

}  // namespace kolvasko
