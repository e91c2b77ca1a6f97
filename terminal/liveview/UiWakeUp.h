#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kolvasko {

// Wakes the user-interface thread from a worker: Raise() may be called from any thread, and
// `onWake` then runs once on the thread that made the object, however many raises came
// meanwhile. The wake-up is a counter the kernel keeps (an eventfd), so nothing of Qt's is shared
// between the threads; the data itself crosses through the workers' own locks.
class UiWakeUp final : public QObject {
 public:
  explicit UiWakeUp(std::function<void()> onWake);
  ~UiWakeUp() override;
  UiWakeUp(const UiWakeUp&) = delete;
  UiWakeUp& operator=(const UiWakeUp&) = delete;

  void Raise();

 private:
  int fd_;
  QSocketNotifier* notifier_;
  std::function<void()> onWake_;
};

}  // namespace kolvasko
