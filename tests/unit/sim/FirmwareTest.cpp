// The robot's command interpreter of the virtual board, as the terminal meets it.
#include <gtest/gtest.h>

#include "sim/VirtualBoard.h"

namespace wendrix::sim {
namespace {

std::string Answer(VirtualBoard& board, std::string_view written) {
  std::vector<std::uint8_t> answer;
  board.Receive(115200,
                std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), 0,
                answer);
  return std::string(answer.begin(), answer.end());
}

TEST(Firmware, EchoesEachLineAndPrompts) {
  VirtualBoard board(SimOptions{});
  EXPECT_EQ(Answer(board, "\r\n\r\n"), "\r\n>\r\n>");
  EXPECT_EQ(Answer(board, "f M\r\n"), "f M\r\n>");
  // A line may come in pieces; it is answered once it ends.
  EXPECT_EQ(Answer(board, "f "), "");
  EXPECT_EQ(Answer(board, "M\r\n"), "f M\r\n>");
}

TEST(Firmware, MemoryWritesLandInTheParameterBlockAndReadBack) {
  VirtualBoard board(SimOptions{});
  EXPECT_EQ(Answer(board, "\r\nw 8 0102030405060708\r\n"), "\r\n>w 8 0102030405060708\r\n>");
  EXPECT_EQ(Answer(board, "\r\nw 18 a0b0c0d0e0f0AABB\r\n"), "\r\n>w 18 a0b0c0d0e0f0AABB\r\n>");
  const auto block = board.Parameters();
  EXPECT_EQ(block[7], 0xf8);
  EXPECT_EQ(block[8], 0x01);
  EXPECT_EQ(block[15], 0x08);
  EXPECT_EQ(block[24], 0xa0);
  EXPECT_EQ(block[31], 0xbb);
  EXPECT_EQ(Answer(board, "r 0 20\r\n"),
            "r 0 20\r0BB801F407D02AF80102030405060708060C121E00112233A0B0C0D0E0F0AABB\r\n>");
}

// The robot that refuses memory writes: echo, "ERROR" and the prompt, and its memory as it was.
TEST(Firmware, RefusedWritesAreEchoedAnsweredWithErrorAndChangeNothing) {
  SimOptions options;
  options.firmwareFault = FirmwareFault::RefuseWrites;
  VirtualBoard board(options);
  const auto before = board.Parameters();
  EXPECT_EQ(Answer(board, "\r\nw 8 0102030405060708\r\n"),
            "\r\n>w 8 0102030405060708\r\nERROR\r\n>");
  EXPECT_EQ(board.Parameters(), before);
  EXPECT_EQ(Answer(board, "f M\r\n"), "f M\r\n>");  // other lines as usual
}

TEST(Firmware, TelemetryRequestsAreAnsweredAloneWithoutEchoOrPrompt) {
  VirtualBoard board(SimOptions{});
  const std::string usb = Answer(board, "g");
  ASSERT_FALSE(usb.empty());
  EXPECT_EQ(usb[0], 'g');
  EXPECT_EQ((usb.size() - 1) % 5, 0u);  // ":" and four bytes per value
  const std::string infrared = Answer(board, "o1\r\n");
  EXPECT_EQ(infrared.substr(0, 3), "o1:");
  EXPECT_EQ(infrared.size(), 3 + 4u);
  // A tag letter inside a command line is part of the line.
  EXPECT_EQ(Answer(board, "x"), "");
  EXPECT_EQ(Answer(board, "g"), "");
  EXPECT_EQ(Answer(board, "\r\n"), "xg\r\n>");
}

TEST(Firmware, FaultsChangeEveryAnswer) {
  struct Case {
    FirmwareFault fault;
    std::string answer;
  };
  for (const Case& c :
       {Case{FirmwareFault::Silent, ""}, Case{FirmwareFault::EchoWithoutPrompt, "\r\nf M\r\n"},
        Case{FirmwareFault::PromptBeforeEcho, ">\r\n>f M\r\n"},
        Case{FirmwareFault::NulFirst, std::string("\0\r\n>f M\r\n>", 10)},
        Case{FirmwareFault::ErrorToEverything, "ERROR\r\n>ERROR\r\n>"}}) {
    SimOptions options;
    options.firmwareFault = c.fault;
    VirtualBoard board(options);
    EXPECT_EQ(Answer(board, "\r\nf M\r\n"), c.answer);
  }
}

}  // namespace
}  // namespace wendrix::sim
