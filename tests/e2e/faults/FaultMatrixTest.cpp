// The fault matrix: every operation of the terminal (connect, read, write, live view) and every
// phase of the writer (boot, write) against the virtual board on a pseudo-terminal, through the
// real serial layer, crossed with every fault the line can have. Each cell checks what the user
// is left with: a message or a result, the port released (the same operation against a healthy
// board then succeeds), and nothing lost. It prints its row: the message, the time taken and the
// longest time the operation's own limits allow (printed, not checked: the machine may be
// loaded). Run the program alone to print the whole matrix.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/GuiTestApp.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "tests/support/TerminalRig.h"
#include "writer/WriteWorker.h"
#include "writer/WriterStrings.h"

namespace kolvasko {
namespace {

using wendrix::sim::LineFault;
using wendrix::sim::PtyHost;
using wendrix::sim::SimOptions;
using wendrix::sim::VirtualBoard;
using Bytes = std::vector<std::uint8_t>;

enum class Operation { Connect, Read, Write, LiveView, Boot, WritePhase };

const char* Name(Operation op) {
  switch (op) {
    case Operation::Connect:
      return "connect";
    case Operation::Read:
      return "read";
    case Operation::Write:
      return "write";
    case Operation::LiveView:
      return "live view";
    case Operation::Boot:
      return "writer boot";
    case Operation::WritePhase:
      return "writer write";
  }
  return "";
}

// The longest each operation may take by its own limits, in milliseconds.
std::int64_t DeadlineMs(Operation op) {
  constexpr std::int64_t kConnect = 4 * 2050;  // four silent handshakes of one 2 s read each
  switch (op) {
    case Operation::Connect:
      return kConnect;
    case Operation::Read:  // the connect, then up to eleven requests of one read and 100 ms each
      return kConnect + 11 * (2050 + 100);
    case Operation::Write:  // wake-up, then seven commands of three attempts with reconnects
      return kConnect + 2050 + 7 * 3 * (5100 + kConnect);
    case Operation::LiveView:  // the stop: at most one read of the poller
      return 2050;
    case Operation::Boot:  // 52 bursts, the handshake, two size echoes, the program's echo
      return 52 * (67 + 201) + romburn::kHandshakeLimitMs + 3 * 52 * 201 + 200 + 1920 + 2000;
    case Operation::WritePhase:  // three blocks of 132 reads of 201 ms at most
      return 3 * 132 * 201;
  }
  return 0;
}

struct LineCase {
  const char* name;
  LineFault fault = LineFault::None;
  long hangUpAfter = -1;
  int chunkBytes = 0;
  int chunkGapMs = 0;
  int latencyMs = 0;
};

const LineCase kLineCases[] = {
    {"silence", LineFault::Silence},
    {"echo without prompt", LineFault::Echo},
    {"garbage", LineFault::Garbage},
    {"NUL flood", LineFault::NulFlood},
    {"hang-up after 0 bytes", LineFault::None, 0},
    {"hang-up after 3 bytes", LineFault::None, 3},
    {"hang-up after 40 bytes", LineFault::None, 40},
    {"hang-up after 300 bytes", LineFault::None, 300},
    {"1-byte pieces 3 ms apart", LineFault::None, -1, 1, 3},
    {"1 s latency", LineFault::None, -1, 0, 0, 1000},
};

bool Terminal(Operation op) { return op != Operation::Boot && op != Operation::WritePhase; }

// The terminal's operations meet the board at line rate. The writer's boards answer at once:
// the echo of the transfer program at 9600 baud leaves its read only 0.1 s to spare at line
// rate, too little on a loaded machine for a cell that must not depend on it.
SimOptions Healthy(Operation op) {
  SimOptions o;
  o.lineRate = Terminal(op);
  return o;
}

SimOptions Faulty(Operation op, const LineCase& c) {
  SimOptions o = Healthy(op);
  o.lineFault = c.fault;
  o.hangUpAfterBytes = c.hangUpAfter;
  o.chunkBytes = c.chunkBytes;
  o.chunkGapMs = c.chunkGapMs;
  o.replyLatencyMs = c.latencyMs;
  // The writer's phases each meet the fault at their own line rate only.
  if (op == Operation::Boot) o.lineFaultBaud = 9600;
  if (op == Operation::WritePhase) o.lineFaultBaud = 115200;
  return o;
}

// A virtual board on its own pseudo-terminal.
struct Board {
  explicit Board(const SimOptions& options) : board(options), host(board, options) {
    std::string error;
    EXPECT_TRUE(host.Start(error)) << error;
  }
  VirtualBoard board;
  PtyHost host;
};

struct CellResult {
  std::string message;  // what the user sees ("-" when the operation succeeded silently)
  std::int64_t elapsedMs = 0;
};

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& t : texts) {
    std::string flat = t;
    for (std::size_t at; (at = flat.find("\r\n")) != std::string::npos;) flat.replace(at, 2, " ");
    joined += (joined.empty() ? "" : " / ") + flat;
  }
  return joined.empty() ? "-" : joined;
}

