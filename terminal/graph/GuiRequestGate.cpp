#include "terminal/graph/GuiRequestGate.h"

#include <QThread>

namespace kolvasko {

GuiRequestGate::~GuiRequestGate() { Close(); }

void GuiRequestGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

void GuiRequestGate::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  changed_.notify_all();
}

bool GuiRequestGate::Run(const std::function<void()>& request) {
  if (QThread::currentThread() == thread()) {
    request();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  pending->request = request;
  std::unique_lock lock(mutex_);
  if (!open_) return false;
  // Queued to this object: dropped unseen if the gate is destroyed before it runs.
  QMetaObject::invokeMethod(
      this, [this, pending] { Serve(pending); }, Qt::QueuedConnection);
  changed_.wait(lock, [&] { return pending->finished || !open_; });
  return pending->finished;
}

void GuiRequestGate::Serve(const std::shared_ptr<Pending>& pending) {
  {
    std::lock_guard lock(mutex_);
    // A closed gate means its requester has stopped waiting: the request is dropped.
    if (!open_) return;
  }
  pending->request();
  {
    std::lock_guard lock(mutex_);
    pending->finished = true;
  }
  changed_.notify_all();
}

}  // namespace kolvasko
