/*
 * Runs WriteWorker from start to end against a simulated board and compares what the user saw,
 * what went over the line and what is in the flash. Rig joins the parts: the worker opens a port
 * through RigOpener, each write calls line.onWrite, the board answers, and the answer goes back
 * into the line, altered if a hook asks for it. The baud rate tells the phases apart, 9600 for
 * boot and 115200 for writing. Time is virtual, so time-outs of seconds can be checked to the
 * millisecond. Hooks and faults must be set before Run. The table tests build a new Rig per case,
 * because counters, records and board state live on in it.
 */
#include "writer/WriteWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boot/BootContract.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"
#include "tests/support/FakeSerialPort.h"
#include "tests/support/TempDir.h"
#include "writer/WriterStrings.h"

namespace romburn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wendrix::sim::BootFault;
using wendrix::sim::SimOptions;

// One message box as the worker asked for it. The defaulted comparison covers the three fields, so
// whole lists of boxes can be compared at once, order and number included.
struct Box {
  std::string text;
  MessageIcon icon;
  MessageOwner owner;
  bool operator==(const Box&) const = default;
};

// Lets the test framework print a box in readable form when a comparison fails, with the enum
// values as numbers.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "{" << b.text << ", icon " << static_cast<int>(b.icon) << ", owner "
             << static_cast<int>(b.owner) << "}";
}

Box Message(int id, MessageIcon icon, MessageOwner owner) {
  return {LoadResString(id), icon, owner};
}
const Box kEnterBootMode = Message(kStrEnterBootMode, MessageIcon::Warning, MessageOwner::Dialog);
const Box kFinished = Message(kStrWriteFinished, MessageIcon::None, MessageOwner::NoWindow);
const Box kTransferFailed = Message(kStrTransferFailed, MessageIcon::Error, MessageOwner::Dialog);
const Box kAborted = Message(kStrWriteAborted, MessageIcon::Warning, MessageOwner::NoWindow);

// Stands in for the dialog and keeps each kind of call in its own list, in order of arrival. The
// order between calls of different kinds is not kept. The lists grow from run to run, so a test
// that writes twice has to replace the object in between.
class RecordingProgress final : public WriterProgress {
 public:
  void SetStatus(int id) override { statuses.push_back(id); }
  void SetProgress(int position) override { positions.push_back(position); }
  void ShowMessage(const std::string& text, MessageIcon icon, MessageOwner owner) override {
    boxes.push_back({text, icon, owner});
  }
  void EndDialog() override { ++ends; }
  bool AbortRequested() override { return abort; }
  void Failed(const WriteFailure& failure) override { failures.push_back(failure); }

  std::vector<WriteFailure> failures;
  std::vector<int> statuses;
  std::vector<int> positions;
  std::vector<Box> boxes;
  int ends = 0;
  // Returned whenever the worker asks whether to abort. Tests set it from a hook during a write,
  // which puts the closing of the dialog at an exact point of the exchange.
  bool abort = false;
};

// A port of the fake line whose chosen write or read of the write phase fails, as after a
// hang-up of the adapter between two calls.
class FaultyPort final : public wendrix::SerialPort {
 public:
  // Calls count from 1, so 0 means that no call fails. The counters belong to this port and start
  // anew with each open.
  FaultyPort(std::unique_ptr<wendrix::SerialPort> inner, int failWrite, int failRead)
      : inner_(std::move(inner)), failWrite_(failWrite), failRead_(failRead) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    // The failing write is not passed on, so the board never sees its bytes. Later writes go
    // through again: the fault is a single one.
    return ++writes_ != failWrite_ && inner_->Write(bytes);
  }
  int Read(std::span<std::uint8_t> buffer) override {
    // The failing read returns -1 and takes nothing from the line; bytes that were waiting stay
    // there.
    return ++reads_ == failRead_ ? -1 : inner_->Read(buffer);
  }
  bool Drain() override { return inner_->Drain(); }

 private:
  std::unique_ptr<wendrix::SerialPort> inner_;
  int failWrite_;
  int failRead_;
  int writes_ = 0;
  int reads_ = 0;
};

class RigOpener final : public wendrix::PortOpener {
 public:
  explicit RigOpener(wendrix::testing::FakeLine& line) : line_(line), inner_(line) {}
  wendrix::OpenResult Open(const std::string& name,
                           const wendrix::LineSettings& settings) override {
    // Counted before the port can be refused, so a failed attempt counts as an open here, though
    // not on the line.
    ++opens;
    // The rig passes this rate to the board, and the hooks read it to tell the write phase from
    // the boot phase.
    baud = settings.baudRate;
    // 10 bits a byte at 9600 baud, 11 at 115200 with even parity.
    if (atLineRate) line_.byteTimeUs = baud == 9600 ? 1042 : 96;
    if (onOpen) onOpen();
    // Returns before the inner opener is called. The line then records neither an open nor a
    // close, so PortClosed() still holds after a refused open.
    if (opens == refuseOpen) return {nullptr, wendrix::OpenError::NotFound};
    // The line is cut before the port is handed out. The open itself still succeeds and the first
    // burst is what fails, as the case in BootPhaseFailures expects.
    if (opens == hangUpAtOpen) line_.HangUp();
    wendrix::OpenResult r = inner_.Open(name, settings);
    // Wraps the port in the chosen phase only, so that call numbers count from the first write or
    // read of that phase. With both numbers at 0 the port stays as it is.
    if (settings.baudRate == faultyBaud && (failWrite > 0 || failRead > 0)) {
      r.port = std::make_unique<FaultyPort>(std::move(r.port), failWrite, failRead);
    }
    return r;
  }

