#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace wendrix {

void Clock::SleepUntilNextMultiple(std::int64_t periodMs) {
  const std::int64_t now = NowMs();
  SleepMs(periodMs - now % periodMs);
}

std::int64_t SteadyClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::SleepMs(std::int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::SleepUntilNextMultiple(std::int64_t periodMs) {
  using namespace std::chrono;
  const nanoseconds period = milliseconds(periodMs);
  const nanoseconds now = steady_clock::now().time_since_epoch();
  std::this_thread::sleep_until(steady_clock::time_point((now / period + 1) * period));
}

}  // namespace wendrix
