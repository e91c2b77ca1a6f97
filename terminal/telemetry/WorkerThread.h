#pragma once

#include <atomic>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

namespace kolvasko {

// A live-view worker: a thread whose body loops while its run flag is set. Join() returns once
// the body has ended, and everything the body did is then visible to the joining thread. Plain
// standard threads, so the telemetry poller builds without the GUI toolkit (the command-line
// program uses it on every platform).
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  virtual ~WorkerThread() = default;

  // Start hook: sets the run flag, then starts the thread. On Linux the thread carries `name`
  // (at most 15 characters) in the system's process lists and profilers.
  void Begin(const char* name = nullptr) {
    run_ = true;
    thread_ = std::thread([this] {
      Body();
      ended_.store(true, std::memory_order_release);
    });
#ifdef __linux__
    if (name != nullptr) pthread_setname_np(thread_.native_handle(), name);
#else
    static_cast<void>(name);
#endif
  }
  // Asks the body to end at its next check of the run flag.
  void RequestStop() { run_ = false; }
  // Waits for the body's end; returns at once when the thread never started or was joined.
  void Join() {
    if (thread_.joinable()) thread_.join();
    // The body's end is published through this flag as well as through the thread's end, so
    // that the hand-over is plain to every checker of memory ordering.
    static_cast<void>(ended_.load(std::memory_order_acquire));
  }

 protected:
  virtual void Body() = 0;
  const std::atomic<bool>& RunFlag() const { return run_; }

 private:
  std::atomic<bool> run_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace kolvasko