  int opens = 0;
  int baud = 0;
  int refuseOpen = 0;            // this open (1 boot, 2 write) fails
  int hangUpAtOpen = 0;          // the adapter is pulled out at this open
  int faultyBaud = 115200;       // the phase whose write or read below fails
  int failWrite = 0;             // this write of that phase fails
  int failRead = 0;              // this read of that phase fails
  bool atLineRate = false;       // written bytes take their line time to leave
  std::function<void()> onOpen;  // called at every open, before it is carried out

 private:
  wendrix::testing::FakeLine& line_;
  wendrix::testing::FakePortOpener inner_;
};

// The writer against the virtual board's boot ROM and transfer program on a fake line and
// virtual time. `transform` may change the board's answer to each write.
struct Rig {
  explicit Rig(SimOptions options = {})
      : line(clock),
        opener(line),
        board(options),
        program(dir.Write("write.mot", wendrix::sim::SimTransferProgramMot())) {
    // The lambda holds `this`, so a Rig must stay where it was built and cannot be copied or moved
    // to another place.
    line.onWrite = [this](std::span<const std::uint8_t> bytes) {
      // At line rate the answers are made byte by byte, and neither `transform` nor `damage` is
      // applied.
      if (opener.atLineRate) return AnswerAtLineRate(bytes);
      Bytes answer;
      board.Receive(opener.baud, bytes, clock.NowMs(), answer);
      // Runs after the board has acted on the bytes, so it changes what the worker hears but not
      // what the board did. A hook may also send bytes itself and clear the answer; the test of
      // the missing echo byte does so.
      if (transform) transform(bytes, answer);
      // Asked after `transform`, so the index refers to the changed answer. An index behind its
      // end damages nothing.
      const std::optional<std::size_t> damaged = damage ? damage(bytes) : std::nullopt;
      if (!damaged || *damaged >= answer.size()) return line.Send(answer);
      const auto whole = std::span<const std::uint8_t>(answer);
      // The answer goes out in three parts: the bytes before the damaged one, that byte with an
      // error, and the rest. For index 1 of 130 bytes these are 1, 1 and 128 bytes; for the last
      // index the rest is empty.
      line.Send(whole.first(*damaged));
      line.SendDamaged(answer[*damaged]);
      line.Send(whole.subspan(*damaged + 1));
    };
  }

  // The board takes each byte when it has left the port and its answer comes `answerLagMs`
  // after that.
  void AnswerAtLineRate(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      Bytes answer;
      // The board gets each byte with its own arrival time instead of the time of the write call,
      // which for a long write lies well before most of the bytes have left.
      const std::int64_t arrived = line.LeftAtMs(i);
      board.Receive(opener.baud, bytes.subspan(i, 1), arrived, answer);
      // The second argument is a delay from now, so the absolute time is converted. A byte that
      // leaves at 500 ms, with a lag of 150 ms and the clock at 300 ms, is answered after 350 ms.
      line.Send(answer, arrived + answerLagMs - clock.NowMs());
    }
  }

  WriteOutcome Run(const Bytes& firmware) {
    // The image starts at address 0 and is stored as S2 records of 32 bytes. A second Run on the
    // same rig replaces the file.
    return RunFile(dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 2, 32, "fw")));
  }
  WriteOutcome RunFile(const std::string& firmwarePath) {
    const WriteJob job{"/dev/ttyS0", firmwarePath, program};
    return WriteWorker(job, opener, clock, progress);
  }
  // Compares counts on the line, so it also holds when no port was opened. Tests that need an open
  // check opener.opens besides.
  bool PortClosed() const { return line.opens == line.closes; }
  // The positions set in the write phase: those after the 0 that ends the boot phase.
  std::vector<int> WritePositions() const {
    // The first 0 is taken as the boundary, and it is not part of the result. A further 0 behind
    // it stays: with 258 blocks the first step is below one percent and is reported as 0. Without
    // any 0 the write phase never began and the list is empty.
    const auto zero = std::find(progress.positions.begin(), progress.positions.end(), 0);
    return zero == progress.positions.end() ? std::vector<int>{}
                                            : std::vector<int>(zero + 1, progress.positions.end());
  }

  // The order of these members matters, as they are built from top to bottom: `line` needs
  // `clock`, `opener` needs `line`, and `program` is a file written into `dir`.
  wendrix::VirtualClock clock;
  wendrix::testing::FakeLine line;
  RigOpener opener;
  wendrix::sim::VirtualBoard board;
  wendrix::testing::TempDir dir;
  std::string program;
  RecordingProgress progress;
  std::function<void(std::span<const std::uint8_t>, Bytes&)> transform;
  // The byte of the answer to a write that arrives with a parity or framing error; none: all good.
  std::function<std::optional<std::size_t>(std::span<const std::uint8_t>)> damage;
  // Used at line rate only; the other way of answering sends without a delay.
  std::int64_t answerLagMs = 0;
};

// 64 zero bytes in one write. The length is needed as well, since a single 0x00 or a block of 128
// zeros must not count as a burst.
bool IsBurst(std::span<const std::uint8_t> bytes) {
  return bytes.size() == 64 &&
         std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
}

