#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

// The marks a periodic worker wakes at: strictly after now, on the period's grid shifted by the
// offset.
TEST(Clock, SleepsUntilTheNextMarkOfItsPeriodAndOffset) {
  struct Case {
    std::int64_t now, period, offset, wakesAt;
  };
  const Case cases[] = {
      {0, 20, 0, 20},   {19, 20, 0, 20},  {20, 20, 0, 40},  {0, 20, 10, 10},
      {10, 20, 10, 30}, {25, 20, 10, 30}, {31, 20, 10, 50}, {5, 20, 10, 10},
  };
  for (const Case& c : cases) {
    wendrix::VirtualClock clock(c.now);
    clock.SleepUntilNextMultiple(c.period, c.offset);
    EXPECT_EQ(clock.NowMs(), c.wakesAt) << c.now << " " << c.period << "+" << c.offset;
  }
}

}  // namespace
