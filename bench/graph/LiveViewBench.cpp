// A live view of all nine channels against wendrix-sim, measured: CPU time of this process per
// second, the kernel's part of it, and where it goes (the poller's and the redraw worker's
// threads; on the user-interface thread the hand-over of frames and requests, and the painting of
// windows), the period between the poller's ticks (first request of each tick) and frames per
// second (rows of the CSV log). Optionally saves a picture of the graph window at the end.
// With --silent-stops, measures instead how long closing the graph window takes while the board
// is silent: from the stop request to the main window's operation controls enabled again.
//
//   bench_live_view [--seconds N] [--shot FILE.png]
//   bench_live_view --silent-stops RUNS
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

// Time on a processor, in seconds, of this process's thread named `name` (the scheduler's own
// count, /proc/self/task/ID/schedstat); 0 when there is none.
double NamedThreadCpuSeconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName != name) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double runNs = 0;
    schedstat >> runNs;
    return runNs * 1e-9;
  }
  return 0;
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

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  int silentStops = 0;
  std::string shot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    if (option == "--shot") shot = argv[i + 1];
    if (option == "--silent-stops") silentStops = std::atoi(argv[i + 1]);
  }
  wendrix::ReturnLargeBlocksWhenFreed();  // as the terminal does at start
  TimedApplication app(argc, argv);
  wendrix::InstallJapaneseFontSubstitutions();
  if (silentStops > 0) return MeasureSilentStops(silentStops);

  Sim sim = StartSim({});
  if (sim.device.empty()) return 1;
  const std::string& device = sim.device;

  std::string dirTemplate = (std::filesystem::temp_directory_path() / "benchliveXXXXXX").string();
  if (::mkdtemp(dirTemplate.data()) == nullptr) return 1;
  const std::string csv = (std::filesystem::path(dirTemplate) / "bench.csv").string();

  TickTimes ticks;
  TimedOpener opener(ticks);
  BenchForm form(device);
  SilentUi ui;
  MainWindow window(form, ui);
  window.LogFilePath() = csv;
  wendrix::SteadyClock clock;
  SerialLink link(window, opener, clock);
  QWidget owner;
  LiveView liveView(owner, window, link, clock);

  liveView.StartLiveView();
  if (liveView.Window() == nullptr) return 1;
  for (int k = 0; k < kChannelCount; ++k) {
    QCheckBox* check = liveView.Window()->ChannelCheck(k);
    if (!check->isChecked()) check->click();
  }
  ServeEventsFor(1000);  // the workers settle

  const double cpuStart = ProcessCpuSeconds();
  const double kernelStart = KernelCpuSeconds();
  const double pollerStart = NamedThreadCpuSeconds("poller");
  const double redrawStart = NamedThreadCpuSeconds("redraw");
  app.handOverSeconds = 0;
  app.paintSeconds = 0;
  const std::int64_t wallStart = NowNs();
  const std::size_t rowsStart = LineCount(csv);
  {
    std::lock_guard lock(ticks.mutex);
    ticks.ns.clear();
  }
  ServeEventsFor(seconds * 1000);
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double kernel = KernelCpuSeconds() - kernelStart;
  const double poller = NamedThreadCpuSeconds("poller") - pollerStart;
  const double redraw = NamedThreadCpuSeconds("redraw") - redrawStart;
  const double wall = static_cast<double>(NowNs() - wallStart) * 1e-9;
  const std::size_t rows = LineCount(csv) - rowsStart;
  if (!shot.empty()) liveView.Window()->grab().save(QString::fromStdString(shot));
  const std::string status = liveView.Shared().Status();
  liveView.StopLiveView();

  std::vector<double> jitterMs;
  {
    std::lock_guard lock(ticks.mutex);
    for (std::size_t i = 1; i < ticks.ns.size(); ++i) {
      jitterMs.push_back(std::abs(static_cast<double>(ticks.ns[i] - ticks.ns[i - 1]) * 1e-6 -
                                  static_cast<double>(kTickPeriodMs)));
    }
  }
  std::sort(jitterMs.begin(), jitterMs.end());
  const auto percentile = [&](double p) {
    return jitterMs.empty()
               ? 0.0
               : jitterMs[static_cast<std::size_t>(p * static_cast<double>(jitterMs.size() - 1))];
  };
  std::printf("live view: %.1f s, status \"%s\"\n", wall, status.c_str());
  const auto share = [wall](double spent) { return 100.0 * spent / wall; };
  std::printf("cpu: %.2f %% of one core (in the kernel %.2f %%, in the process %.2f %%)\n",
              share(cpu), share(kernel), share(cpu - kernel));
  std::printf(
      "  poller %.2f %%, redraw %.2f %%, hand-over %.2f %%, paint %.2f %%, the rest %.2f %%\n",
      share(poller), share(redraw), share(app.handOverSeconds), share(app.paintSeconds),
      share(cpu - poller - redraw - app.handOverSeconds - app.paintSeconds));
  std::printf("ticks: %zu periods, |period - %lld ms| median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              jitterMs.size(), static_cast<long long>(kTickPeriodMs), percentile(0.5),
              percentile(0.99), jitterMs.empty() ? 0.0 : jitterMs.back());
  std::printf("frames: %.2f per second (%zu CSV rows)\n", static_cast<double>(rows) / wall, rows);

  std::filesystem::remove_all(dirTemplate);
  StopSim(sim);
  return 0;
}
