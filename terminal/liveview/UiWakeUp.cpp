#include "terminal/liveview/UiWakeUp.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace kolvasko {

UiWakeUp::UiWakeUp(std::function<void()> onWake)
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      notifier_(new QSocketNotifier(fd_, QSocketNotifier::Read, this)),
      onWake_(std::move(onWake)) {
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    std::uint64_t raised = 0;
    static_cast<void>(read(fd_, &raised, sizeof raised));  // resets the counter
    onWake_();
  });
}

UiWakeUp::~UiWakeUp() {
  delete notifier_;
  close(fd_);
}

void UiWakeUp::Raise() {
  const std::uint64_t one = 1;
  static_cast<void>(write(fd_, &one, sizeof one));
}

}  // namespace kolvasko
