#pragma once

#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kolvasko {

// Lets a worker have something done on the user-interface thread (for example a reopen that may
// show a message box) and wait for it, without ever blocking a stop: once the gate is closed,
// waiting workers return at once and requests not yet begun are dropped. The user-interface
// thread carries the requests out when it calls Serve(), which `wake` (called by a worker that
// has just queued a request) may prompt; only the gate's own lock passes between the threads.
class GuiRequestGate {
 public:
  // Made on the user-interface thread.
  explicit GuiRequestGate(std::function<void()> wake = {})
      : home_(QThread::currentThread()), wake_(std::move(wake)) {}
  ~GuiRequestGate() { Close(); }
  GuiRequestGate(const GuiRequestGate&) = delete;
  GuiRequestGate& operator=(const GuiRequestGate&) = delete;

  // Runs `request` on the user-interface thread and waits for it to finish. Called there, it
  // runs at once. False when the gate was closed before the request finished; a request that
  // had already begun then still finishes on the user-interface thread, unseen by the caller.
  bool Run(const std::function<void()>& request);
  // The user-interface thread's turn: carries out the requests waiting.
  void Serve();

  // Requests are accepted from now on.
  void Open();
  // Refuses new requests and releases every waiting worker.
  void Close();

 private:
  struct Pending {
    std::function<void()> request;
    bool finished = false;
  };

  QThread* home_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::deque<std::shared_ptr<Pending>> queue_;
};

}  // namespace kolvasko
