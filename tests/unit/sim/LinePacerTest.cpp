// The pacing of one direction of the virtual board's serial line, on time handed in by the test.
#include "sim/LinePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace wendrix::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LinePacer, ACharacterTakesTheWireTimeOfItsFrame) {
  struct Case {
    int baud;
    std::int64_t ns;
  };
  // 8N1 at the boot rate (10 bits), 8E1 at the write rate (11 bits); nothing for an unknown rate.
  for (const Case c : {Case{9600, 1041666}, Case{115200, 95486}, Case{0, 0}}) {
    EXPECT_EQ(CharTimeNs(c.baud), c.ns) << c.baud;
  }
}

TEST(LinePacer, BytesAreDueOneCharacterTimeApartFromWhenTheyMayGo) {
  LinePacer line;
  line.Queue(Bytes{1, 2, 3}, 5000, 1000);
  EXPECT_EQ(line.NextDueNs(), 6000);
  EXPECT_EQ(line.Due(5999), Bytes{});
  EXPECT_EQ(line.Due(6000), Bytes{1});
  EXPECT_EQ(line.Due(7999), (Bytes{1, 2}));
  EXPECT_EQ(line.Due(8000), (Bytes{1, 2, 3}));
}

// Bytes queued while the line still carries earlier ones wait for it; once it is idle, they
// set off at their own time, not at the end of the earlier ones.
TEST(LinePacer, ALineCarriesOneByteAtATime) {
  LinePacer line;
  line.Queue(Bytes{1, 2}, 0, 1000);   // due at 1000 and 2000
  line.Queue(Bytes{3}, 500, 1000);    // the line is busy until 2000
  line.Queue(Bytes{4}, 10000, 1000);  // the line is idle again by then
  EXPECT_EQ(line.Due(2999), (Bytes{1, 2}));
  EXPECT_EQ(line.Due(3000), (Bytes{1, 2, 3}));
  EXPECT_EQ(line.Due(10999), (Bytes{1, 2, 3}));
  EXPECT_EQ(line.Due(11000), (Bytes{1, 2, 3, 4}));
}

TEST(LinePacer, WithoutPacingAllAreDueWhenReady) {
  LinePacer line;
  line.Queue(Bytes{1, 2, 3}, 7000, 0);
  EXPECT_EQ(line.Due(6999), Bytes{});
  EXPECT_EQ(line.Due(7000), (Bytes{1, 2, 3}));
}

TEST(LinePacer, APieceGoesWhenItsLastByteIsDue) {
  LinePacer line;
  line.Queue(Bytes{1, 2, 3, 4, 5}, 0, 1000, 2);
  EXPECT_EQ(line.Due(1999), Bytes{});
  EXPECT_EQ(line.Due(2000), (Bytes{1, 2}));
  EXPECT_EQ(line.Due(3999), (Bytes{1, 2}));
  EXPECT_EQ(line.Due(4000), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(line.Due(5000), (Bytes{1, 2, 3, 4, 5}));
}

TEST(LinePacer, PiecesArePausedApartByTheirGap) {
  LinePacer line;
  // One-byte pieces without pacing, 3 ms apart: a reply trickling from a slow adapter.
  line.Queue(Bytes{1, 2, 3}, 1000, 0, 1, 3000000);
  EXPECT_EQ(line.Due(1000), (Bytes{1}));
  EXPECT_EQ(line.Due(3000999), (Bytes{1}));
  EXPECT_EQ(line.Due(3001000), (Bytes{1, 2}));
  EXPECT_EQ(line.Due(6001000), (Bytes{1, 2, 3}));
}

// A write to the pseudo-terminal may take fewer bytes than offered: the rest stays queued.
TEST(LinePacer, BytesStayQueuedUntilRemoved) {
  LinePacer line;
  line.Queue(Bytes{1, 2, 3}, 0, 0);
  EXPECT_EQ(line.Due(0, 2), (Bytes{1, 2}));
  line.Remove(1);
  EXPECT_EQ(line.Due(0), (Bytes{2, 3}));
  line.Remove(5);
  EXPECT_TRUE(line.Empty());
  EXPECT_EQ(line.NextDueNs(), std::nullopt);
}

}  // namespace
}  // namespace wendrix::sim