Bytes Pattern(std::size_t size) {
  Bytes b(size);
  // The values start 3, 10, 17 and repeat after 256 bytes, so no block consists of 0xFF alone and
  // none is skipped as erased.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

TEST(WriteWorker, WritesVerifiesAndSkipsErasedBlocks) {
  Rig rig;
  // Data in the blocks at 0x0000, 0x0080 and 0x8000 only; the image ends on a block boundary.
  Bytes image(0x8080, 0xFF);
  for (std::size_t a : {0x0000u, 0x0080u, 0x8000u}) {
    // The highest value is 1 + 127 = 128, in the block at 0x0080, so no byte here is 0xFF. The
    // block at 0x0080 starts with 1 and the one at 0x0000 with 0, so swapping them would show.
    for (std::size_t i = 0; i < 128; ++i) image[a + i] = static_cast<std::uint8_t>(a / 128 + i);
  }
  ASSERT_EQ(rig.Run(image), WriteOutcome::Finished);

  EXPECT_EQ(rig.progress.statuses, (std::vector<int>{kStrStatusPreparing, kStrStatusHandshakeDone,
                                                     kStrStatusSendingProgram,
                                                     kStrStatusProgramRunning, kStrStatusWriting}));
  EXPECT_EQ(rig.progress.boxes, (std::vector<Box>{kEnterBootMode, kFinished}));
  EXPECT_EQ(rig.progress.ends, 1);
  // Only the three blocks with data are sent; the erased ones between them are passed over,
  // although they still move the bar.
  EXPECT_EQ(rig.board.BlockWrites(), (std::vector<std::uint32_t>{0x0000, 0x0080, 0x8000}));
  const Bytes flash = rig.board.Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + 0x8080, flash.end(), [](auto b) { return b == 0xFF; }));

  // The boot phase: one burst, 0x55, the size 0x0780 high byte first, the program in one write.
  ASSERT_GE(rig.line.writes.size(), 5u);
  EXPECT_TRUE(IsBurst(rig.line.writes[0]));
  EXPECT_EQ(rig.line.writes[1], Bytes{0x55});
  EXPECT_EQ(rig.line.writes[2], Bytes{0x07});
  EXPECT_EQ(rig.line.writes[3], Bytes{0x80});
  EXPECT_EQ(rig.line.writes[4], wendrix::sim::SimTransferProgram());
  // The echo comparison moves the bar from 97 (0xF780 of 0xFF00) to 99, then back to 0; the
  // write phase moves it once per block, 258 blocks with the erased extra one, up to 100.
  const auto& p = rig.progress.positions;
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{97, 98, 99, 0}));
  const std::vector<int> write = rig.WritePositions();
  ASSERT_EQ(write.size(), 258u);
  EXPECT_TRUE(std::is_sorted(write.begin(), write.end()));
  EXPECT_EQ(write.back(), 100);
  EXPECT_EQ(rig.opener.opens, 2);
  EXPECT_TRUE(rig.PortClosed());
}

TEST(WriteWorker, WriteBufferLength) {
  struct Case {
    std::size_t size;
    std::vector<std::uint32_t> sent;
    std::vector<int> positions;
  };
  // The number of steps is size / 128 + 1, rounded down before the addition: 3 for 256 and for 257
  // bytes, hence 33, 66 and 100. For 256 the third block is the erased extra one and is not sent;
  // for 257 it holds the last byte and goes to 0x100.
  for (const Case& c : std::vector<Case>{
           {256, {0, 0x80}, {33, 66, 100}},
           {257, {0, 0x80, 0x100}, {33, 66, 100}},
       }) {
    SCOPED_TRACE(c.size);
    Rig rig;
    const std::string file =
        rig.dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, Pattern(c.size), 1, 16, "fw"));
    ASSERT_EQ(rig.RunFile(file), WriteOutcome::Finished);
    EXPECT_EQ(rig.board.BlockWrites(), c.sent);
    EXPECT_EQ(rig.WritePositions(), c.positions);
    EXPECT_EQ(rig.progress.boxes.back(), kFinished);
  }
}

TEST(WriteWorker, ASecondWriteRestartsTheBoardAndReplacesTheFlash) {
  Rig rig;
  ASSERT_EQ(rig.Run(Pattern(0x1000)), WriteOutcome::Finished);
  const Bytes second(0x100, 0x42);
  // Without a new object the second comparison would also see the boxes of the first write.
  rig.progress = RecordingProgress();
  ASSERT_EQ(rig.Run(second), WriteOutcome::Finished);
  EXPECT_EQ(rig.progress.boxes, (std::vector<Box>{kEnterBootMode, kFinished}));
  const Bytes flash = rig.board.Flash();
  EXPECT_TRUE(std::equal(second.begin(), second.end(), flash.begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + 0x100, flash.end(), [](auto b) { return b == 0xFF; }));
  // The first write sent 32 blocks. The list holds the two of the second write alone, so the board
  // has started afresh, and the check above shows that nothing of the first image is left behind
  // 0x100.
  EXPECT_EQ(rig.board.BlockWrites(), (std::vector<std::uint32_t>{0, 0x80}));
}

