// Times a default parameter write and a parameter read against the virtual board in line-rate
// mode and prints each as a ratio to its floor: the wire time of every byte both ways at
// 115200 baud 8E1 (11 bits a byte) plus the fixed waits the exchange prescribes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/WireFloor.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/window/MainWindow.h"

namespace {

using namespace kolvasko;
using namespace wendrix::bench;

// Controls as plain data, with one port in the list and selected.
class BenchForm final : public FormControls {
 public:
  // Takes the port name by value and moves it in, so the form owns its copy for as long as the
  // window uses it.
  explicit BenchForm(std::string port) : port_(std::move(port)) {}
  void ReadControls(StoredValues& values) override { values = shown_; }
  void WriteControls(const StoredValues& values) override { shown_ = values; }
  void SetControlEnabled(int, bool) override {}
  bool ControlEnabled(int) const override { return true; }
  void SetTitle(const std::string&) override {}
  void SetPortEntries(const std::vector<std::string>&) override {}
  // Index 0 is the one port in the list; another index gives an empty name instead of failing.
  std::string PortEntry(int index) const override { return index == 0 ? port_ : ""; }
  void SelectPort(int) override {}
  void ShowTypedPort(const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}

 private:
  std::string port_;
  StoredValues shown_;
};

// Answers the window's dialogs at once, so no run waits for a person, and counts the messages
// shown; main takes a count above zero as a failure.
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

// The vectors grow together, one entry a run, so the same index in each belongs to the same run.
// Ratios are kept per run, and their median need not equal the median time over the median floor.
struct Figures {
  std::vector<double> times;
  std::vector<double> summedRatios;
  std::vector<double> overlappedRatios;
  std::vector<double> summedFloors;
  std::vector<double> overlappedFloors;
};

// Sorts its own copy, so the caller's run order stays. An even count gives the upper middle value:
// of 1, 2, 3, 4 it is 3. The vector must not be empty.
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
  // An argument that is not a number reads as 0 and becomes 1 run, not the default 20; at least
  // one run keeps Median and Worst off empty vectors.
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
      // The recording ports append to this same vector, so it is emptied before each operation;
      // otherwise the floor would include the steps of earlier ones.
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
      // Worked out after the time is taken, so the summing is not measured. A memory write of 20
      // bytes answered by 10 needs 2.86 ms of wire: summed 2.86 + 5 + 2 + 10 = 19.86 ms,
      // overlapped 5 + 2 + 10 = 17 ms.
      const Floors floors = FloorsOf(opener.steps);
      Figures& f = isWrite ? write : read;
      f.times.push_back(ms);
      f.summedFloors.push_back(floors.summed);
      f.overlappedFloors.push_back(floors.overlapped);
      f.summedRatios.push_back(ms / floors.summed);
      f.overlappedRatios.push_back(ms / floors.overlapped);
    }
  }
  // One message is enough to withhold all figures, since the time of a failed operation would
  // distort the medians.
  if (ui.messages > 0) {
    std::fprintf(stderr, "%d operations failed\n", ui.messages);
    return 1;
  }
  std::printf("%d runs each, line-rate virtual board at 115200 8E1\n", runs);
  Print("write", write);
  Print("read", read);
  return 0;
}
