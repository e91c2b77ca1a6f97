#pragma once

#include <atomic>
#include <cstdint>

namespace wendrix {

// Monotonic milliseconds and sleeping. Every fixed wait and time-out of the programs goes
// through a Clock, so tests can run them on virtual time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() = 0;
  virtual void SleepMs(std::int64_t ms) = 0;

  // Sleeps until the clock reaches the next multiple of `periodMs` (plus `offsetMs`, which lies
  // within the period) strictly after now.
  virtual void SleepUntilNextMultiple(std::int64_t periodMs, std::int64_t offsetMs = 0);
};

// The system's monotonic clock.
class SteadyClock final : public Clock {
 public:
  std::int64_t NowMs() override;
  void SleepMs(std::int64_t ms) override;
  // Wakes at the mark itself, not a whole millisecond early or late.
  void SleepUntilNextMultiple(std::int64_t periodMs, std::int64_t offsetMs) override;
};

// Sleeps to the millisecond for as long as it lives: Windows' timers tick every 15.6 ms unless a
// program asks for 1 ms, which the 20 ms grids of the live view and the log need. Linux's
// timers are fine already: nothing to do there.
class FineTimerResolution {
 public:
  FineTimerResolution();
  ~FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;
};

// Virtual time: sleeping advances the clock at once. Safe to share between threads.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::int64_t startMs = 0) : now_(startMs) {}
  std::int64_t NowMs() override { return now_.load(); }
  void SleepMs(std::int64_t ms) override {
    if (ms > 0) now_.fetch_add(ms);
  }
  void AdvanceTo(std::int64_t ms) {
    std::int64_t current = now_.load();
    while (current < ms && !now_.compare_exchange_weak(current, ms)) {
    }
  }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace wendrix
