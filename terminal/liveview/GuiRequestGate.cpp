/*
 * Run() queues a request under the mutex and sleeps; Serve() takes requests in order, runs them
 * and wakes the sleepers, as Close() does.
 */
#include "terminal/liveview/GuiRequestGate.h"

namespace kolvasko {

void GuiRequestGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

void GuiRequestGate::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    queue_.clear();  // dropped: their requesters stop waiting now
  }
  changed_.notify_all();
}

bool GuiRequestGate::Run(const std::function<void()>& request) {
  if (QThread::currentThread() == home_) {
    request();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  pending->request = request;
  std::unique_lock lock(mutex_);
  if (!open_) return false;
  queue_.push_back(pending);
  // Called with the lock held, so it must not enter the gate itself: the mutex is not recursive.
  if (wake_) wake_();
  changed_.wait(lock, [&] { return pending->finished || !open_; });
  return pending->finished;
}

void GuiRequestGate::Serve() {
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so Close() and other workers' Run() need not wait for a long request.
    next->request();
    {
      std::lock_guard lock(mutex_);
      next->finished = true;
    }
    changed_.notify_all();
  }
}

}  // namespace kolvasko