TEST(WriteWorker, BootRomAnswersThatAreTolerated) {
  {
    SCOPED_TRACE("bursts without an answer before the matching");
    Rig rig;
    int bursts = 0;
    rig.transform = [&](auto written, Bytes& answer) {
      // The counter moves only on bursts, as && stops at other writes. Answers 1 to 3 are dropped
      // and the fourth gets through, so exactly 4 bursts show that the worker stops sending them
      // once it is answered.
      if (IsBurst(written) && ++bursts <= 3) answer.clear();
    };
    EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Finished);
    EXPECT_EQ(bursts, 4);
  }
  {
    SCOPED_TRACE("0x00 bytes before the 0xAA");
    Rig rig;
    rig.transform = [](auto written, Bytes& answer) {
      if (written.size() == 1 && written[0] == 0x55 && answer == Bytes{0xAA}) {
        answer = {0x00, 0x00, 0x00, 0xAA};
      }
    };
    EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Finished);
  }
  {
    SCOPED_TRACE("acknowledgements that do not come count as given");
    Rig rig;
    rig.transform = [&](auto written, Bytes& answer) {
      // Drops the answers to the block and to the confirm command but leaves the read-back, so the
      // data is still verified. 300 bytes make 300 / 128 + 1 = 3 blocks, and each must still be
      // written.
      if (rig.opener.baud == 115200 && (written.size() == 128 || written[0] == 0x57)) {
        answer.clear();
      }
    };
    EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Finished);
    EXPECT_EQ(rig.board.BlockWrites().size(), 3u);
  }
}

// Program files the boot phase refuses or cannot start.
std::string ProgramFile(Rig& rig, const std::vector<std::pair<std::uint32_t, Bytes>>& pieces) {
  std::string text;
  for (const auto& [at, bytes] : pieces) text += wendrix::sim::MakeSRecords(at, bytes, 2, 32, "p");
  return rig.dir.Write("other.mot", text);
}

TEST(WriteWorker, BootPhaseFailures) {
  struct Case {
    const char* name;
    SimOptions options;
    std::function<void(Rig&)> setUp;
    std::vector<int> lastStatuses;  // the statuses after 187
    std::vector<Box> boxes;         // the boxes after 200
    int opens;
  };
  const Bytes ours = wendrix::sim::SimTransferProgram();
  const auto noSetUp = [](Rig&) {};
  const std::vector<Case> cases = {
      {"burst cannot be written",
       {},
       [](Rig& r) { r.opener.hangUpAtOpen = 1; },
       {kStrStatusBurstFailed},
       {kTransferFailed},
       1},
      {"no answer to 52 bursts",
       {.bootFault = BootFault::NoAnswer},
       noSetUp,
       {kStrStatusNoAnswer},
       {kTransferFailed},
       1},
      {"a burst answered with another byte",
       {},
       [](Rig& r) {
         r.transform = [](auto written, Bytes& answer) {
           if (IsBurst(written)) answer = {0x01};
         };
       },
       {kStrStatusWrongAnswer},
       {kTransferFailed},
       1},
      {"read error in the matching",
       {},
       [](Rig& r) {
         // The default is the rate of the write phase; at 9600 the first read to fail is the one
         // that waits for an answer to a burst.
         r.opener.faultyBaud = 9600;
         r.opener.failRead = 1;
       },
       {kStrStatusNoAnswer},
       {{ReadFailedText("/dev/ttyS0"), MessageIcon::Error, MessageOwner::Dialog}, kTransferFailed},
       1},
      {"wrong answer to 0x55",
       {.bootFault = BootFault::WrongSync},
       noSetUp,
       {kStrStatusWrongAnswer},
       {kTransferFailed},
       1},
      {"wrong echo of program byte 100",
       {.bootFault = BootFault::WrongEcho, .faultAt = 100},
       noSetUp,
       {kStrStatusHandshakeDone, kStrStatusSendingProgram, kStrStatusProgramFailed},
       {kTransferFailed},
       1},
      {"a program the boot ROM does not start",
       {},
       [ours](Rig& r) {
         Bytes other = ours;
         // One changed bit leaves size and address right. The program is sent in full, and the
         // failure appears only when the board should start it.
         other[0] ^= 0x20;
         r.program = ProgramFile(r, {{0xF780, other}});
       },
       {kStrStatusHandshakeDone, kStrStatusSendingProgram, kStrStatusProgramFailed},
       {kTransferFailed},
       1},
      {"a missing echo byte is no 0x00",
       {},
       [ours](Rig& r) {
         // The last program byte is 0x00 and its echo never comes; the 0xAA comes late.
         Bytes other = ours;
         other.pop_back();
         other.push_back(0x00);
         r.program = ProgramFile(r, {{0xF780, other}});
         r.transform = [&r](auto written, Bytes& answer) {
           if (written.size() == 0x780) {
             // The byte removed is the echo of the final 0x00. A worker that kept 0x00 for a byte
             // that never came would find the echo complete and take the late 0xAA for the start
             // of the program. At 3000 ms that 0xAA lies beyond the 200 + 1920 ms allowed for the
             // echo.
             answer.pop_back();
             r.line.Send(answer);
             answer = {0xAA};
             r.line.Send(answer, 3000);
             // The hook has sent the answer itself in two parts; the empty answer keeps the rig
             // from sending it again.
             answer.clear();
           }
         };
       },
       {kStrStatusHandshakeDone, kStrStatusSendingProgram, kStrStatusProgramFailed},
       {kTransferFailed},
       1},
      {"port cannot be opened",
       {},
       [](Rig& r) { r.opener.refuseOpen = 1; },
       {},
       {Message(kStrPortOpenFailed, MessageIcon::Error, MessageOwner::Dialog)},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.options);
    c.setUp(rig);
    EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Failed);
    // The failures here come after the first status and the request to enter boot mode, so the
    // table lists what follows those two. A refused port adds no status at all.
    std::vector<int> expectedStatuses = {kStrStatusPreparing};
    expectedStatuses.insert(expectedStatuses.end(), c.lastStatuses.begin(), c.lastStatuses.end());
    EXPECT_EQ(rig.progress.statuses, expectedStatuses);
    std::vector<Box> expectedBoxes = {kEnterBootMode};
    expectedBoxes.insert(expectedBoxes.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_EQ(rig.progress.boxes, expectedBoxes);
    EXPECT_EQ(rig.progress.ends, 1);
    EXPECT_EQ(rig.opener.opens, c.opens);
    EXPECT_TRUE(rig.PortClosed());
    // A failure in the boot phase must never have reached the writing of a block.
    EXPECT_TRUE(rig.board.BlockWrites().empty());
  }
}

