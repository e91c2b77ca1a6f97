/*
 * Simulates a serial line without real waiting: sent bytes queue with arrival times, and a read
 * moves the virtual clock to each arrival or to the time-out that ends it. Writes only book when
 * their bytes will have left; draining moves the clock there. The line holds the queue and the
 * output times, so they carry over from one open port to the next.
 */
#include "tests/support/FakeSerialPort.h"

#include <algorithm>

namespace wendrix::testing {

void FakeLine::Send(std::span<const std::uint8_t> bytes, std::int64_t delayMs, std::int64_t gapMs) {
  std::int64_t at = clock_.NowMs() + delayMs;
  // Keeps the queue in time order, as `Read` looks only at its front. With a byte due at 30, one
  // sent for 15 also arrives at 30.
  if (!incoming_.empty() && incoming_.back().atMs > at) at = incoming_.back().atMs;
  for (const std::uint8_t b : bytes) {
    incoming_.push_back({at, b});
    at += gapMs;
  }
}

void FakeLine::Send(std::string_view text, std::int64_t delayMs, std::int64_t gapMs) {
  Send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), delayMs, gapMs);
}

void FakeLine::SendDamaged(std::uint8_t byte, std::int64_t delayMs) {
  Send(std::span(&byte, 1), delayMs);
  incoming_.back().damaged = true;
}

std::int64_t FakeLine::LeftAtMs(std::size_t index) const {
  // With `byteTimeUs` 300 and a write starting at 0, byte 3 has left after 1200 us, which rounds
  // up to 2 ms.
  const std::int64_t us = lastWriteStartUs_ + static_cast<std::int64_t>(index + 1) * byteTimeUs;
  return (us + 999) / 1000;
}

FakeSerialPort::FakeSerialPort(FakeLine& line, ReadTimeouts timeouts)
    : line_(line), timeouts_(timeouts) {
  ++line_.opens;
}

bool FakeSerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (line_.hungUp_) return false;
  line_.lastWriteStartUs_ = std::max(line_.clock_.NowMs() * 1000, line_.outputEndUs_);
  line_.outputEndUs_ =
      line_.lastWriteStartUs_ + static_cast<std::int64_t>(bytes.size()) * line_.byteTimeUs;
  line_.written.insert(line_.written.end(), bytes.begin(), bytes.end());
  line_.writes.emplace_back(bytes.begin(), bytes.end());
  // Called after the write is booked, so the handler can use `LeftAtMs` for it; a delay it gives
  // to `Send` still counts from now.
  if (line_.onWrite) line_.onWrite(bytes);
  return true;
}

int FakeSerialPort::Read(std::span<std::uint8_t> buffer) {
  if (line_.hungUp_) return -1;
  VirtualClock& clock = line_.clock_;
  // A constant of 2, a multiplier of 2 and an 8-byte buffer allow 18 ms in total.
  const std::int64_t deadline = clock.NowMs() + timeouts_.constantMs +
                                timeouts_.multiplierMs * static_cast<std::int64_t>(buffer.size());
  std::size_t got = 0;
  bool received = false;
  bool damaged = false;
  std::int64_t lastByteAt = 0;
  auto& incoming = line_.incoming_;
  while (got < buffer.size()) {
    if (cancelled_) break;
    const std::int64_t gapEnd = lastByteAt + timeouts_.intervalMs;
    if (incoming.empty()) {
      clock.AdvanceTo(received && gapEnd < deadline ? gapEnd : deadline);
      break;
    }
    const std::int64_t at = incoming.front().atMs;
    // The interval counts only once a byte has come; a byte exactly at `gapEnd` is still taken.
    if (received && at > gapEnd) {  // more than the interval after the last byte
      clock.AdvanceTo(gapEnd);
      break;
    }
    if (at > deadline) {
      clock.AdvanceTo(deadline);
      break;
    }
    clock.AdvanceTo(at);
    received = true;
    damaged = damaged || incoming.front().damaged;
    // After a damaged byte the rest of the answer is taken and dropped with it.
    if (!damaged) buffer[got++] = incoming.front().byte;
    incoming.pop_front();
    lastByteAt = clock.NowMs();
  }
  // The error replaces the count, so bytes stored before the damaged one are not reported.
  return damaged ? kReadLineError : static_cast<int>(got);
}

bool FakeSerialPort::Drain() {
  if (line_.hungUp_) return false;
  ++line_.drains;
  line_.clock_.AdvanceTo((line_.outputEndUs_ + 999) / 1000);
  return true;
}

OpenResult FakePortOpener::Open(const std::string& name, const LineSettings& settings) {
  openedNames.push_back(name);
  lastSettings = settings;
  if (auto it = refused.find(name); it != refused.end()) return {nullptr, it->second};
  return {std::make_unique<FakeSerialPort>(line_, settings.timeouts), OpenError::None};
}

}  // namespace wendrix::testing
