// A live view of all nine channels against wendrix-sim, measured: CPU time of this process per
// second, the kernel's part of it, and where it goes (the poller's and the redraw worker's
// threads, the other threads such as the analysis window's; on the user-interface thread the
// hand-over of frames and requests, and the painting of windows), the period between the poller's
// ticks (first request of each tick) and frames per second (rows of the CSV log). Optionally saves
// a picture of the graph window at the end.
//
//   bench_live_view [--seconds N] [--floor] [--analysis] [--shot FILE.png]
//   bench_live_view --compare-floor ROUNDS [--seconds N]
//   bench_live_view --compare-analysis ROUNDS [--seconds N]
//   bench_live_view --silent-stops RUNS
//
// --floor leaves the pixel work out: the redraw worker draws nothing into its frames and the plot
// copies none to the screen, while everything else (poller, history, CSV log, hand-over, wake-ups
// and Qt's repaints of the plot) goes on. What is left is the floor that no drawing can go below.
// --analysis measures with the analysis window ("解析...") open.
// --compare-floor and --compare-analysis measure both variants in one live view, ROUNDS pairs of
// rounds of N seconds each (10 by default), alternating in the order ABBA so that a drift of the
// machine's load weighs on both alike; each round's figures are printed, then each variant's
// medians and the median of the pairs' CPU ratios (the full view over the floor, the view with
// the analysis window over the view without), and the ratio in the pair that spent least. Compare
// figures of one invocation with each other; absolute figures differ with the machine's other
// load, and on a virtual machine with the host's: there the quietest pair is the truest.
// With --silent-stops, measures instead how long closing the graph window takes while the board
// is silent: from the stop request to the main window's operation controls enabled again.
//
// Runs with QT_QPA_PLATFORM=offscreen; wendrix-sim is taken from this program's folder.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "look/Fonts.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/PosixSerialPort.h"
#include "terminal/link/SerialLink.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/telemetry/TelemetryChannel.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"

namespace {

using namespace kolvasko;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The main window's controls as plain values: one port, logging on.
class BenchForm final : public FormControls {
 public:
  explicit BenchForm(std::string port) : port_(std::move(port)) {
    shown.portIndex = 0;
    shown.graphDisplayCheck = 1;
    shown.fileOutputCheck = 1;
  }
  void ReadControls(StoredValues& values) override { values = shown; }
  void WriteControls(const StoredValues& values) override { shown = values; }
  void SetControlEnabled(int id, bool enabled) override {
    enabled_[id] = enabled;
    if (id == kIdWrite && enabled) controlsBackNs = NowNs();
  }
  bool ControlEnabled(int id) const override {
    const auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
  }
  void SetTitle(const std::string&) override {}
  void SetPortEntries(const std::vector<std::string>&) override {}
  std::string PortEntry(int index) const override { return index == 0 ? port_ : std::string(); }
  void SelectPort(int) override {}
  void ShowTypedPort(const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}

  StoredValues shown;
  std::int64_t controlsBackNs = 0;  // when the operation controls were last enabled

 private:
  std::string port_;
  std::map<int, bool> enabled_;
};

class SilentUi final : public UiServices {
 public:
  void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&, const std::string&, MessageIcon) override { return true; }
  std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return std::nullopt; }
};

// When each tick began: the time of every "g" request, the first of a tick with all channels on.
struct TickTimes {
  std::mutex mutex;
  std::vector<std::int64_t> ns;
};

class TimedPort final : public wendrix::SerialPort {
 public:
  TimedPort(std::unique_ptr<wendrix::SerialPort> port, TickTimes& ticks)
      : port_(std::move(port)), ticks_(ticks) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!bytes.empty() && bytes[0] == 'g') {
      std::lock_guard lock(ticks_.mutex);
      ticks_.ns.push_back(NowNs());
    }
    return port_->Write(bytes);
  }
  int Read(std::span<std::uint8_t> buffer) override { return port_->Read(buffer); }
  void CancelReads() override { port_->CancelReads(); }

 private:
  std::unique_ptr<wendrix::SerialPort> port_;
  TickTimes& ticks_;
};

class TimedOpener final : public wendrix::PortOpener {
 public:
  explicit TimedOpener(TickTimes& ticks) : ticks_(ticks) {}
  wendrix::OpenResult Open(const std::string& name,
                           const wendrix::LineSettings& settings) override {
    wendrix::OpenResult result = wendrix::OpenPosixSerialPort(name, settings);
    if (result.port != nullptr)
      result.port = std::make_unique<TimedPort>(std::move(result.port), ticks_);
    return result;
  }