std::int64_t SinceMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// The terminal's main window on fakes with its link and live view, pointed at one board after
// the other.
struct TerminalCell : wendrix::testing::WithApplication {
  void PointAt(const Board& b) {
    csvPath = temp.File("log" + std::to_string(++runs) + ".csv");
    rig.window.LogFilePath() = csvPath;
    rig.form.SetPortEntries({b.host.DevicePath()});
    rig.form.SelectPort(0);
    rig.form.shown.graphDisplayCheck = 1;
    rig.form.shown.fileOutputCheck = 1;
    rig.window.TakeFormValues();
    SetDefaultGains(rig.window);
    rig.form.shown.Text(kIdGainEnD) = kTyped;  // what the user typed and must not lose
    rig.ui.messages.clear();
  }

  // Runs the operation; the message the user saw and how long it took.
  CellResult Run(Operation op, Board& b) {
    PointAt(b);
    const auto start = std::chrono::steady_clock::now();
    CellResult r;
    switch (op) {
      case Operation::Connect:
        rig.link.TogglePort();
        if (rig.link.Port() != nullptr) rig.link.TogglePort();
        break;
      case Operation::Read:
        ReadParameters(rig.window, rig.link);
        break;
      case Operation::Write:
        WriteParameters(rig.window, rig.link);
        break;
      default: {
        liveView.StartLiveView();
        wendrix::testing::ServeEventsUntil([] { return false; }, 1500);
        status = liveView.Shared().Status();
        const auto stop = std::chrono::steady_clock::now();
        liveView.StopLiveView();
        r.elapsedMs = SinceMs(stop);
        std::vector<std::string> texts = rig.MessageTexts();
        texts.insert(texts.begin(), "status " + status);
        r.message = Joined(texts);
        return r;
      }
    }
    r.elapsedMs = SinceMs(start);
    r.message = Joined(rig.MessageTexts());
    return r;
  }

  // What a successful run of the operation leaves, checked against board `b`.
  void ExpectSucceeded(Operation op, const Board& b) {
    EXPECT_TRUE(rig.ui.messages.empty()) << Joined(rig.MessageTexts());
    if (op == Operation::Read) {
      EXPECT_EQ(rig.form.shown.Text(kIdGainGyP), "11.0000");  // the board's value
    }
    if (op == Operation::Write) {
      const GainSet typed = [] {
        GainSet g;
        g.Gain_EN_D = 0.777;
        return g;
      }();
      EXPECT_EQ(b.board.Parameters(), *EncodeParameterImage(typed));
    }
    if (op == Operation::LiveView) {
      EXPECT_EQ(status, "OK");
    }
  }

  // Nothing the user had is lost, whatever the fault did.
  void ExpectNothingLost(Operation op) {
    if (op == Operation::Write || op == Operation::Connect) {
      EXPECT_EQ(rig.form.shown.Text(kIdGainEnD), kTyped);
    }
    if (op == Operation::Read && !rig.ui.messages.empty()) {
      EXPECT_EQ(rig.form.shown.Text(kIdGainEnD), kTyped);
    }
    if (op == Operation::LiveView) {
      // The log counts its rows without a gap, however the board answered.
      const std::vector<std::string> lines = wendrix::testing::ReadLines(csvPath);
      for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, lines[i].find(',')), std::to_string(i - 1));
      }
    }
  }

  static constexpr const char* kTyped = "0.7770";
  wendrix::PosixPortOpener opener;
  wendrix::SteadyClock clock;
  testing::TerminalRig rig{opener, clock};
  wendrix::testing::TempDir temp{"fault-matrix"};
  std::string csvPath;
  int runs = 0;
  QWidget owner;
  LiveView liveView{owner, rig.window, rig.link, clock};
  std::string status;
};

class RecordingProgress final : public romburn::WriterProgress {
 public:
  void SetStatus(int id) override { lastStatus = id; }
  void SetProgress(int) override {}
  void ShowMessage(const std::string& text, romburn::MessageIcon, romburn::MessageOwner) override {
    if (text != romburn::LoadResString(romburn::kStrEnterBootMode)) boxes.push_back(text);
  }
  void EndDialog() override {}
  bool AbortRequested() override { return false; }
  int lastStatus = 0;
  std::vector<std::string> boxes;
};

