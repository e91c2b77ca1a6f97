// A long live view of all nine channels against the virtual board, through the real serial
// layer, with the adapter pulled out and plugged in again every few minutes: the user closes the
// graph window, the adapter is out for two seconds, and the graph window is opened again with a
// new log. Reports resident memory, open descriptors and threads of this process after the start
// and at the end, frames per second, and the gaps in the Count column of every log.
//
//   soak_live_view MINUTES [--replug-every MINUTES]
//
// Runs with QT_QPA_PLATFORM=offscreen. The board stays the same across replugs; its port is
// reached through a symbolic link that follows the device of each plug, as a real adapter keeps
// its name.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "look/Fonts.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/VirtualBoard.h"
#include "terminal/link/SerialLink.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kolvasko;
namespace fs = std::filesystem;

struct ProcessUse {
  long residentKb = 0;
  long descriptors = 0;
  long threads = 0;
};

ProcessUse Now() {
  ProcessUse use;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) use.residentKb = std::stol(line.substr(6));
    if (line.rfind("Threads:", 0) == 0) use.threads = std::stol(line.substr(8));
  }
  for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd")) ++use.descriptors;
  return use;
}

void ServeEventsFor(std::int64_t ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

// The adapter: a board on a pseudo-terminal, named by a link that follows each plug.
class Adapter {
 public:
  Adapter(wendrix::sim::VirtualBoard& board, fs::path link)
      : board_(board), link_(std::move(link)) {}
  bool Plug() {
    host_ = std::make_unique<wendrix::sim::PtyHost>(board_, options_);
    std::string error;
    if (!host_->Start(error)) return false;
    fs::remove(link_);
    fs::create_symlink(host_->DevicePath(), link_);
    return true;
  }
  void Unplug() { host_.reset(); }

 private:
  wendrix::sim::VirtualBoard& board_;
  wendrix::sim::SimOptions options_;
  fs::path link_;
  std::unique_ptr<wendrix::sim::PtyHost> host_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_live_view MINUTES [--replug-every MINUTES]\n");
    return 2;
  }
  const double minutes = std::atof(argv[1]);
  double replugEvery = 5;
  if (argc > 3 && std::string(argv[2]) == "--replug-every") replugEvery = std::atof(argv[3]);
  wendrix::ReturnLargeBlocksWhenFreed();  // as the terminal does at start
  QApplication app(argc, argv);
  wendrix::InstallJapaneseFontSubstitutions();

  wendrix::testing::TempDir dir("soak");
  wendrix::sim::VirtualBoard board({});
  Adapter adapter(board, dir.Path() / "ttyWENDRIX");
  if (!adapter.Plug()) return 1;

  testing::FakeForm form;
  testing::RecordingUi ui;
  form.SetPortEntries({(dir.Path() / "ttyWENDRIX").string()});
  form.SelectPort(0);
  form.shown.graphDisplayCheck = 1;
  form.shown.fileOutputCheck = 1;
  MainWindow window(form, ui);
  window.TakeFormValues();
  wendrix::PosixPortOpener opener;
  wendrix::SteadyClock clock;
  SerialLink link(window, opener, clock);
  QWidget owner;
  LiveView liveView(owner, window, link, clock);

  int sessions = 0;
  long rows = 0, gaps = 0;
  const auto start = [&] {
    window.LogFilePath() = dir.File("soak" + std::to_string(++sessions) + ".csv");
    liveView.StartLiveView();
    if (liveView.Window() == nullptr) return false;
    for (int k = 0; k < kChannelCount; ++k) {
      QCheckBox* check = liveView.Window()->ChannelCheck(k);
      if (!check->isChecked()) check->click();
    }
    return true;
  };
  // Stops the live view and checks its log: Count runs 0, 1, 2, … without a gap.
  const auto stop = [&] {
    liveView.StopLiveView();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::ifstream log(window.LogFilePath());
    std::string line;
    std::getline(log, line);  // the header
    for (long count = 0; std::getline(log, line); ++count, ++rows) {
      if (std::stol(line.substr(0, line.find(','))) != count) ++gaps;
    }
  };

  if (!start()) return 1;
  ServeEventsFor(2000);  // the workers, the log and the first frames settle
  const ProcessUse atStart = Now();
  const auto began = std::chrono::steady_clock::now();
  const auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 began)
        .count();
  };
  const auto totalMs = static_cast<std::int64_t>(minutes * 60000);
  const auto replugMs = static_cast<std::int64_t>(replugEvery * 60000);
  for (std::int64_t next = replugMs; next < totalMs; next += replugMs) {
    ServeEventsFor(next - elapsedMs());
    const ProcessUse before = Now();
    std::printf("%5.1f min: resident %ld kB, descriptors %ld, threads %ld\n",
                static_cast<double>(elapsedMs()) / 60000.0, before.residentKb, before.descriptors,
                before.threads);
    std::fflush(stdout);
    stop();
    adapter.Unplug();
    ServeEventsFor(2000);
    if (!adapter.Plug() || !start()) return 1;
  }
  ServeEventsFor(std::max<std::int64_t>(0, totalMs - elapsedMs()));
  const double seconds = static_cast<double>(elapsedMs()) / 1000.0;
  const std::string status = liveView.Shared().Status();
  const ProcessUse end = Now();  // as at the start: while a live view runs
  stop();
  std::printf("soak: %.1f min, %d replugs, status at the end \"%s\", %zu messages\n",
              seconds / 60.0, sessions - 1, status.c_str(), ui.messages.size());
  std::printf("resident memory: %ld kB -> %ld kB (%+ld kB)\n", atStart.residentKb, end.residentKb,
              end.residentKb - atStart.residentKb);
  std::printf("descriptors: %ld -> %ld; threads: %ld -> %ld\n", atStart.descriptors,
              end.descriptors, atStart.threads, end.threads);
  std::printf("frames: %.2f per second; CSV rows %ld, Count gaps %ld\n",
              static_cast<double>(rows) / (seconds + 2.0 - 2.0 * (sessions - 1)), rows, gaps);
  const bool held = end.descriptors <= atStart.descriptors && end.threads <= atStart.threads &&
                    end.residentKb - atStart.residentKb < 1024 && gaps == 0;
  return held ? 0 : 1;
}