TEST(WriteWorker, NoAnswerTakes52Bursts) {
  Rig rig({.bootFault = BootFault::NoAnswer});
  EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Failed);
  EXPECT_EQ(rig.line.writes.size(), 52u);
  EXPECT_TRUE(std::all_of(rig.line.writes.begin(), rig.line.writes.end(),
                          [](const Bytes& w) { return IsBurst(w); }));
  // Each burst takes 201 ms of virtual time before the next one or the end, 10452 ms in all. The
  // exact comparison is possible because the clock moves only in simulated steps.
  EXPECT_EQ(rig.clock.NowMs(), 52 * 201);
}

TEST(WriteWorker, EndlessZerosInTheHandshakeGiveUpAfterTenSeconds) {
  Rig rig;
  std::int64_t syncSentAt = -1;
  rig.transform = [&](auto written, Bytes& answer) {
    if (written.size() == 1 && written[0] == 0x55) {
      syncSentAt = rig.clock.NowMs();
      answer.clear();
      // The zeros are sent directly with 50 ms between them, and the board's own answer is
      // cleared. Each one arrives before a plain read time-out would end the wait, so an overall
      // limit is needed.
      rig.line.Send(Bytes(1000, 0x00), 0, 50);  // 0x00 every 50 ms for 50 s
    }
  };
  EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Failed);
  EXPECT_EQ(rig.progress.statuses.back(), kStrStatusWrongAnswer);
  EXPECT_EQ(rig.progress.boxes.back(), kTransferFailed);
  ASSERT_GE(syncSentAt, 0);
  // Measured from the moment 0x55 was written. The 100 ms above the limit leave room for a read
  // that was already waiting when the limit passed.
  EXPECT_GE(rig.clock.NowMs() - syncSentAt, kHandshakeLimitMs);
  EXPECT_LT(rig.clock.NowMs() - syncSentAt, kHandshakeLimitMs + 100);
}