 private:
  TickTimes& ticks_;
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The user-interface thread's time by what it did: each event it handled at the outermost level,
// timed on the thread's own clock. Waking for the workers (their wake-up descriptor or a timer)
// counts as hand-over; the painting of widgets, with the copy to the screen, as paint.
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0 || QThread::currentThread() != thread()) {
      return QApplication::notify(receiver, event);
    }
    ++depth_;
    const double start = ThreadCpuSeconds();
    const bool handled = QApplication::notify(receiver, event);
    const double spent = ThreadCpuSeconds() - start;
    --depth_;
    switch (event->type()) {
      case QEvent::SockAct:
      case QEvent::Timer:
        handOverSeconds += spent;
        break;
      case QEvent::UpdateRequest:
      case QEvent::Paint:
        paintSeconds += spent;
        break;
      default:
        break;
    }
    return handled;
  }

  double handOverSeconds = 0;
  double paintSeconds = 0;

 private:
  int depth_ = 0;
};

// Time on a processor, in seconds, of a thread of this process (the scheduler's own count,
// /proc/self/task/ID/schedstat).
double TaskCpuSeconds(const std::filesystem::path& task) {
  std::ifstream schedstat(task / "schedstat");
  double runNs = 0;
  schedstat >> runNs;
  return runNs * 1e-9;
}

std::string TaskName(const std::filesystem::path& task) {
  std::ifstream comm(task / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The time of this process's thread named `name`; 0 when there is none.
double NamedThreadCpuSeconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (TaskName(task.path()) == name) return TaskCpuSeconds(task.path());
  }
  return 0;
}

// The time of the threads other than the user-interface thread, the poller and the redraw
// worker (the analysis window's, Qt's own), as long as they live.
double OtherThreadsCpuSeconds() {
  const std::string mainTask = std::to_string(::getpid());
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name = TaskName(task.path());
    if (task.path().filename() == mainTask || name == "poller" || name == "redraw") continue;
    seconds += TaskCpuSeconds(task.path());
  }
  return seconds;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The part of this process's time spent in the kernel on its behalf (system calls, wake-ups).
double KernelCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// The page faults this process has taken: memory the kernel had to map in for it.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

void ServeEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// A wendrix-sim started from this program's folder, and the device it serves.
struct Sim {
  pid_t pid = -1;
  FILE* output = nullptr;
  std::string device;
};

