/*
 * Feeds byte buffers straight through the simulated serial line and checks what is left of them,
 * with no board involved. ToBoard and ToProgram edit the buffer they are given in place, so each
 * case passes a copy and keeps the original to compare with. Bytes the line produces by itself, an
 * echo or a flood, come back in a separate buffer.
 */
#include "sim/LineFaults.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wendrix::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The default baud of 0 ties the fault to no single rate: the first test leaves it at 0 and sees
// its faults at 115200.
SimOptions Fault(LineFault fault, int baud = 0) {
  SimOptions o;
  o.lineFault = fault;
  o.lineFaultBaud = baud;
  return o;
}

TEST(LineFaults, EachFaultChangesWhatCrossesTheLine) {
  const Bytes sent = {'f', ' ', 'M', '\r', '\n'};
  const Bytes answer = {'f', ' ', 'M', '\r', '\n', '>'};
  {
    LineFaults line(Fault(LineFault::Silence));
    Bytes toBoard = sent, echo, toProgram = answer;
    line.ToBoard(115200, toBoard, echo);
    line.ToProgram(115200, toProgram);
    EXPECT_EQ(toBoard, sent);
    EXPECT_TRUE(echo.empty());
    EXPECT_TRUE(toProgram.empty());
  }
  {
    LineFaults line(Fault(LineFault::Echo));
    Bytes toBoard = sent, echo;
    line.ToBoard(115200, toBoard, echo);
    EXPECT_TRUE(toBoard.empty());
    EXPECT_EQ(echo, sent);
  }
  {
    LineFaults line(Fault(LineFault::Garbage));
    Bytes toProgram = answer;
    line.ToProgram(115200, toProgram);
    // Garbage alters the bytes but neither drops nor adds one, so only the content may differ.
    EXPECT_EQ(toProgram.size(), answer.size());
    EXPECT_NE(toProgram, answer);
  }
  {
    LineFaults line(Fault(LineFault::NulFlood));
    Bytes toProgram = answer, flood;
    line.ToProgram(115200, toProgram);
    EXPECT_TRUE(toProgram.empty());
    line.Idle(115200, 0, flood);
    EXPECT_FALSE(flood.empty());
    EXPECT_TRUE(std::all_of(flood.begin(), flood.end(), [](auto b) { return b == 0; }));
    Bytes more;
    line.Idle(115200, 1000, more);  // the program is not reading: the flood waits for it
    EXPECT_TRUE(more.empty());
  }
}

TEST(LineFaults, AFaultAtOneRateLeavesTheOtherAlone) {
  LineFaults line(Fault(LineFault::Silence, 115200));
  Bytes boot = {0x00}, write = {0xAA};
  line.ToProgram(9600, boot);
  line.ToProgram(115200, write);
  EXPECT_EQ(boot, Bytes{0x00});
  EXPECT_TRUE(write.empty());
  EXPECT_FALSE(line.Faulty(9600));
  EXPECT_TRUE(line.Faulty(115200));
}

TEST(LineFaults, CorruptionChangesBytesAtItsRateAndCountsThem) {
  SimOptions o;
  o.corruptPerMillion = 10000;  // 1 %
  o.seed = 7;
  LineFaults line(o);
  const Bytes original(100000, 0x5A);
  Bytes toBoard = original, echo, toProgram = original;
  line.ToBoard(115200, toBoard, echo);
  line.ToProgram(115200, toProgram);
  const auto changed = [&](const Bytes& b) {
    return std::count_if(b.begin(), b.end(), [](auto x) { return x != 0x5A; });
  };
  // Holds only if a corrupted byte always gets a new value; one rewritten as 0x5A would be counted
  // by the line but not here.
  EXPECT_EQ(changed(toBoard), line.CorruptedToBoard());
  EXPECT_EQ(changed(toProgram), line.CorruptedToProgram());
  // 100000 bytes at 10000 per million make about 1000 changes; the bounds leave 300 either way.
  EXPECT_GT(line.CorruptedToBoard(), 700);
  EXPECT_LT(line.CorruptedToBoard(), 1300);
  EXPECT_TRUE(echo.empty());

  o.lineFaultBaud = 115200;  // the write phase only: the boot phase's bytes pass unchanged
  LineFaults writeOnly(o);
  Bytes boot = original;
  writeOnly.ToProgram(9600, boot);
  EXPECT_EQ(boot, original);
}

}  // namespace
}  // namespace wendrix::sim