TEST(WriteWorker, TransferProgramsRefusedBeforeTheBootPhase) {
  const Bytes ours = wendrix::sim::SimTransferProgram();
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, Bytes>> pieces;  // empty: no file at all
    std::string raw;
  };
  // The program loads at 0xF780. A file that ends at 0xF700 + 0x80 = 0xF780 leaves nothing to
  // send. One that ends at 0x20001 gives 0x10881 bytes, more than the two size bytes of the boot
  // phase can state.
  const std::vector<Case> cases = {
      {"missing", {}, ""},
      {"damaged", {}, "S1130000000102030405060708090A0B0C0D0E0F00\r\n"},
      {"ends at its load address", {{0xF700, Bytes(0x80, 0x12)}}, ""},
      {"size beyond 16 bits", {{0xF780, ours}, {0x20000, Bytes{1}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The three ways to name a program exclude each other: pieces, a raw text, or a path at which
    // no file exists.
    if (!c.pieces.empty()) rig.program = ProgramFile(rig, c.pieces);
    if (!c.raw.empty()) rig.program = rig.dir.Write("raw.mot", c.raw);
    if (c.pieces.empty() && c.raw.empty()) rig.program = rig.dir.File("absent.mot");
    EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Failed);
    // The box that asks for boot mode must be absent: the program is checked before the user is
    // told to touch the board.
    EXPECT_EQ(rig.progress.boxes,
              std::vector<Box>{Message(kStrTransferProgramLoadFailed, MessageIcon::Error,
                                       MessageOwner::Dialog)});
    EXPECT_EQ(rig.progress.ends, 1);
    EXPECT_EQ(rig.opener.opens, 0);
  }
}

// Damages byte `index` of the answer to each write of `size` bytes in the write phase (the
// block, or a one-byte command: the read-back is the one with an answer that long).
auto DamageAnswerTo(Rig& r, std::size_t size, std::size_t index) {
  // The returned function keeps a reference to the rig and is meant for that rig's own `damage`.
  // One-byte writes need the extra test of the command, since block and confirm commands are one
  // byte long too. In the read-back, index 1 is the second header byte, and 2 + 7 is byte 7 of the
  // block.
  return [&r, size, index](std::span<const std::uint8_t> written) -> std::optional<std::size_t> {
    const bool hit = r.opener.baud == 115200 && written.size() == size &&
                     (size != 1 || written[0] == wendrix::boot::kReadBackCommand);
    return hit ? std::optional(index) : std::nullopt;
  };
}

TEST(WriteWorker, WritePhaseFailures) {
  // Three blocks; the byte at 0x105 is 0x3C.
  Bytes image = Pattern(0x180);
  // A known value makes the text of the verify error predictable: the flipped read-back of 0x3C is
  // 0x3D, shown as (3c:3d).
  image[0x105] = 0x3C;
  const std::string failed = "ファームウェアの書き換えに失敗しました。\r\n";
  struct Case {
    const char* name;
    SimOptions options;
    std::function<void(Rig&)> setUp;
    std::string secondLine;
    std::vector<std::uint32_t> blocksWritten;
  };
  const auto confirmAnswer = [](std::uint8_t value) {
    // `value` is captured by copy at both levels, because the outer call has returned long before
    // the hook runs.
    return [value](Rig& r) {
      r.transform = [&r, value](auto written, Bytes& answer) {
        if (r.opener.baud == 115200 && written.size() == 1 && written[0] == 0x57) answer = {value};
      };
    };
  };
  // The fault numbers follow the exchange for one block. Writes: 1 command, 2 address, 3 data, 4
  // read-back command, 5 confirm, so 6 is the command of the second block. Reads: 1
  // acknowledgement, 2 read-back header, 3 to 130 the 128 bytes, 131 the confirm answer. Errors
  // name the address of the block, except the verify error, which names the byte. A block counts
  // as written once the board has its data, even if a later step fails.
  const std::vector<Case> cases = {
      {"block command not written",
       {},
       [](Rig& r) { r.opener.failWrite = 1; },
       "送信エラー Addr:0x000000 step:1 ",
       {}},
      {"address not written",
       {},
       [](Rig& r) { r.opener.failWrite = 2; },
       "送信エラー Addr:0x000000 step:2 ",
       {}},
      {"block not written",
       {},
       [](Rig& r) { r.opener.failWrite = 3; },
       "送信エラー Addr:0x000000 step:3 ",
       {}},
      {"acknowledgement read fails",
       {},
       [](Rig& r) { r.opener.failRead = 1; },
       "受信エラー Addr:0x000000 step:4 ",
       {0}},
      {"acknowledgement 0xFF",
       {.bootFault = BootFault::AckFF},
       [](Rig&) {},
       "受信エラー Addr:0x000000 step:5 ",
       {0}},
      {"acknowledgement neither 0xAA nor 0xFF",
       {},
       [](Rig& r) {
         r.transform = [&r](auto written, Bytes& answer) {
           if (r.opener.baud == 115200 && written.size() == 128) answer = {0x12};
         };
       },
       "受信エラー Addr:0x000000 step:6 ",
       {0}},
      {"read-back command not written",
       {},
       [](Rig& r) { r.opener.failWrite = 4; },
       "送信エラー Addr:0x000000 step:7 ",
       {0}},
      {"read-back header read fails",
       {},
       [](Rig& r) { r.opener.failRead = 2; },
       "受信エラー Addr:0x000000 step:8 ",
       {0}},
      {"read-back byte read fails",
       {},
       [](Rig& r) { r.opener.failRead = 3; },
       "受信エラー Addr:0x000000 step:9 ",
       {0}},
      {"a read-back byte that never comes",
       {.bootFault = BootFault::DropReadBack, .faultAt = 128 + 127},
       [](Rig&) {},
       "受信エラー Addr:0x000080 step:9 ",
       {0, 0x80}},
      {"read-back differs at 0x105",
       {.bootFault = BootFault::FlipReadBack, .faultAt = 256 + 5},
       [](Rig&) {},
       "ベリファイエラー Addr:0x000105 step:10 (3c:3d)",
       {0, 0x80, 0x100}},
      {"acknowledgement came with a parity error",
       {},
       [](Rig& r) { r.damage = DamageAnswerTo(r, 128, 0); },
       "受信エラー Addr:0x000000 step:4 ",
       {0}},
      {"read-back header came with a parity error",
       {},
       [](Rig& r) { r.damage = DamageAnswerTo(r, 1, 1); },
       "受信エラー Addr:0x000000 step:8 ",
       {0}},
      {"a read-back byte came with a parity error",
       {},
       [](Rig& r) { r.damage = DamageAnswerTo(r, 1, 2 + 7); },
       "受信エラー Addr:0x000000 step:9 ",
       {0}},
      {"confirm command not written",
       {},
       [](Rig& r) { r.opener.failWrite = 5; },
       "送信エラー Addr:0x000000 step:11 ",
       {0}},
      {"confirm answer read fails",
       {},
       [](Rig& r) { r.opener.failRead = 131; },
       "受信エラー Addr:0x000000 step:12 ",
       {0}},
      {"confirm answered 0xFF", {}, confirmAnswer(0xFF), "送信エラー Addr:0x000000 step:13 ", {0}},
      {"confirm answered otherwise",
       {},
       confirmAnswer(0x00),
       "送信エラー Addr:0x000000 step:14 ",
       {0}},
      {"second block command not written",
       {},
       [](Rig& r) { r.opener.failWrite = 6; },
       "送信エラー Addr:0x000080 step:1 ",
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.options);
    c.setUp(rig);
    EXPECT_EQ(rig.Run(image), WriteOutcome::Failed);
    EXPECT_EQ(
        rig.progress.boxes,
        (std::vector<Box>{kEnterBootMode,
                          {failed + c.secondLine, MessageIcon::Error, MessageOwner::Dialog}}));
    // The status line stays as it was when writing began; the failure is told by the box alone.
    EXPECT_EQ(rig.progress.statuses.back(), kStrStatusWriting);
    EXPECT_EQ(rig.progress.ends, 1);
    EXPECT_EQ(rig.board.BlockWrites(), c.blocksWritten);
    EXPECT_TRUE(rig.PortClosed());
  }
}

TEST(WriteWorker, WritePhaseCannotStart) {
  Rig rig;
  // The first open belongs to the boot phase and succeeds, so the program is already running when
  // the second one fails. The last status shows that.
  rig.opener.refuseOpen = 2;
  EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::Failed);
  EXPECT_EQ(rig.progress.boxes.back(),
            Message(kStrPortOpenFailed, MessageIcon::Error, MessageOwner::Dialog));
  EXPECT_EQ(rig.progress.statuses.back(), kStrStatusProgramRunning);
  EXPECT_EQ(rig.progress.ends, 1);
  EXPECT_TRUE(rig.PortClosed());
}

