/*
 * Carries a stop request from one thread to a command waiting on another.
 */
#include "cli/Interruption.h"

namespace wendrix::cli {

Interruption::Registration::~Registration() {
  if (owner_ == nullptr) return;
  std::lock_guard lock(owner_->mutex_);
  owner_->cancel_ = nullptr;
}

void Interruption::Request(int exitStatus) {
  int none = 0;
  // Stored before locking, so a concurrent OnRequest either sees the status or has its cancel
  // called here.
  exitStatus_.compare_exchange_strong(none, exitStatus);
  std::lock_guard lock(mutex_);
  if (cancel_) cancel_();
}

Interruption::Registration Interruption::OnRequest(std::function<void()> cancel) {
  std::lock_guard lock(mutex_);
  cancel_ = std::move(cancel);
  if (Requested()) cancel_();
  return Registration(this);
}

}  // namespace wendrix::cli
