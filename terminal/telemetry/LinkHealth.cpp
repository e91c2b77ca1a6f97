/*
 * Counts request and reply exchanges by outcome and derives the mean reply time and the longest
 * gap between whole replies.
 */
#include "terminal/telemetry/LinkHealth.h"

#include <algorithm>

namespace kolvasko {

void LinkHealth::CountExchange(std::int64_t sentMs, std::int64_t endedMs, Reply reply) {
  ++requests_;
  // The gap runs on through missing replies: a whole one at 100, then failures ending at 300 and
  // 500, gives 400.
  if (!gapSinceMs_) gapSinceMs_ = sentMs;
  longestGapMs_ = std::max(longestGapMs_, endedMs - *gapSinceMs_);
  if (reply == Reply::Whole) {
    replyMsTotal_ += endedMs - sentMs;
    gapSinceMs_ = endedMs;
    return;
  }
  ++missing_;
  if (reply == Reply::Damaged) ++damaged_;
}

std::optional<double> LinkHealth::MeanReplyMs() const {
  const std::int64_t whole = requests_ - missing_;
  if (whole == 0) return std::nullopt;
  return static_cast<double>(replyMsTotal_) / static_cast<double>(whole);
}

}  // namespace kolvasko
