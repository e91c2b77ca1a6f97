#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace wendrix {

void Clock::SleepUntilNextMultiple(std::int64_t periodMs, std::int64_t offsetMs) {
  const std::int64_t since = NowMs() - offsetMs;
  // The remainder of a negative count is negative: the mark then lies within the period too.
  const std::int64_t intoPeriod = ((since % periodMs) + periodMs) % periodMs;
  SleepMs(periodMs - intoPeriod);
}

std::int64_t SteadyClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::SleepMs(std::int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::SleepUntilNextMultiple(std::int64_t periodMs, std::int64_t offsetMs) {
  using namespace std::chrono;
  const nanoseconds period = milliseconds(periodMs);
  const nanoseconds offset = milliseconds(offsetMs);
  const nanoseconds since = steady_clock::now().time_since_epoch() - offset;
  std::this_thread::sleep_until(steady_clock::time_point((since / period + 1) * period + offset));
}

}  // namespace wendrix
