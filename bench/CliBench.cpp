// bench_wendrix [runs] [flashes]: whole-command timings of wendrix against the virtual board in
// line-rate mode, each as a ratio to the time its bytes need on the wire (see WireFloor.h):
//  1. `wendrix flash` of a 56 KiB firmware, `flashes` times: the write phase, from the open at
//     the write setting to the command's end;
//  2. `wendrix read` and `wendrix write` (read, write, read back) of the parameters, with the
//     fixed waits of the command exchange counted in the floor as for the terminal's read and
//     write.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/WireFloor.h"
#include "cli/ExitCodes.h"
#include "cli/Wendrix.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace wendrix::bench;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs one wendrix command line with `opener`; its exit code.
int Run(const std::vector<std::string>& args, wendrix::PortOpener& opener) {
  wendrix::SteadyClock clock;
  std::ostringstream out;
  std::ostringstream err;
  wendrix::cli::Interruption interruption;
  wendrix::cli::CliEnvironment env{opener, clock, out, err, false, interruption, {}};
  const int code = wendrix::cli::RunWendrix(args, env);
  if (code != wendrix::cli::kExitDone) std::fprintf(stderr, "%s", err.str().c_str());
  return code;
}

struct Board {
  Board() : board(options), host(board, options) {
    std::string error;
    started = host.Start(error);
    if (!started) std::fprintf(stderr, "cannot start the virtual board: %s\n", error.c_str());
  }
  wendrix::sim::SimOptions options{.lineRate = true};
  wendrix::sim::VirtualBoard board;
  wendrix::sim::PtyHost host;
  bool started = false;
};

// One flash; the write phase's time and its floor in seconds, or nothing when it failed.
std::optional<std::pair<double, double>> Flash() {
  Board b;
  if (!b.started) return std::nullopt;
  wendrix::testing::TempDir dir("wendrix-bench");
  std::mt19937 random(1);
  std::vector<std::uint8_t> firmware(56 * 1024);
  for (auto& v : firmware) v = static_cast<std::uint8_t>(random());
  const std::string mot = dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 2, 32, ""));
  const std::string program = dir.Write("write.mot", wendrix::sim::SimTransferProgramMot());
  CountingOpener opener;
  const int code =
      Run({"--quiet", "flash", "--port", b.host.DevicePath(), mot, "--transfer-program", program},
          opener);
  const auto end = Clock::now();
  const std::vector<std::uint8_t> flash = b.board.Flash();
  if (code != 0 || !std::equal(firmware.begin(), firmware.end(), flash.begin())) {
    std::printf("flash: the write failed\n");
    return std::nullopt;
  }
  const LineCount& c = opener.count;
  const double floor = static_cast<double>(c.writeSent + c.writeReceived) * 11.0 / 115200.0;
  return std::pair(Seconds(end - opener.writePhaseOpened), floor);
}

bool Flashes(int runs) {
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    const auto times = Flash();
    if (!times) return false;
    std::printf("wendrix flash, 56 KiB: write phase %6.3f s, floor %6.3f s: ratio %.3f\n",
                times->first, times->second, times->first / times->second);
    ratios.push_back(times->first / times->second);
  }
  std::printf("wendrix flash, 56 KiB: ratio median %.3f best %.3f\n", Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()));
  return true;
}

bool Parameters(int runs) {
  Board b;
  if (!b.started) return false;
  wendrix::testing::TempDir dir("wendrix-bench");
  // Two files that differ in one value, so every write has something to write.
  const std::vector<std::string> files = {dir.Write("a.txt", "Gain_GY_P=12.000000\r\n"),
                                          dir.Write("b.txt", "Gain_GY_P=13.000000\r\n")};
  for (const bool isWrite : {false, true}) {
    std::vector<double> ratios;
    std::vector<double> times;
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) {
      RecordingOpener opener;
      std::vector<std::string> args = {"--quiet", isWrite ? "write" : "read", "--port",
                                       b.host.DevicePath()};
      if (isWrite) args.push_back(files[static_cast<std::size_t>(i) % 2]);
      const auto start = Clock::now();
      if (Run(args, opener) != 0) return false;
      const double ms = 1000.0 * Seconds(Clock::now() - start);
      const double floor = FloorsOf(opener.steps).overlapped;
      times.push_back(ms);
      floors.push_back(floor);
      ratios.push_back(ms / floor);
    }
    std::printf("wendrix %-5s time median %6.2f ms, floor %6.2f ms: ratio median %.3f worst %.3f\n",
                isWrite ? "write" : "read", Median(times), Median(floors), Median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int flashes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  bool ok = Flashes(flashes);
  ok = Parameters(runs) && ok;
  return ok ? 0 : 1;
}
