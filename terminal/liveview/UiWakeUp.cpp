/*
 * Carries raises to the event loop through an eventfd counter: Raise adds one from any thread, and
 * the notifier's handler empties the counter, then calls onWake_.
 */
#include "terminal/liveview/UiWakeUp.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace kolvasko {

struct UiWakeUp::Signal {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  QSocketNotifier notifier{fd, QSocketNotifier::Read};
  ~Signal() {
    notifier.setEnabled(false);
    close(fd);
  }
};

UiWakeUp::UiWakeUp(std::function<void()> onWake)
    : signal_(std::make_unique<Signal>()), onWake_(std::move(onWake)) {
  connect(&signal_->notifier, &QSocketNotifier::activated, this, [this] {
    std::uint64_t raised = 0;
    // The read comes before onWake_, so a raise made while onWake_ runs leaves the descriptor
    // readable and brings another wake-up.
    static_cast<void>(read(signal_->fd, &raised, sizeof raised));  // resets the counter
    onWake_();
  });
}

UiWakeUp::~UiWakeUp() = default;

void UiWakeUp::Raise() {
  const std::uint64_t one = 1;
  static_cast<void>(write(signal_->fd, &one, sizeof one));
}

}  // namespace kolvasko
