#include <windows.h>

#include <QWinEventNotifier>

#include "terminal/liveview/UiWakeUp.h"

namespace kolvasko {

// An auto-reset event: the wait that reports it to the event loop also resets it, so raises that
// come before the handler runs are folded into one wake-up, and one that comes while it runs
// brings the next.
struct UiWakeUp::Signal {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  QWinEventNotifier notifier{event};
  ~Signal() {
    notifier.setEnabled(false);
    CloseHandle(event);
  }
};

UiWakeUp::UiWakeUp(std::function<void()> onWake)
    : signal_(std::make_unique<Signal>()), onWake_(std::move(onWake)) {
  connect(&signal_->notifier, &QWinEventNotifier::activated, this, [this] { onWake_(); });
}

UiWakeUp::~UiWakeUp() = default;

void UiWakeUp::Raise() { SetEvent(signal_->event); }

}  // namespace kolvasko
