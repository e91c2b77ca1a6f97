#include "platform/LineErrorMarks.h"

namespace wendrix {

std::size_t LineErrorMarks::Decode(std::span<const std::uint8_t> raw, std::uint8_t* out,
                                   bool& lineError) {
  std::size_t produced = 0;
  for (const std::uint8_t b : raw) {
    switch (state_) {
      case State::Plain:
        if (b == 0xFF) {
          state_ = State::AfterFF;
        } else {
          out[produced++] = b;
        }
        break;
      case State::AfterFF:
        if (b == 0xFF) {
          out[produced++] = 0xFF;
          state_ = State::Plain;
        } else {
          // 0xFF 0x00 starts a marking; any other byte after 0xFF cannot come from the driver.
          state_ = b == 0x00 ? State::AfterMark : State::Plain;
          if (b != 0x00) lineError = true;
        }
        break;
      case State::AfterMark:
        lineError = true;  // the byte the driver received damaged (0x00 for a break)
        state_ = State::Plain;
        break;
    }
  }
  return produced;
}

}  // namespace wendrix
