#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace wendrix::cli {

// A request to end the command early (Ctrl-C, a termination, a hang-up), with the exit status it
// ends with. A command polls Requested() between its steps and registers, while it waits on the
// port, what cuts the wait short; the program's signal watcher (or a test) calls Request from
// an ordinary thread, never from a signal handler.
class Interruption {
 public:
  // While it lives, a request calls the cancel it was made with.
  class Registration {
   public:
    Registration(Registration&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    Registration& operator=(Registration&&) = delete;
    ~Registration();

   private:
    friend class Interruption;
    explicit Registration(Interruption* owner) : owner_(owner) {}
    Interruption* owner_;
  };

  // The first request's status counts; every request calls the registered cancel.
  void Request(int exitStatus);
  bool Requested() const { return exitStatus_ != 0; }
  // 130 for Ctrl-C, 143 for a termination, 129 for a hang-up; 0 when no request came.
  int ExitStatus() const { return exitStatus_; }
  // Calls `cancel` on every request while the registration lives, and at once when a request
  // came already. One registration at a time.
  [[nodiscard]] Registration OnRequest(std::function<void()> cancel);

 private:
  std::atomic<int> exitStatus_{0};
  std::mutex mutex_;
  std::function<void()> cancel_;
};

}  // namespace wendrix::cli