Sim StartSim(const std::vector<std::string>& args) {
  const std::filesystem::path binDir = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::string simPath = (binDir / "wendrix-sim").string();
  std::vector<char*> argv = {const_cast<char*>(simPath.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Sim sim;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return sim;
  sim.pid = fork();
  if (sim.pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execv(simPath.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  sim.output = fdopen(pipeFds[0], "r");
  char pathBuffer[256] = {};
  if (sim.pid > 0 && std::fgets(pathBuffer, sizeof pathBuffer, sim.output) != nullptr) {
    sim.device = pathBuffer;
    sim.device.erase(sim.device.find_last_not_of("\r\n") + 1);
  }
  return sim;
}

void StopSim(Sim& sim) {
  if (sim.pid > 0) {
    kill(sim.pid, SIGTERM);
    waitpid(sim.pid, nullptr, 0);
  }
  if (sim.output != nullptr) std::fclose(sim.output);
}

// Closing the graph window while the board is silent, `runs` times: the time from the stop
// request to the operation controls enabled again. Each stop comes at another moment of the
// poller's read of the silent board, which lasts up to 2 + 2 × 1024 ms.
int MeasureSilentStops(int runs) {
  Sim sim = StartSim({"--fault", "silent"});
  if (sim.device.empty()) return 1;
  TickTimes ticks;
  TimedOpener opener(ticks);
  BenchForm form(sim.device);
  form.shown.fileOutputCheck = 0;
  SilentUi ui;
  MainWindow window(form, ui);
  wendrix::SteadyClock clock;
  SerialLink link(window, opener, clock);
  QWidget owner;
  LiveView liveView(owner, window, link, clock);

  std::vector<double> stopMs;
  for (int run = 0; run < runs; ++run) {
    liveView.StartLiveView();
    if (liveView.Window() == nullptr) return 1;
    // The first request goes out within a tick; the stop then falls somewhere in its read.
    ServeEventsFor(50 + (run * 373) % 1900);
    const std::int64_t stopAt = NowNs();
    liveView.StopLiveView();
    stopMs.push_back(static_cast<double>(form.controlsBackNs - stopAt) * 1e-6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  StopSim(sim);

  std::sort(stopMs.begin(), stopMs.end());
  std::printf(
      "stop with a silent board, %d runs: stop request to controls back median %.1f ms, "
      "max %.1f ms\n",
      runs, stopMs[stopMs.size() / 2], stopMs.back());
  return 0;
}

// What the process spent over one measured stretch of the live view.
struct Spent {
  double wall = 0;  // seconds of the clock on the wall
  double cpu = 0;   // seconds of processor time, as are its parts below
  double kernel = 0;
  double poller = 0;
  double redraw = 0;
  double handOver = 0;
  double paint = 0;
  double others = 0;     // the other threads
  std::size_t rows = 0;  // of the CSV log
  long pageFaults = 0;
  std::vector<double> jitterMs;

  double Rest() const { return cpu - poller - redraw - others - handOver - paint; }
  // A time as a share of one core over the stretch, in per cent.
  double Share(double seconds) const { return 100.0 * seconds / wall; }
};

// A live view of all nine channels against a wendrix-sim, logging to a CSV file.
class LiveViewRig {
 public:
  explicit LiveViewRig(const std::string& device, const std::string& csv)
      : opener_(ticks_),
        form_(device),
        window_(form_, ui_),
        link_(window_, opener_, clock_),
        liveView_(owner_, window_, link_, clock_),
        csv_(csv) {
    window_.LogFilePath() = csv;
  }

  bool Start() {
    liveView_.StartLiveView();
    if (liveView_.Window() == nullptr) return false;
    for (int k = 0; k < kChannelCount; ++k) {
      QCheckBox* check = liveView_.Window()->ChannelCheck(k);
      if (!check->isChecked()) check->click();
    }
    return true;
  }

  // The pixel work on or left out, in the redraw worker and in the plot alike.
  void SetFramePixels(FramePixels pixels) {
    liveView_.SetFramePixels(pixels);
    liveView_.Window()->Plot()->SetFramePixels(pixels);
  }

  // Opens the analysis window as the plot's menu does, or hides it.
  void SetAnalysisShown(bool shown) {
    GraphWindow* graph = liveView_.Window();
    if (shown) {
      emit graph->Plot()->analysisRequested();
    } else if (graph->Analysis() != nullptr) {
      graph->Analysis()->hide();
    }
  }

  Spent Measure(TimedApplication& app, int seconds) {
    Spent spent;
    const std::size_t rowsStart = LineCount(csv_);
    {
      std::lock_guard lock(ticks_.mutex);
      ticks_.ns.clear();
    }
    const double cpuStart = ProcessCpuSeconds();
    const double kernelStart = KernelCpuSeconds();
    const long faultsStart = PageFaults();
    const double pollerStart = NamedThreadCpuSeconds("poller");
    const double redrawStart = NamedThreadCpuSeconds("redraw");
    const double othersStart = OtherThreadsCpuSeconds();
    app.handOverSeconds = 0;
    app.paintSeconds = 0;
    const std::int64_t wallStart = NowNs();
    ServeEventsFor(seconds * 1000);
    spent.cpu = ProcessCpuSeconds() - cpuStart;
    spent.kernel = KernelCpuSeconds() - kernelStart;
    spent.pageFaults = PageFaults() - faultsStart;
    spent.poller = NamedThreadCpuSeconds("poller") - pollerStart;
    spent.redraw = NamedThreadCpuSeconds("redraw") - redrawStart;
    spent.others = OtherThreadsCpuSeconds() - othersStart;
    spent.handOver = app.handOverSeconds;
    spent.paint = app.paintSeconds;
    spent.wall = static_cast<double>(NowNs() - wallStart) * 1e-9;
    spent.rows = LineCount(csv_) - rowsStart;
    std::lock_guard lock(ticks_.mutex);
    for (std::size_t i = 1; i < ticks_.ns.size(); ++i) {
      spent.jitterMs.push_back(
          std::abs(static_cast<double>(ticks_.ns[i] - ticks_.ns[i - 1]) * 1e-6 -
                   static_cast<double>(kTickPeriodMs)));
    }
    std::sort(spent.jitterMs.begin(), spent.jitterMs.end());
    return spent;
  }

  LiveView& View() { return liveView_; }

 private:
  TickTimes ticks_;
  TimedOpener opener_;
  BenchForm form_;
  SilentUi ui_;
  MainWindow window_;
  wendrix::SteadyClock clock_;
  SerialLink link_;
  QWidget owner_;
  LiveView liveView_;
  std::string csv_;
};

// One line: the CPU share and its parts.
void PrintBreakdown(const char* label, const Spent& spent) {
  std::printf(
      "%-16s cpu %.2f %% (kernel %.2f %%): poller %.2f %%, redraw %.2f %%, other threads "
      "%.2f %%, hand-over %.2f %%, paint %.2f %%, rest %.2f %%; %.2f frames/s, %.1f page "
      "faults/s\n",
      label, spent.Share(spent.cpu), spent.Share(spent.kernel), spent.Share(spent.poller),
      spent.Share(spent.redraw), spent.Share(spent.others), spent.Share(spent.handOver),
      spent.Share(spent.paint), spent.Share(spent.Rest()),
      static_cast<double>(spent.rows) / spent.wall,
      static_cast<double>(spent.pageFaults) / spent.wall);
}

void PrintSingle(const Spent& spent, const std::string& status) {
  const std::vector<double>& jitterMs = spent.jitterMs;
  const auto percentile = [&](double p) {
    return jitterMs.empty()
               ? 0.0
               : jitterMs[static_cast<std::size_t>(p * static_cast<double>(jitterMs.size() - 1))];
  };
  std::printf("live view: %.1f s, status \"%s\"\n", spent.wall, status.c_str());
  std::printf("cpu: %.2f %% of one core (in the kernel %.2f %%, in the process %.2f %%)\n",
              spent.Share(spent.cpu), spent.Share(spent.kernel),
              spent.Share(spent.cpu - spent.kernel));
  std::printf(
      "  poller %.2f %%, redraw %.2f %%, other threads %.2f %%, hand-over %.2f %%, paint %.2f %%, "
      "the rest %.2f %%\n",
      spent.Share(spent.poller), spent.Share(spent.redraw), spent.Share(spent.others),
      spent.Share(spent.handOver), spent.Share(spent.paint), spent.Share(spent.Rest()));
  std::printf("ticks: %zu periods, |period - %lld ms| median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              jitterMs.size(), static_cast<long long>(kTickPeriodMs), percentile(0.5),
              percentile(0.99), jitterMs.empty() ? 0.0 : jitterMs.back());
  std::printf("frames: %.2f per second (%zu CSV rows); page faults: %.1f per second\n",
              static_cast<double>(spent.rows) / spent.wall, spent.rows,
              static_cast<double>(spent.pageFaults) / spent.wall);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each part's median share over rounds, as one Spent of one second.
Spent MedianShares(const std::vector<Spent>& rounds) {
  const auto median = [&rounds](double Spent::*part) {
    std::vector<double> shares;
    for (const Spent& spent : rounds) shares.push_back(spent.*part / spent.wall);
    return Median(shares);
  };
  Spent shares;
  shares.wall = 1.0;
  shares.cpu = median(&Spent::cpu);
  shares.kernel = median(&Spent::kernel);
  shares.poller = median(&Spent::poller);
  shares.redraw = median(&Spent::redraw);
  shares.handOver = median(&Spent::handOver);
  shares.paint = median(&Spent::paint);
  shares.others = median(&Spent::others);
  std::vector<double> frames;
  for (const Spent& spent : rounds) frames.push_back(static_cast<double>(spent.rows) / spent.wall);
  shares.rows = static_cast<std::size_t>(std::lround(Median(frames)));
  std::vector<double> faults;
  for (const Spent& spent : rounds) {
    faults.push_back(static_cast<double>(spent.pageFaults) / spent.wall);
  }
  shares.pageFaults = std::lround(Median(faults));
  return shares;
}

// A variant of the live view for the interleaved comparison: how to switch to it.
struct Variant {
  const char* name;
  std::function<void(LiveViewRig&)> apply;
};

// `pairs` pairs of rounds of `seconds` each, variant A and B in the order ABBA ABBA …, in one
// live view; prints every round, each variant's medians and the median ratio of CPU A over B.
void CompareRounds(TimedApplication& app, LiveViewRig& rig, const Variant& a, const Variant& b,
                   int pairs, int seconds) {
  constexpr int kSettleMs = 1000;  // a switch's first frames are not measured
  std::vector<Spent> roundsA;
  std::vector<Spent> roundsB;
  std::vector<double> ratios;
  // The pair that spent least in all, and its ratio: on a virtual machine the time the host takes
  // from the guest is counted as the guest's, never the other way round, so that pair is the one
  // least disturbed.
  double quietestCpu = std::numeric_limits<double>::infinity();
  double quietestRatio = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const bool aFirst = pair % 2 == 0;
    Spent spentA;
    Spent spentB;
    for (const bool isA : {aFirst, !aFirst}) {
      const Variant& variant = isA ? a : b;
      variant.apply(rig);
      ServeEventsFor(kSettleMs);
      const Spent spent = rig.Measure(app, seconds);
      const std::string label =
          "round " + std::to_string(pair + 1) + (isA ? "a " : "b ") + variant.name;
      PrintBreakdown(label.c_str(), spent);
      std::fflush(stdout);
      (isA ? spentA : spentB) = spent;
    }
    roundsA.push_back(spentA);
    roundsB.push_back(spentB);
    ratios.push_back((spentA.cpu / spentA.wall) / (spentB.cpu / spentB.wall));
    const double pairCpu = spentA.cpu / spentA.wall + spentB.cpu / spentB.wall;
    if (pairCpu < quietestCpu) {
      quietestCpu = pairCpu;
      quietestRatio = ratios.back();
    }
  }
  std::printf("medians over %d rounds of %d s each:\n", pairs, seconds);
  PrintBreakdown(a.name, MedianShares(roundsA));
  PrintBreakdown(b.name, MedianShares(roundsB));
  std::sort(ratios.begin(), ratios.end());
  std::printf("cpu %s / %s: median %.3f (pairs from %.3f to %.3f), in the quietest pair %.3f\n",
              a.name, b.name, Median(ratios), ratios.front(), ratios.back(), quietestRatio);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 0;  // 0: the mode's default
  int silentStops = 0;
  int compareFloor = 0;
  int compareAnalysis = 0;
  bool floor = false;
  bool analysis = false;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (option == "--seconds") {
      seconds = std::atoi(value().c_str());
    } else if (option == "--shot") {
      shot = value();
    } else if (option == "--silent-stops") {
      silentStops = std::atoi(value().c_str());
    } else if (option == "--compare-floor") {
      compareFloor = std::atoi(value().c_str());
    } else if (option == "--compare-analysis") {
      compareAnalysis = std::atoi(value().c_str());
    } else if (option == "--floor") {
      floor = true;
    } else if (option == "--analysis") {
      analysis = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  const bool comparing = compareFloor > 0 || compareAnalysis > 0;
  if (seconds <= 0) seconds = comparing ? 10 : 30;
  wendrix::ReturnLargeBlocksWhenFreed();  // as the terminal does at start
  TimedApplication app(argc, argv);
  wendrix::InstallJapaneseFontSubstitutions();
  if (silentStops > 0) return MeasureSilentStops(silentStops);

  Sim sim = StartSim({});
  if (sim.device.empty()) return 1;
  std::string dirTemplate = (std::filesystem::temp_directory_path() / "benchliveXXXXXX").string();
  if (::mkdtemp(dirTemplate.data()) == nullptr) return 1;
  const std::string csv = (std::filesystem::path(dirTemplate) / "bench.csv").string();

  int result = 0;
  {
    LiveViewRig rig(sim.device, csv);
    if (!rig.Start()) {
      result = 1;
    } else if (comparing) {
      const Variant full{"full", [](LiveViewRig& r) { r.SetFramePixels(FramePixels::kDrawn); }};
      if (compareFloor > 0) {
        const Variant floorVariant{"floor",
                                   [](LiveViewRig& r) { r.SetFramePixels(FramePixels::kLeftOut); }};
        CompareRounds(app, rig, full, floorVariant, compareFloor, seconds);
      }
      if (compareAnalysis > 0) {
        const Variant with{"with analysis", [](LiveViewRig& r) { r.SetAnalysisShown(true); }};
        const Variant without{"without", [](LiveViewRig& r) { r.SetAnalysisShown(false); }};
        rig.SetFramePixels(FramePixels::kDrawn);
        CompareRounds(app, rig, with, without, compareAnalysis, seconds);
      }
    } else {
      if (floor) rig.SetFramePixels(FramePixels::kLeftOut);
      rig.SetAnalysisShown(analysis);
      ServeEventsFor(1000);  // the workers settle
      const Spent spent = rig.Measure(app, seconds);
      if (!shot.empty()) rig.View().Window()->grab().save(QString::fromStdString(shot));
      const std::string status = rig.View().Shared().Status();
      PrintSingle(spent, status);
    }
  }
  std::filesystem::remove_all(dirTemplate);
  StopSim(sim);
  return result;
}
