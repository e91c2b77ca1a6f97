// Times a default parameter write and a parameter read against the virtual board in line-rate
// mode and prints each as a ratio to its floor: the wire time of every byte both ways at
// 115200 baud 8E1 (11 bits a byte) plus the fixed waits the exchange prescribes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/window/MainWindow.h"

namespace {

using namespace kolvasko;

// Controls as plain data, with one port in the list and selected.
class BenchForm final : public FormControls {
 public:
  explicit BenchForm(std::string port) : port_(std::move(port)) {}
  void ReadControls(StoredValues& values) override { values = shown_; }
  void WriteControls(const StoredValues& values) override { shown_ = values; }
  void SetControlEnabled(int, bool) override {}
  bool ControlEnabled(int) const override { return true; }
  void SetTitle(const std::string&) override {}
  void SetPortEntries(const std::vector<std::string>&) override {}
  std::string PortEntry(int index) const override { return index == 0 ? port_ : ""; }
  void SelectPort(int) override {}
  void ShowTypedPort(const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}

 private:
  std::string port_;
  StoredValues shown_;
};

class CountingUi final : public UiServices {
 public:
  void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    ++messages;
  }
  bool AskYesNo(const std::string&, const std::string&, MessageIcon) override { return true; }
  std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return {}; }
  int messages = 0;
};

constexpr double kByteMs = 11.0 * 1000.0 / 115200.0;
constexpr double kGapMs = 2.0;          // a bulk read ends only after more than this without a byte
constexpr double kAfterWriteMs = 5.0;   // after each command's write
constexpr double kAfterPromptMs = 2.0;  // after each command's prompt
constexpr double kAfterBlockMs = 10.0;
constexpr double kBeforeParsingMs = 100.0;

// One write of the terminal and what it read until its next write.
struct Step {
  std::size_t sent = 0;
  std::size_t answered = 0;
  bool bulkRead = false;  // answered by one large read (handshake, wake-up, read request)
  bool memoryWrite = false;
};

// Records the steps of an operation on the real port beneath.
class RecordingPort final : public wendrix::SerialPort {
 public:
  RecordingPort(std::unique_ptr<wendrix::SerialPort> port, std::vector<Step>& steps)
      : port_(std::move(port)), steps_(steps) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    const std::string text(bytes.begin(), bytes.end());
    steps_.push_back({bytes.size(), 0, false, text.find("w ") != std::string::npos});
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

Floors FloorsOf(const std::vector<Step>& steps, bool isRead) {
  Floors f;
  for (const Step& s : steps) {
    const double wire = static_cast<double>(s.sent + s.answered) * kByteMs;
    if (s.bulkRead) {
      f.summed += wire + kGapMs;
      f.overlapped += wire + kGapMs;
    } else {
      const double after = kAfterPromptMs + (s.memoryWrite ? kAfterBlockMs : 0.0);
      f.summed += wire + kAfterWriteMs + after;
      f.overlapped += std::max(wire, kAfterWriteMs) + after;
    }
  }
  if (isRead) {
    f.summed += kBeforeParsingMs;
    f.overlapped += kBeforeParsingMs;
  }
  return f;
}

struct Figures {
  std::vector<double> times;
  std::vector<double> summedRatios;
  std::vector<double> overlappedRatios;
  std::vector<double> summedFloors;
  std::vector<double> overlappedFloors;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void Print(const char* name, const Figures& f) {
  std::printf("%-5s time median %6.2f ms (best %6.2f, worst %6.2f)\n", name, Median(f.times),
              *std::min_element(f.times.begin(), f.times.end()), Worst(f.times));
  std::printf("      floor, wire + waits summed:     %6.2f ms  ratio median %.3f worst %.3f\n",
              Median(f.summedFloors), Median(f.summedRatios), Worst(f.summedRatios));
  std::printf("      floor, wire and 5 ms overlapped: %6.2f ms  ratio median %.3f worst %.3f\n",
              Median(f.overlappedFloors), Median(f.overlappedRatios), Worst(f.overlappedRatios));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  wendrix::sim::SimOptions options;
  options.lineRate = true;
  wendrix::sim::VirtualBoard board(options);
  wendrix::sim::PtyHost host(board, options);
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "cannot start the virtual board: %s\n", error.c_str());
    return 1;
  }
  BenchForm form(host.DevicePath());
  CountingUi ui;
  MainWindow window(form, ui);
  RecordingOpener opener;
  wendrix::SteadyClock clock;
  SerialLink link(window, opener, clock);
  SetDefaultGains(window);

  Figures write;
  Figures read;
  for (int i = 0; i < runs; ++i) {
    for (const bool isWrite : {true, false}) {
      opener.steps.clear();
      const auto start = std::chrono::steady_clock::now();
      if (isWrite) {
        WriteParameters(window, link);
      } else {
        ReadParameters(window, link);
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      const Floors floors = FloorsOf(opener.steps, !isWrite);
      Figures& f = isWrite ? write : read;
      f.times.push_back(ms);
      f.summedFloors.push_back(floors.summed);
      f.overlappedFloors.push_back(floors.overlapped);
      f.summedRatios.push_back(ms / floors.summed);
      f.overlappedRatios.push_back(ms / floors.overlapped);
    }
  }
  if (ui.messages > 0) {
    std::fprintf(stderr, "%d operations failed\n", ui.messages);
    return 1;
  }
  std::printf("%d runs each, line-rate virtual board at 115200 8E1\n", runs);
  Print("write", write);
  Print("read", read);
  return 0;
}
