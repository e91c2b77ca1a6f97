#pragma once

#include <QThread>
#include <atomic>

namespace kolvasko {

// A live-view worker: a thread whose body loops while its run flag is set. Join() returns once
// the body has ended, and everything the body did is then visible to the joining thread.
class WorkerThread : public QThread {
 public:
  // Start hook: sets the run flag, then starts the thread.
  void Begin() {
    run_ = true;
    start();
  }
  // Asks the body to end at its next check of the run flag.
  void RequestStop() { run_ = false; }
  void Join() {
    wait();
    // The body's end is published through this flag as well as through the thread's end, so
    // that the hand-over is plain to every checker of memory ordering.
    static_cast<void>(ended_.load(std::memory_order_acquire));
  }

 protected:
  virtual void Body() = 0;
  const std::atomic<bool>& RunFlag() const { return run_; }

 private:
  void run() final {
    Body();
    ended_.store(true, std::memory_order_release);
  }

  std::atomic<bool> run_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace kolvasko
