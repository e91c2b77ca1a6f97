#include "platform/Clock.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>
#endif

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
  const steady_clock::time_point mark((since / period + 1) * period + offset);
  // MinGW's sleeps round down to whole milliseconds and may end before the mark; a worker that
  // woke early would count the same mark again and run twice in one period.
  while (steady_clock::now() < mark) std::this_thread::sleep_until(mark);
}

#ifdef _WIN32

FineTimerResolution::FineTimerResolution() { timeBeginPeriod(1); }
FineTimerResolution::~FineTimerResolution() { timeEndPeriod(1); }

#else

FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

#endif

}  // namespace wendrix
