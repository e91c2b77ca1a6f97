// Whole-operation timings of the firmware writer:
//  1. a 32 KiB and a 56 KiB firmware written into the virtual board in line-rate mode, each phase
//     as a ratio to its wire floor (every byte sent and received at its line's character time:
//     10 bits at 9600 baud in the boot phase, 11 bits at 115200 baud in the write phase);
//  2. LoadMotFile of a 1 MiB S3 file against srec_cat converting the same file to binary.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/WireFloor.h"
#include "platform/Clock.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "tests/support/TempDir.h"
#include "writer/MotLoader.h"
#include "writer/WriteWorker.h"
#include "writer/WriterStrings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using wendrix::bench::CountingOpener;
using wendrix::bench::LineCount;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes the times at which the phases begin and end.
class PhaseTimes final : public romburn::WriterProgress {
 public:
  void SetStatus(int id) override {
    if (id == romburn::kStrStatusPreparing) bootStart = Clock::now();
    if (id == romburn::kStrStatusProgramRunning) bootEnd = Clock::now();
    if (id == romburn::kStrStatusWriting) writeStart = Clock::now();
  }
  void SetProgress(int) override {}
  void ShowMessage(const std::string& text, romburn::MessageIcon, romburn::MessageOwner) override {
    if (text == romburn::LoadResString(romburn::kStrWriteFinished)) writeEnd = Clock::now();
  }
  void EndDialog() override {}
  bool AbortRequested() override { return false; }
  Clock::time_point bootStart, bootEnd, writeStart, writeEnd;
};

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

bool WriteFirmware(std::size_t size) {
  wendrix::testing::TempDir dir("romburn-bench");
  const wendrix::sim::SimOptions options{.lineRate = true};
  wendrix::sim::VirtualBoard board(options);
  wendrix::sim::PtyHost host(board, options);
  std::string error;
  if (!host.Start(error)) {
    std::printf("cannot start the virtual board: %s\n", error.c_str());
    return false;
  }
  const Bytes firmware = RandomBytes(size, 1);
  const romburn::WriteJob job{
      host.DevicePath(), dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 2, 32, "")),
      dir.Write("write.mot", wendrix::sim::SimTransferProgramMot())};
  CountingOpener opener;
  wendrix::SteadyClock clock;
  PhaseTimes times;
  const romburn::WriteOutcome outcome = romburn::WriteWorker(job, opener, clock, times);
  const Bytes flash = board.Flash();
  if (outcome != romburn::WriteOutcome::Finished ||
      !std::equal(firmware.begin(), firmware.end(), flash.begin())) {
    std::printf("%zu KiB: the write failed\n", size / 1024);
    return false;
  }
  // The floor: every byte at its character time, one after the other. The boot ROM echoes the
  // transfer program while it is still arriving, so the boot phase can beat that floor; its
  // busier direction alone is the floor it cannot beat.
  const LineCount& c = opener.count;
  const double bootChar = 10.0 / 9600.0;
  const double writeChar = 11.0 / 115200.0;
  const double bootFloor = static_cast<double>(c.bootSent + c.bootReceived) * bootChar;
  const double bootOneWay = static_cast<double>(std::max(c.bootSent, c.bootReceived)) * bootChar;
  const double writeFloor = static_cast<double>(c.writeSent + c.writeReceived) * writeChar;
  const double boot = Seconds(times.bootEnd - times.bootStart);
  const double write = Seconds(times.writeEnd - times.writeStart);
  std::printf(
      "%2zu KiB firmware:\n"
      "  boot phase  %6.3f s, %5ld bytes sent + %5ld received, floor %6.3f s: ratio %.3f "
      "(busier direction alone %6.3f s: ratio %.3f)\n"
      "  write phase %6.3f s, %5ld bytes sent + %5ld received, floor %6.3f s: ratio %.3f\n",
      size / 1024, boot, c.bootSent, c.bootReceived, bootFloor, boot / bootFloor, bootOneWay,
      boot / bootOneWay, write, c.writeSent, c.writeReceived, writeFloor, write / writeFloor);
  return true;
}

double RunSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(Clock::now() - start);
}

bool LoadAgainstSrecCat() {
  wendrix::testing::TempDir dir("romburn-bench");
  const Bytes image = RandomBytes(romburn::kMaxImageSize, 2);
  const std::string mot = dir.Write("big.mot", wendrix::sim::MakeSRecords(0, image, 3, 32, ""));
  double ours = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const romburn::MotLoadResult r = romburn::LoadMotFile(mot);
    ours = std::min(ours, Seconds(Clock::now() - start));
    if (!r.Ok() || r.image.bytes != image) {
      std::printf("LoadMotFile failed\n");
      return false;
    }
  }
  double theirs = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double t =
        RunSeconds({"srec_cat", mot, "-motorola", "-o", dir.File("big.bin"), "-binary"});
    if (t < 0) {
      std::printf("srec_cat failed\n");
      return false;
    }
    theirs = std::min(theirs, t);
  }
  std::printf("1 MiB S3 file (%ju bytes): LoadMotFile %.4f s, srec_cat %.4f s, ratio %.3f\n",
              static_cast<std::uintmax_t>(std::filesystem::file_size(mot)), ours, theirs,
              ours / theirs);
  return true;
}

}  // namespace

int main() {
  bool ok = WriteFirmware(32 * 1024);
  ok = WriteFirmware(56 * 1024) && ok;
  ok = LoadAgainstSrecCat() && ok;
  return ok ? 0 : 1;
}