// The writer with a small firmware of three blocks.
struct WriterCell {
  WriterCell() {
    firmware.assign(0x180, 0);
    for (std::size_t i = 0; i < firmware.size(); ++i) {
      firmware[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    program = dir.Write("write.mot", wendrix::sim::SimTransferProgramMot());
    firmwarePath = dir.Write("fw.mot", wendrix::sim::MakeSRecords(0, firmware, 1, 32, "fw"));
  }

  romburn::WriteOutcome Run(Board& b, CellResult& r) {
    RecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const romburn::WriteOutcome outcome =
        romburn::WriteWorker({b.host.DevicePath(), firmwarePath, program}, opener, clock, progress);
    r.elapsedMs = SinceMs(start);
    std::vector<std::string> texts;
    if (progress.lastStatus != 0 && outcome == romburn::WriteOutcome::Failed) {
      texts.push_back("status " + romburn::LoadResString(progress.lastStatus));
    }
    texts.insert(texts.end(), progress.boxes.begin(), progress.boxes.end());
    r.message = Joined(texts);
    return outcome;
  }

  bool FlashHoldsFirmware(const Board& b) const {
    const Bytes flash = b.board.Flash();
    return std::equal(firmware.begin(), firmware.end(), flash.begin());
  }

  wendrix::testing::TempDir dir{"fault-matrix"};
  Bytes firmware;
  std::string program;
  std::string firmwarePath;
  wendrix::PosixPortOpener opener;
  wendrix::SteadyClock clock;
};

struct Cell {
  Operation op;
  LineCase line;
};

void PrintTo(const Cell& c, std::ostream* os) { *os << Name(c.op) << " / " << c.line.name; }

void PrintRow(const Cell& c, const CellResult& r, bool released) {
  std::printf("| %s | %s | %s | %.1f s | %.1f s | %s |\n", Name(c.op), c.line.name,
              r.message.c_str(), static_cast<double>(r.elapsedMs) / 1000.0,
              static_cast<double>(DeadlineMs(c.op)) / 1000.0, released ? "yes" : "NO");
  std::fflush(stdout);
}

class FaultMatrix : public ::testing::TestWithParam<Cell> {};

TEST_P(FaultMatrix, TheUserGetsAnAnswerThePortAndEverythingBack) {
  const Cell& c = GetParam();
  Board faulty(Faulty(c.op, c.line));
  // The healthy board comes after the faulty run: a board that hung up has freed its device
  // name, which a new pseudo-terminal may take.
  std::unique_ptr<Board> healthy;
  CellResult r;
  bool released = false;
  if (Terminal(c.op)) {
    TerminalCell t;
    r = t.Run(c.op, faulty);
    EXPECT_EQ(t.rig.link.Port(), nullptr);
    t.ExpectNothingLost(c.op);
    // The port is released: the same operation against a healthy board succeeds.
    healthy = std::make_unique<Board>(Healthy(c.op));
    t.Run(c.op, *healthy);
    released = t.rig.link.Port() == nullptr && t.rig.ui.messages.empty();
    t.ExpectSucceeded(c.op, *healthy);
  } else {
    WriterCell w;
    const romburn::WriteOutcome outcome = w.Run(faulty, r);
    // A write that reports success put the file into the flash.
    if (outcome == romburn::WriteOutcome::Finished) {
      EXPECT_TRUE(w.FlashHoldsFirmware(faulty));
    } else {
      EXPECT_EQ(outcome, romburn::WriteOutcome::Failed);
      EXPECT_NE(r.message, "-");
    }
    CellResult again;
    healthy = std::make_unique<Board>(Healthy(c.op));
    released = w.Run(*healthy, again) == romburn::WriteOutcome::Finished;
    EXPECT_TRUE(w.FlashHoldsFirmware(*healthy));
  }
  EXPECT_TRUE(released);
  PrintRow(c, r, released);
}

std::vector<Cell> AllCells() {
  std::vector<Cell> cells;
  for (const Operation op : {Operation::Connect, Operation::Read, Operation::Write,
                             Operation::LiveView, Operation::Boot, Operation::WritePhase}) {
    for (const LineCase& line : kLineCases) cells.push_back({op, line});
  }
  return cells;
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info) {
  std::string name = std::string(Name(info.param.op)) + "_" + info.param.line.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(AllCells()), CellName);

}  // namespace
}  // namespace kolvasko