// Putting the board into boot mode erases its flash: a firmware that cannot be written must be
// found before the user is asked to, and before a byte goes to the port.
TEST(WriteWorker, FirmwareFilesRefusedBeforeTheBoardIsTouched) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
  };
  const std::vector<Case> cases = {
      {"missing", ""},
      {"damaged record", "S1130000000102030405060708090A0B0C0D0E0F00\r\n"},
      {"a line that is no record", "S1130000000102030405060708090A0B0C0D0E0F74\r\n#\r\n"},
      {"nothing to write", "S00600004844521B\r\nS9030000FC\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const std::string file =
        c.text.empty() ? rig.dir.File("absent.mot") : rig.dir.Write("bad.mot", c.text);
    EXPECT_EQ(rig.RunFile(file), WriteOutcome::Failed);
    EXPECT_EQ(rig.progress.boxes,
              std::vector<Box>{
                  Message(kStrFirmwareLoadFailed, MessageIcon::Error, MessageOwner::Dialog)});
    // Even the first status must be missing, which shows that the firmware is read before the boot
    // phase begins.
    EXPECT_TRUE(rig.progress.statuses.empty());
    EXPECT_EQ(rig.progress.ends, 1);
    EXPECT_EQ(rig.opener.opens, 0);
    EXPECT_TRUE(rig.line.written.empty());
  }
}

// Both files are read before the port is first opened: what becomes of them later does not
// matter.
TEST(WriteWorker, BothFilesAreLoadedBeforeThePortIsOpened) {
  Rig rig;
  const Bytes image = Pattern(0x300);
  const std::string firmware =
      rig.dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, image, 2, 32, "fw"));
  // The hook runs at both opens, the first time before any port exists, and replaces both files by
  // text that is no S-record. A worker that read either file after that point would fail.
  rig.opener.onOpen = [&] {
    rig.dir.Write("fw.mot", "damaged\r\n");
    rig.dir.Write("write.mot", "damaged\r\n");
  };
  ASSERT_EQ(rig.RunFile(firmware), WriteOutcome::Finished);
  EXPECT_EQ(rig.progress.boxes, (std::vector<Box>{kEnterBootMode, kFinished}));
  const Bytes flash = rig.board.Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

// write() returns while most of a long write is still queued: each read's time-out must count
// from the moment the bytes have left, or an echo that lags a little behind the sending misses
// it. The transfer program takes two seconds at 9600 baud and its echo has 200 + 1920 ms.
TEST(WriteWorker, ReadTimeOutsCountFromTheEndOfSending) {
  Rig rig;
  rig.opener.atLineRate = true;
  // Counted from the start of sending, the last echo byte would come at about 2001 + 150 = 2151
  // ms, later than the 2120 ms allowed. Counted from the end of sending, the lag of 150 ms stays
  // within the 200 ms.
  rig.answerLagMs = 150;  // a loaded machine, a slow adapter
  const Bytes image = Pattern(0x400);
  ASSERT_EQ(rig.Run(image), WriteOutcome::Finished);
  EXPECT_EQ(rig.progress.boxes, (std::vector<Box>{kEnterBootMode, kFinished}));
  const Bytes flash = rig.board.Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  // Sending the transfer program alone takes its line time.
  EXPECT_GE(rig.clock.NowMs(), 0x780 * 1042 / 1000);
}

TEST(WriteWorker, AbortFinishesTheBlockInProgress) {
  Rig rig;
  int blocks = 0;
  rig.transform = [&](auto written, Bytes&) {
    // The dialog is closed while the second block is being exchanged.
    if (rig.opener.baud == 115200 && written.size() == 128 && ++blocks == 2) {
      rig.progress.abort = true;
    }
  };
  EXPECT_EQ(rig.Run(Pattern(0x400)), WriteOutcome::Aborted);
  EXPECT_EQ(rig.board.BlockWrites(), (std::vector<std::uint32_t>{0, 0x80}));
  // The second block was read back and confirmed before the writer stopped.
  EXPECT_EQ(rig.line.writes.back(), Bytes{0x57});
  EXPECT_EQ(rig.progress.boxes, (std::vector<Box>{kEnterBootMode, kAborted}));
  EXPECT_EQ(rig.progress.ends, 0);  // the dialog is ending already
  EXPECT_TRUE(rig.PortClosed());
}

