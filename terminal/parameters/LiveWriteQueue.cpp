#include "terminal/parameters/LiveWriteQueue.h"

#include "terminal/link/LinkHost.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

// The link's host while the poller writes: the window belongs to the user-interface thread, so
// nothing here touches it. The controls stay as the live view set them, the port is the one
// the live view polls, and the messages wait for the user-interface thread.
class PollerThreadHost final : public LinkHost {
 public:
  PollerThreadHost(const std::string& portName, const std::atomic<bool>& run,
                   std::vector<std::string>& messages)
      : portName_(portName), run_(run), messages_(messages) {}

  void TakeFormValues() override {}
  // A stopping live view leaves the port to the stop: no reconnect.
  bool PortChosen() const override { return run_ && !portName_.empty(); }
  std::string SelectedPortName() const override { return portName_; }
  void EnableOperationControls(bool) override {}
  void ShowLinkFailure(const LinkFailure& failure) override {
    if (run_) messages_.push_back(LinkFailureText(failure));
  }
  void ShowFormValues() override {}

 private:
  const std::string& portName_;
  const std::atomic<bool>& run_;
  std::vector<std::string>& messages_;
};

LiveWriteOutcome ClosedPortOutcome(const GainSet& gains) {
  return {false, gains, {Text(kStrPortOpenFailed)}};
}

}  // namespace

LiveWriteOutcome WriteDuringLiveView(SerialLink& link, const LiveWriteRequest& request,
                                     const std::atomic<bool>& run) {
  if (link.Port() == nullptr) return ClosedPortOutcome(request.gains);
  LiveWriteOutcome outcome{false, request.gains, {}};
  PollerThreadHost host(request.portName, run, outcome.messages);
  link.ExchangeWithHost(host, [&] {
    const auto failure = SendParameterImage(link, request.image, [](int) {});
    if (failure && run) outcome.messages.push_back(ImageWriteFailureText(*failure));
    outcome.written = !failure;
  });
  return outcome;
}

bool LiveWriteQueue::Submit(const LiveWriteRequest& request) {
  std::lock_guard lock(mutex_);
  if (queued_ || running_ || outcome_) return false;
  if (closed_) {
    outcome_ = ClosedPortOutcome(request.gains);
  } else {
    queued_ = request;
  }
  return true;
}

std::optional<LiveWriteRequest> LiveWriteQueue::Take() {
  std::lock_guard lock(mutex_);
  std::optional<LiveWriteRequest> request = std::move(queued_);
  queued_.reset();
  running_ = request.has_value();
  return request;
}

void LiveWriteQueue::Finish(const LiveWriteOutcome& outcome) {
  std::lock_guard lock(mutex_);
  running_ = false;
  outcome_ = outcome;
}

void LiveWriteQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  if (queued_) outcome_ = ClosedPortOutcome(queued_->gains);
  queued_.reset();
}

std::optional<LiveWriteOutcome> LiveWriteQueue::TakeOutcome() {
  std::lock_guard lock(mutex_);
  std::optional<LiveWriteOutcome> outcome = std::move(outcome_);
  outcome_.reset();
  return outcome;
}

void LiveWriteQueue::Reset() {
  std::lock_guard lock(mutex_);
  queued_.reset();
  running_ = false;
  outcome_.reset();
  closed_ = false;
}

}  // namespace kolvasko
