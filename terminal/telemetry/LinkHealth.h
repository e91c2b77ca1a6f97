#pragma once

#include <cstdint>
#include <optional>

namespace kolvasko {

// How healthy the link to the robot was over a run of the poller, counted from its exchanges (one
// request, one read of the reply) on the clock the poller runs on.
//
// A reply is missing when its read brought nothing or brought a damaged reply (a byte with a
// parity or framing error): either way no values reached the plot or the log. The damaged ones
// are counted among the missing and again on their own, so a noisy line and a silent robot can
// be told apart. An exchange that the stop cut short says nothing about the link and is not
// counted.
//
// The longest gap is the longest time without telemetry: from one reply that brought values to
// the next, or from the run's first request to its first such reply, or to the end of the last
// exchange when none came after. Over a healthy link it stays near the tick period; a silent
// tick adds the read's whole time-out.
//
// The mean reply time covers the replies that came whole: from just before the request was
// written to the end of the read that took its reply.
class LinkHealth {
 public:
  enum class Reply {
    Whole,    // values came and were taken
    Damaged,  // bytes came, one of them with a line error: the reply was dropped
    None,     // the read brought nothing
  };

  void CountTick() { ++ticks_; }
  // One exchange whose request went out at `sentMs` and whose read ended at `endedMs`.
  void CountExchange(std::int64_t sentMs, std::int64_t endedMs, Reply reply);

  std::int64_t Ticks() const { return ticks_; }
  std::int64_t Requests() const { return requests_; }
  std::int64_t RepliesMissing() const { return missing_; }
  std::int64_t RepliesDamaged() const { return damaged_; }
  std::int64_t LongestGapMs() const { return longestGapMs_; }
  // No value before a reply came whole.
  std::optional<double> MeanReplyMs() const;

 private:
  std::int64_t ticks_ = 0;
  std::int64_t requests_ = 0;
  std::int64_t missing_ = 0;
  std::int64_t damaged_ = 0;
  std::int64_t longestGapMs_ = 0;
  std::int64_t replyMsTotal_ = 0;
  // When the gap in progress began: the last reply that brought values, or the first request.
  std::optional<std::int64_t> gapSinceMs_;
};

}  // namespace kolvasko
