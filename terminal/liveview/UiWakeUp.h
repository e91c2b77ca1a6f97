#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace kolvasko {

// Wakes the user-interface thread from a worker: Raise() may be called from any thread, and
// `onWake` then runs once on the thread that made the object, however many raises came
// meanwhile. The wake-up is an object the kernel keeps (an eventfd on Linux, an auto-reset event
// on Windows; CMake picks the source), so nothing of Qt's is shared between the threads; the
// data itself crosses through the workers' own locks.
class UiWakeUp final : public QObject {
 public:
  explicit UiWakeUp(std::function<void()> onWake);
  ~UiWakeUp() override;
  UiWakeUp(const UiWakeUp&) = delete;
  UiWakeUp& operator=(const UiWakeUp&) = delete;

  void Raise();

 private:
  // The kernel object and the notifier the event loop watches it with.
  struct Signal;
  std::unique_ptr<Signal> signal_;
  std::function<void()> onWake_;
};

}  // namespace kolvasko
