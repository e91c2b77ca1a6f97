#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kolvasko {

// Lets a worker have something done on the user-interface thread (for example a reopen that may
// show a message box) and wait for it, without ever blocking a stop: once the gate is closed,
// waiting workers return at once and requests not yet begun are dropped. The gate lives on the
// user-interface thread.
class GuiRequestGate final : public QObject {
 public:
  GuiRequestGate() = default;
  ~GuiRequestGate() override;

  // Runs `request` on the user-interface thread and waits for it to finish. Called there, it
  // runs at once. False when the gate was closed before the request finished; a request that
  // had already begun then still finishes on the user-interface thread, unseen by the caller.
  bool Run(const std::function<void()>& request);

  // Requests are accepted from now on.
  void Open();
  // Refuses new requests and releases every waiting worker.
  void Close();

 private:
  struct Pending {
    std::function<void()> request;
    bool finished = false;
  };
  void Serve(const std::shared_ptr<Pending>& pending);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace kolvasko
