// The writer's boot and write protocol against the virtual board on a fake line that the fuzzer
// disturbs, on virtual time. Either the board's answers are disturbed (dropped, delayed, cut,
// bytes changed or added, a hang-up) or the flash stores some block bytes wrongly; each run ends
// with one outcome and the port released, and never reports a finished write unless the board's
// flash holds the file.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TempDir.h"
#include "writer/WriteWorker.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using wendrix::fuzz::FuzzInput;

// The boot phase gives up after 52 bursts and a 10 s handshake; the transfer program's echo and
// the blocks each wait at most a few seconds.
constexpr std::int64_t kWriteBoundMs = 10 * 60 * 1000;

// Blocks 0 to 2 and 8, with erased blocks between them.
Bytes Firmware() {
  Bytes image(0x400 + 100, 0xFF);
  for (std::size_t i = 0; i < 300; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  for (std::size_t i = 0; i < 100; ++i) image[0x400 + i] = static_cast<std::uint8_t>(i ^ 0x5A);
  return image;
}

struct Files {
  wendrix::testing::TempDir dir{"wendrix-fuzz"};
  Bytes firmware = Firmware();
  std::string program = dir.Write("write.mot", wendrix::sim::SimTransferProgramMot());
  std::string firmwarePath =
      dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 2, 32, ""));
};

class Progress final : public romburn::WriterProgress {
 public:
  explicit Progress(int abortAtCall) : abortAtCall_(abortAtCall) {}
  void SetStatus(int) override {}
  void SetProgress(int position) override { FUZZ_CHECK(position >= 0 && position <= 100); }
  void ShowMessage(const std::string&, romburn::MessageIcon icon, romburn::MessageOwner) override {
    ++boxes;
    lastIcon = icon;
  }
  void EndDialog() override { ++ends; }
  bool AbortRequested() override { return abortAtCall_ > 0 && ++calls_ >= abortAtCall_; }

  int boxes = 0;
  int ends = 0;
  romburn::MessageIcon lastIcon = romburn::MessageIcon::None;

 private:
  int abortAtCall_;
  int calls_ = 0;
};

class BaudOpener final : public wendrix::PortOpener {
 public:
  explicit BaudOpener(wendrix::testing::FakeLine& line) : inner_(line) {}
  wendrix::OpenResult Open(const std::string& name, const wendrix::LineSettings& s) override {
    baud = s.baudRate;
    return inner_.Open(name, s);
  }
  int baud = 0;

 private:
  wendrix::testing::FakePortOpener inner_;
};

// Disturbs one answer of the board on its way to the writer.
void DisturbAnswer(Bytes& answer, FuzzInput& input, wendrix::testing::FakeLine& line,
                   std::int64_t& delayMs) {
  switch (input.Choice(8)) {
    case 1:
      answer.clear();
      break;
    case 2:
      if (!answer.empty()) answer[input.Byte() % answer.size()] ^= input.Flip();
      break;
    case 3: {
      const auto extra = input.Run();
      answer.insert(
          answer.begin() + static_cast<std::ptrdiff_t>(input.Byte() % (answer.size() + 1)),
          extra.begin(), extra.end());
      break;
    }
    case 4:
      answer.resize(std::min<std::size_t>(answer.size(), input.Byte()));
      break;
    case 5:
      delayMs = input.Byte() * 4;
      break;
    case 6:
      line.HangUp();
      break;
    default:  // passed as it is (also once the script is spent)
      break;
  }
}

}  // namespace

WENDRIX_FUZZ_TARGET(write_protocol) {
  static const Files files;
  FuzzInput input(data, size);
  const bool flashFault = input.Byte() & 1;
  const int abortAtCall = input.Choice(8);

  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line(clock);
  BaudOpener opener(line);
  wendrix::sim::VirtualBoard board({});
  line.onWrite = [&](std::span<const std::uint8_t> bytes) {
    Bytes received(bytes.begin(), bytes.end());
    // The flash stores a block byte wrongly: the block's data is its one 128-byte write.
    if (flashFault && opener.baud == 115200 && received.size() == 128 && (input.Byte() & 1)) {
      received[input.Byte() % 128] ^= input.Flip();
    }
    Bytes answer;
    board.Receive(opener.baud, received, clock.NowMs(), answer);
    std::int64_t delayMs = 0;
    if (!flashFault) DisturbAnswer(answer, input, line, delayMs);
    line.Send(answer, delayMs);
  };

  Progress progress(abortAtCall);
  const std::int64_t start = clock.NowMs();
  const romburn::WriteJob job{"/dev/ttyS0", files.firmwarePath, files.program};
  const romburn::WriteOutcome outcome = romburn::WriteWorker(job, opener, clock, progress);

  FUZZ_CHECK(clock.NowMs() - start <= kWriteBoundMs);
  FUZZ_CHECK(line.opens == line.closes);
  switch (outcome) {
    case romburn::WriteOutcome::Finished: {
      const Bytes flash = board.Flash();
      FUZZ_CHECK(std::equal(files.firmware.begin(), files.firmware.end(), flash.begin()));
      FUZZ_CHECK(progress.ends == 1 && progress.lastIcon == romburn::MessageIcon::None);
      break;
    }
    case romburn::WriteOutcome::Failed:
      FUZZ_CHECK(progress.ends == 1 && progress.lastIcon == romburn::MessageIcon::Error);
      break;
    case romburn::WriteOutcome::Aborted:
      FUZZ_CHECK(progress.lastIcon == romburn::MessageIcon::Warning);
      break;
    case romburn::WriteOutcome::CutOff:
      break;
  }
  return 0;
}
