// Flashes a firmware of 128 distinct blocks into the virtual board N times through the real
// serial layer while the line changes random bytes in both directions, and counts the outcomes:
// finished with a flash equal to the file, failed with a message, finished with a flash that
// differs (which the protocol did not detect, also per million bytes changed). For each of the
// last it tells where the flash differs and which block addresses the board wrote. With
// --write-phase only the write phase's bytes are changed, so that the boot phase does not end
// most runs.
// Usage: noisy_flash N [BYTES-IN-A-MILLION] [FIRST-SEED] [--write-phase]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "tests/support/Firmware.h"
#include "tests/support/TempDir.h"
#include "writer/WriteWorker.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class CountingProgress final : public romburn::WriterProgress {
 public:
  void SetStatus(int) override {}
  void SetProgress(int) override {}
  void ShowMessage(const std::string& text, romburn::MessageIcon, romburn::MessageOwner) override {
    last = text;
  }
  void EndDialog() override {}
  bool AbortRequested() override { return false; }
  std::string last;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: noisy_flash N [BYTES-IN-A-MILLION] [FIRST-SEED] [--write-phase]\n");
    return 2;
  }
  const long runs = std::atol(argv[1]);
  const long perMillion = argc > 2 ? std::atol(argv[2]) : 100;
  const long firstSeed = argc > 3 ? std::atol(argv[3]) : 1;
  const bool writePhaseOnly = argc > 4 && std::string(argv[4]) == "--write-phase";

  // 16 KiB of random bytes, 128 distinct blocks with three erased among them: a block written
  // at another address (a changed address byte) reads back as itself, and only the flash shows
  // it.
  const Bytes firmware = wendrix::testing::RandomFirmware(11, 0x4000, {5, 6, 77});
  wendrix::testing::TempDir dir("noisy-flash");
  const std::string program = dir.Write("write.mot", wendrix::sim::SimTransferProgramMot());
  const std::string firmwarePath =
      dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 2, 32, "noisy"));

  long equal = 0, failed = 0, differs = 0, clean = 0;
  long toBoard = 0, toProgram = 0;
  std::map<std::string, long> messages;
  for (long run = 0; run < runs; ++run) {
    wendrix::sim::SimOptions options;
    options.corruptPerMillion = perMillion;
    options.seed = static_cast<std::uint64_t>(firstSeed + run);
    if (writePhaseOnly) options.lineFaultBaud = 115200;
    wendrix::sim::VirtualBoard board(options);
    wendrix::sim::PtyHost host(board, options);
    std::string error;
    if (!host.Start(error)) {
      std::fprintf(stderr, "noisy_flash: %s\n", error.c_str());
      return 1;
    }
    wendrix::PosixPortOpener opener;
    wendrix::SteadyClock clock;
    CountingProgress progress;
    const romburn::WriteOutcome outcome =
        romburn::WriteWorker({host.DevicePath(), firmwarePath, program}, opener, clock, progress);
    host.Stop();
    const long changed = host.Line().CorruptedToBoard() + host.Line().CorruptedToProgram();
    toBoard += host.Line().CorruptedToBoard();
    toProgram += host.Line().CorruptedToProgram();
    if (changed == 0) ++clean;
    const Bytes flash = board.Flash();
    const bool same = std::equal(firmware.begin(), firmware.end(), flash.begin()) &&
                      std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(firmware.size()),
                                  flash.end(), [](auto b) { return b == 0xFF; });
    if (outcome != romburn::WriteOutcome::Finished) {
      ++failed;
      ++messages[progress.last.substr(0, progress.last.find('\r'))];
    } else if (same) {
      ++equal;
    } else {
      ++differs;
      std::size_t first = 0;
      while (first < flash.size() &&
             (first < firmware.size() ? firmware[first] : 0xFF) == flash[first]) {
        ++first;
      }
      std::printf("run %ld (seed %ld): finished, flash differs from 0x%06zx; blocks written at:",
                  run, firstSeed + run, first);
      for (const std::uint32_t a : board.BlockWrites()) std::printf(" 0x%06x", a);
      std::printf("\n");
    }
  }
  std::printf(
      "%ld flashes, %ld bytes in a million changed on the line (%ld to the board, %ld to "
      "the writer; %ld flashes without a change)\n",
      runs, perMillion, toBoard, toProgram, clean);
  std::printf("finished, flash equal to the file:   %ld\n", equal);
  std::printf("failed with a message:               %ld\n", failed);
  std::printf("finished, flash differs from file:   %ld\n", differs);
  const long changed = toBoard + toProgram;
  if (changed > 0) {
    std::printf("false successes per million bytes changed: %.0f\n",
                1e6 * static_cast<double>(differs) / static_cast<double>(changed));
  }
  for (const auto& [text, count] : messages) std::printf("  %5ld  %s\n", count, text.c_str());
  return differs == 0 ? 0 : 1;
}