TEST(WriteWorker, ClosingTheDialogInTheBootPhaseStopsWithoutMessages) {
  Rig rig;
  rig.transform = [&](auto written, Bytes&) {
    if (written.size() == 1 && written[0] == 0x55) rig.progress.abort = true;
  };
  // Before the write phase an abort gives CutOff instead of Aborted: there is no box about the
  // abort, and the port is not opened a second time.
  EXPECT_EQ(rig.Run(Pattern(300)), WriteOutcome::CutOff);
  EXPECT_EQ(rig.progress.boxes, std::vector<Box>{kEnterBootMode});
  EXPECT_EQ(rig.progress.ends, 0);
  EXPECT_EQ(rig.opener.opens, 1);
  EXPECT_TRUE(rig.PortClosed());
}

// What the user must do next depends on how far the write got: a board that answers as the
// robot's firmware was never put into boot mode; once the transfer program ran, the flash holds
// at most part of a firmware.
TEST(WriteWorker, FailuresTellWhetherTheBoardWasInBootModeAndWhetherItChanged) {
  struct Case {
    const char* name;
    SimOptions options;
    std::function<void(Rig&)> setUp;
    bool firmwareAnswered;
    bool boardChanged;
    std::string hint;
  };
  const auto noSetUp = [](Rig&) {};
  const std::vector<Case> cases = {
      {"the robot's firmware answers the bursts",
       {.bootFault = BootFault::FirmwareRunning},
       noSetUp,
       true,
       false,
       LoadResString(kStrHintNotInBootMode)},
      {"a burst answered at another bit rate (framing errors)",
       {},
       [](Rig& r) {
         // The first byte of the answer arrives with an error. That counts as firmware talking at
         // another rate, while the undamaged but wrong 0x01 in a later case does not.
         r.damage = [](std::span<const std::uint8_t> written) -> std::optional<std::size_t> {
           return IsBurst(written) ? std::optional<std::size_t>(0) : std::nullopt;
         };
       },
       true,
       false,
       LoadResString(kStrHintNotInBootMode)},
      {"no answer to the bursts", {.bootFault = BootFault::NoAnswer}, noSetUp, false, false, ""},
      {"a burst answered with one wrong byte",
       {},
       [](Rig& r) {
         r.transform = [](auto written, Bytes& answer) {
           if (IsBurst(written)) answer = {0x01};
         };
       },
       false,
       false,
       ""},
      {"the boot port cannot be opened",
       {},
       [](Rig& r) { r.opener.refuseOpen = 1; },
       false,
       false,
       ""},
      {"the write port cannot be opened",
       {},
       [](Rig& r) { r.opener.refuseOpen = 2; },
       false,
       true,
       LoadResString(kStrHintRewriteInBootMode)},
      {"a block refused",
       {.bootFault = BootFault::AckFF},
       noSetUp,
       false,
       true,
       LoadResString(kStrHintRewriteInBootMode)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.options);
    c.setUp(rig);
    EXPECT_EQ(rig.Run(Pattern(0x200)), WriteOutcome::Failed);
    // A run reports its failure exactly once; the checks below index the first entry and need it
    // to exist.
    ASSERT_EQ(rig.progress.failures.size(), 1u);
    EXPECT_EQ(rig.progress.failures[0].firmwareAnswered, c.firmwareAnswered);
    // Set as soon as the transfer program has run. The case with the refused write port expects it
    // although no block was sent.
    EXPECT_EQ(rig.progress.failures[0].boardChanged, c.boardChanged);
    EXPECT_EQ(FailureHint(rig.progress.failures[0]), c.hint);
    EXPECT_TRUE(rig.PortClosed());
  }
}

// A missing transfer program and a firmware file that lost a record are told with the next step.
TEST(WriteWorker, FileFailuresTellTheNextStep) {
  Rig rig;
  rig.program = rig.dir.File("absent-write.mot");
  EXPECT_EQ(rig.Run(Pattern(0x100)), WriteOutcome::Failed);
  ASSERT_EQ(rig.progress.failures.size(), 1u);
  EXPECT_EQ(FailureHint(rig.progress.failures[0]), LoadResString(kStrHintNoTransferProgram));

  Rig lost;
  // The S5 checksum is right (3 + 2 = 5, inverted 0xFA), so the record is sound in itself and only
  // its count of 2 disagrees with the single S1.
  const std::string file = lost.dir.Write(
      "fw.mot", "S1130000000102030405060708090A0B0C0D0E0F74\r\nS5030002FA\r\nS9030000FC\r\n");
  EXPECT_EQ(lost.RunFile(file), WriteOutcome::Failed);
  ASSERT_EQ(lost.progress.failures.size(), 1u);
  EXPECT_EQ(lost.progress.failures[0].statedRecords, 2u);
  EXPECT_EQ(lost.progress.failures[0].dataRecords, 1u);
  const std::string hint = FailureHint(lost.progress.failures[0]);
  // Both counts must appear in the text, and no percent sign may remain, which would be a
  // placeholder that was not filled in.
  EXPECT_NE(hint.find('2'), std::string::npos);
  EXPECT_NE(hint.find('1'), std::string::npos);
  EXPECT_EQ(hint.find('%'), std::string::npos);
  EXPECT_EQ(
      lost.progress.boxes,
      std::vector<Box>{Message(kStrFirmwareLoadFailed, MessageIcon::Error, MessageOwner::Dialog)});
}

}  // namespace
}  // namespace romburn
