#pragma once
// What the benchmarks measure against: the bytes an operation puts on the line and takes from
// it, and from them the time the wire itself needs (the floor).
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/PosixSerialPort.h"

namespace wendrix::bench {

// ---- the terminal's command exchange: 115200 baud 8E1, 11 bits a byte ----------------------

inline constexpr double kByteMs = 11.0 * 1000.0 / 115200.0;
inline constexpr double kGapMs = 2.0;  // a bulk read ends only after more than this without a byte
inline constexpr double kAfterWriteMs = 5.0;   // after each command's write
inline constexpr double kAfterPromptMs = 2.0;  // after each command's prompt
inline constexpr double kAfterBlockMs = 10.0;
inline constexpr double kBeforeParsingMs = 100.0;

// One write of the terminal and what it read until its next write.
struct Step {
  std::size_t sent = 0;
  std::size_t answered = 0;
  bool bulkRead = false;  // answered by one large read (handshake, wake-up, read request)
  bool memoryWrite = false;
  bool readRequest = false;  // "r 0 20": its reply is parsed 100 ms after it came
};

// Records the steps of an operation on the real port beneath.
class RecordingPort final : public wendrix::SerialPort {
 public:
  RecordingPort(std::unique_ptr<wendrix::SerialPort> port, std::vector<Step>& steps)
      : port_(std::move(port)), steps_(steps) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    const std::string text(bytes.begin(), bytes.end());
    steps_.push_back({bytes.size(), 0, false, text.find("w ") != std::string::npos,
                      text.rfind("r 0 20", 0) == 0});
    return port_->Write(bytes);
  }
  int Read(std::span<std::uint8_t> buffer) override {
    const int got = port_->Read(buffer);
    if (!steps_.empty()) {
      if (got > 0) steps_.back().answered += static_cast<std::size_t>(got);
      if (buffer.size() > 1) steps_.back().bulkRead = true;
    }
    return got;
  }

 private:
  std::unique_ptr<wendrix::SerialPort> port_;
  std::vector<Step>& steps_;
};

class RecordingOpener final : public wendrix::PortOpener {
 public:
  wendrix::OpenResult Open(const std::string& name, const wendrix::LineSettings& s) override {
    wendrix::OpenResult r = real_.Open(name, s);
    if (r.port) r.port = std::make_unique<RecordingPort>(std::move(r.port), steps);
    return r;
  }
  std::vector<Step> steps;

 private:
  wendrix::PosixPortOpener real_;
};

// Two floors of an operation from its steps. `summed`: the wire time of every byte both ways
// plus every fixed wait, one after the other. `overlapped`: the same, except that a command's
// exchange on the wire and the 5 ms wait after its write run at the same time, as they do, so
// the longer of the two counts.
struct Floors {
  double summed = 0;
  double overlapped = 0;
};

inline Floors FloorsOf(const std::vector<Step>& steps) {
  Floors f;
  for (const Step& s : steps) {
    const double wire = static_cast<double>(s.sent + s.answered) * kByteMs;
    if (s.bulkRead) {
      const double wait = kGapMs + (s.readRequest ? kBeforeParsingMs : 0.0);
      f.summed += wire + wait;
      f.overlapped += wire + wait;
    } else {
      const double after = kAfterPromptMs + (s.memoryWrite ? kAfterBlockMs : 0.0);
      f.summed += wire + kAfterWriteMs + after;
      f.overlapped += std::max(wire, kAfterWriteMs) + after;
    }
  }
  return f;
}

// ---- the writer: bytes per line setting and direction --------------------------------------

// Counts the bytes that cross the line, per baud rate and direction.
struct LineCount {
  long bootSent = 0;  // at 9600
  long bootReceived = 0;
  long writeSent = 0;  // at 115200
  long writeReceived = 0;
};

class CountingPort final : public wendrix::SerialPort {
 public:
  CountingPort(std::unique_ptr<wendrix::SerialPort> inner, long& sent, long& received)
      : inner_(std::move(inner)), sent_(sent), received_(received) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    sent_ += static_cast<long>(bytes.size());
    return inner_->Write(bytes);
  }
  int Read(std::span<std::uint8_t> buffer) override {
    const int n = inner_->Read(buffer);
    if (n > 0) received_ += n;
    return n;
  }
  bool Drain() override { return inner_->Drain(); }

 private:
  std::unique_ptr<wendrix::SerialPort> inner_;
  long& sent_;
  long& received_;
};

class CountingOpener final : public wendrix::PortOpener {
 public:
  wendrix::OpenResult Open(const std::string& name, const wendrix::LineSettings& s) override {
    wendrix::OpenResult r = wendrix::OpenPosixSerialPort(name, s);
    if (r.port) {
      const bool boot = s.baudRate == 9600;
      if (!boot) writePhaseOpened = std::chrono::steady_clock::now();
      r.port =
          std::make_unique<CountingPort>(std::move(r.port), boot ? count.bootSent : count.writeSent,
                                         boot ? count.bootReceived : count.writeReceived);
    }
    return r;
  }
  LineCount count;
  std::chrono::steady_clock::time_point writePhaseOpened;  // the write setting's open
};

}  // namespace wendrix::bench
