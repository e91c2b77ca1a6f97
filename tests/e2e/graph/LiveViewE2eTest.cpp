// Live views against the virtual board on a pseudo-terminal, through the real serial layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Interruption.h"
#include "cli/Wendrix.h"
#include "platform/Clock.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/VirtualBoard.h"
#include "terminal/analysis/SegmentTable.h"
#include "terminal/app/VirtualBoardProcess.h"
#include "terminal/files/ParameterText.h"
#include "terminal/link/SerialLink.h"
#include "terminal/liveview/AnalysisWindow.h"
#include "terminal/liveview/GraphWindow.h"
#include "terminal/liveview/LiveView.h"
#include "terminal/liveview/WriteTrack.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/telemetry/GainsLog.h"
#include "terminal/telemetry/SampleLog.h"
#include "terminal/telemetry/TelemetryReply.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/GuiTestApp.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"

namespace kolvasko {
namespace {

using wendrix::testing::ServeEventsUntil;
using wendrix::testing::WithApplication;

using wendrix::testing::ReadLines;

// What the terminal's ports read and which opens were tried, recorded across threads.
struct LineRecord {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> replies;  // the bytes of every read that brought some
  int opens = 0;
  int failedOpens = 0;
  std::atomic<int> readsBegun{0};
  std::atomic<int> readsEnded{0};
  // The read time-out of every open when set, in place of the terminal's own.
  std::optional<int> readTimeoutMs;
};

class RecordingPort final : public wendrix::SerialPort {
 public:
  RecordingPort(std::unique_ptr<wendrix::SerialPort> port, LineRecord& record)
      : port_(std::move(port)), record_(record) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
  int Read(std::span<std::uint8_t> buffer) override {
    record_.readsBegun.fetch_add(1);
    const int n = port_->Read(buffer);
    if (n > 0) {
      std::lock_guard lock(record_.mutex);
      record_.replies.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    record_.readsEnded.fetch_add(1);
    return n;
  }
  void CancelReads() override { port_->CancelReads(); }
  using SerialPort::Write;

 private:
  std::unique_ptr<wendrix::SerialPort> port_;
  LineRecord& record_;
};

class RecordingOpener final : public wendrix::PortOpener {
 public:
  explicit RecordingOpener(LineRecord& record) : record_(record) {}
  wendrix::OpenResult Open(const std::string& name,
                           const wendrix::LineSettings& settings) override {
    wendrix::LineSettings used = settings;
    if (record_.readTimeoutMs) used.timeouts = {*record_.readTimeoutMs, 0, *record_.readTimeoutMs};
    wendrix::OpenResult result = wendrix::OpenPosixSerialPort(name, used);
    std::lock_guard lock(record_.mutex);
    ++record_.opens;
    if (result.port == nullptr) {
      ++record_.failedOpens;
      return result;
    }
    result.port = std::make_unique<RecordingPort>(std::move(result.port), record_);
    return result;
  }

 private:
  LineRecord& record_;
};

// The terminal's main window on fakes, its port list holding the virtual board's device.
struct LiveViewE2e : WithApplication, ::testing::Test {
  explicit LiveViewE2e(wendrix::sim::SimOptions boardOptions = {}) : options(boardOptions) {
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
    csvPath = temp.File("run.csv");
    form.portEntries = {host.DevicePath()};
    form.shown.portIndex = 0;
    form.shown.graphDisplayCheck = 1;
    form.shown.fileOutputCheck = 1;
    window.LogFilePath() = csvPath;
    window.TakeFormValues();
  }
  ~LiveViewE2e() override {
    liveView.StopLiveView();
    host.Stop();
  }

  void SwitchAllChannelsOn() {
    for (int k = 0; k < kChannelCount; ++k) {
      if (!liveView.Window()->ChannelCheck(k)->isChecked())
        liveView.Window()->ChannelCheck(k)->click();
    }
  }
  bool WaitForRows(std::size_t rows, int timeoutMs = 30000) {
    return ServeEventsUntil([&] { return ReadLines(csvPath).size() >= rows + 1; }, timeoutMs);
  }

  wendrix::sim::SimOptions options;
  wendrix::sim::VirtualBoard board{options};
  wendrix::sim::PtyHost host{board, options};
  bool started = false;
  wendrix::testing::TempDir temp{"liveview"};
  std::string csvPath;
  LineRecord record;
  RecordingOpener opener{record};
  testing::FakeForm form;
  testing::RecordingUi ui;
  MainWindow window{form, ui};
  wendrix::SteadyClock clock;
  SerialLink link{window, opener, clock};
  QWidget owner;
  LiveView liveView{owner, window, link, clock};
};

// Every row of the log is the whole set of latest values as it stood after some read of the
// board's replies, in the order of the reads.
TEST_F(LiveViewE2e, TheLogHoldsWhatTheBoardSent) {
  ASSERT_TRUE(started);
  const LatestValues atStart = ProcessLatestValues();
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  SwitchAllChannelsOn();
  ASSERT_TRUE(WaitForRows(300));
  liveView.StopLiveView();
  EXPECT_EQ(liveView.Shared().Status(), "OK");

  std::vector<ChannelRow> states = {atStart.values};
  {
    std::lock_guard lock(record.mutex);
    LatestValues replay = atStart;
    for (const auto& reply : record.replies) {
      ParseUsbReply(reply, replay);
      states.push_back(replay.values);
    }
  }
  const std::vector<std::string> lines = ReadLines(csvPath);
  ASSERT_GE(lines.size(), 301u);
  EXPECT_EQ(lines[0], "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R");
  std::size_t state = 0;
  std::set<std::string> anglesSeen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string expected;
    while (state < states.size() &&
           (expected = LogRow(static_cast<int>(i - 1), states[state])) != lines[i] + "\n") {
      ++state;
    }
    ASSERT_LT(state, states.size())
        << "row " << i - 1 << " is no state the board's replies made: " << lines[i];
    const std::size_t first = lines[i].find(',');
    anglesSeen.insert(lines[i].substr(first + 1, lines[i].find(',', first + 1) - first - 1));
  }
  // The board's values move: a balancing robot sways.
  EXPECT_GT(anglesSeen.size(), 10u);
  // All four groups were asked for.
  std::set<std::uint8_t> tags;
  for (const auto& reply : record.replies) tags.insert(reply[0]);
  EXPECT_EQ(tags, (std::set<std::uint8_t>{'g', 'l', 'm', 'o'}));
}

TEST_F(LiveViewE2e, UnpluggingTheBoardEndsThePollerWithoutAHang) {
  ASSERT_TRUE(started);
  form.shown.fileOutputCheck = 0;
  liveView.StartLiveView();
  ASSERT_TRUE(ServeEventsUntil([&] { return liveView.Shared().Status() == "OK"; }, 10000));
  host.Stop();  // the adapter is pulled out
  ASSERT_TRUE(
      ServeEventsUntil([&] { return liveView.Shared().Status() == Text(kStrPortClosed); }, 10000));
  {
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.opens, 2);  // the live view's open, then the reopen after the failed read
    EXPECT_EQ(record.failedOpens, 1);
  }
  EXPECT_TRUE(liveView.Running());  // the frames go on until the window closes
  liveView.StopLiveView();
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_TRUE(ui.messages.empty());
}

struct SilentBoardLiveView : LiveViewE2e {
  SilentBoardLiveView() : LiveViewE2e(Silent()) {
    // The poller's reads of the silent board wait half an hour: only a wake ends them.
    record.readTimeoutMs = 1800 * 1000;
    form.shown.fileOutputCheck = 0;
  }
  static wendrix::sim::SimOptions Silent() {
    wendrix::sim::SimOptions o;
    o.firmwareFault = wendrix::sim::FirmwareFault::Silent;
    return o;
  }
};

#ifdef __SANITIZE_THREAD__
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// The live view of the wendrix-sim program playing back a logged run (`--replay`), through the
// real graph window.
struct ReplayLiveView : LiveViewE2e {
  ReplayLiveView() {
    // The board program is started by a fork after the fixture's threads run, which
    // ThreadSanitizer cannot follow: that build leaves this case out.
    if (kThreadSanitizer) return;
    std::string log = LogHeader();
    for (int i = 0; i < kRows; ++i) {
      ChannelRow row{};
      for (int k = 0; k < kChannelCount; ++k) {
        // As the robot sends them: 32-bit floats; each row its own.
        row[static_cast<std::size_t>(k)] =
            static_cast<float>(std::sin(i * 0.07 * (k + 1)) * (20 + k) + i * 0.001);
      }
      const std::string line = LogRow(i, row);
      replayed.push_back(line.substr(line.find(',') + 1));
      log += line;
    }
    std::ofstream(temp.File("replayed.csv"), std::ios::binary) << log;
    std::string error;
    replaying = board.Start(qEnvironmentVariable("WENDRIX_BIN_DIR") + "/wendrix-sim", {}, error,
                            QString::fromStdString(temp.File("replayed.csv")));
    EXPECT_TRUE(replaying) << error;
    form.portEntries = {board.DevicePath()};
    window.TakeFormValues();
  }
  static constexpr int kRows = 1000;
  std::vector<std::string> replayed;  // each row's values as the log writes them
  VirtualBoardProcess board;
  bool replaying = false;
};

// Every row logged once all channels are asked for is a row of the replayed log, in the log's
// order (a frame may show a row twice or miss one, as frames and polls drift): the board sent the
// logged values, one row per poll, and the terminal logged them unchanged.
TEST_F(ReplayLiveView, ALiveViewOfAReplayedRunLogsTheRowsItWasSent) {
  if (kThreadSanitizer)
    GTEST_SKIP() << "a fork after threads started, which ThreadSanitizer cannot follow";
  ASSERT_TRUE(replaying);
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  SwitchAllChannelsOn();
  ASSERT_TRUE(WaitForRows(250));
  liveView.StopLiveView();

  std::map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < replayed.size(); ++i) rowOf[replayed[i]] = i;
  const std::vector<std::string> lines = ReadLines(csvPath);
  std::optional<std::size_t> last;
  std::set<std::size_t> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string values = lines[i].substr(lines[i].find(',') + 1) + "\n";
    const auto found = rowOf.find(values);
    // Until the channels switched on have been asked for, a row mixes replayed values with the
    // latest values from before.
    if (!last && found == rowOf.end()) continue;
    ASSERT_NE(found, rowOf.end()) << "row " << i - 1 << " was not replayed: " << lines[i];
    EXPECT_GE(found->second, last.value_or(0)) << "row " << i - 1 << " came back out of order";
    last = found->second;
    seen.insert(found->second);
  }
  // The run played on at its own rate while the terminal logged some 250 frames (a loaded
  // machine drops frames and polls, never rows out of order).
  ASSERT_TRUE(last.has_value());
  EXPECT_GT(seen.size(), 50u);
  EXPECT_GT(*last - *seen.begin(), 150u);
  EXPECT_LT(*last, replayed.size() - 1);  // and was still playing
}

// Closing the graph window while the robot is silent must not wait out the poller's read: the
// stop wakes it, and the controls come back at once.
TEST_F(SilentBoardLiveView, TheStopWakesThePollersRead) {
  ASSERT_TRUE(started);
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  ASSERT_TRUE(ServeEventsUntil([&] { return record.readsBegun > 0; }));
  liveView.StopLiveView();
  EXPECT_EQ(record.readsEnded.load(), record.readsBegun.load());
  EXPECT_FALSE(liveView.Running());
  EXPECT_TRUE(form.ControlEnabled(kIdRead));
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_NE(liveView.Shared().Status(), Text(kStrNoData));  // a woken read is no silence
}

TEST_F(LiveViewE2e, ASecondLiveViewKeepsTheSettingsAndWritesANewFile) {
  ASSERT_TRUE(started);
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  liveView.Window()->ChannelCheck(kOutL)->click();
  liveView.Window()->ScaleCombo(kOutL)->setCurrentIndex(8);
  ASSERT_TRUE(WaitForRows(120));
  liveView.StopLiveView();
  const std::size_t firstRows = ReadLines(csvPath).size() - 1;

  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  EXPECT_TRUE(liveView.Window()->ChannelCheck(kOutL)->isChecked());
  EXPECT_EQ(liveView.Window()->ScaleCombo(kOutL)->currentText(), "5");
  ASSERT_TRUE(WaitForRows(20));
  liveView.StopLiveView();

  const std::vector<std::string> lines = ReadLines(csvPath);
  ASSERT_LT(lines.size() - 1, firstRows);  // the first live view's rows are gone
  EXPECT_EQ(lines[0].substr(0, 6), "Count,");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, lines[i].find(',')), std::to_string(i - 1));
  }
}

// Live tuning: a write during the live view reaches the board through the poller's port, the
// polling goes on as before, and the gains file beside the log holds one row whose Count is the
// log's row at which the write completed.
TEST_F(LiveViewE2e, LiveTuningWritesBetweenTicksAndKeepsTheGainsBesideTheLog) {
  ASSERT_TRUE(started);
  StoredValues defaults;
  GainSetToValues(GainSet{}, defaults);
  form.shown.texts = defaults.texts;
  form.shown.Text(kIdGainGyP) = "2.0";
  liveView.SetLiveTuning(true);
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  const auto replies = [&] {
    std::lock_guard lock(record.mutex);
    return record.replies.size();
  };
  // The poller's replies over `frames` rows of the log from now on.
  const auto repliesOver = [&](std::size_t frames) {
    const std::size_t rows = ReadLines(csvPath).size();
    const std::size_t before = replies();
    EXPECT_TRUE(WaitForRows(rows + frames));
    return replies() - before;
  };
  ASSERT_TRUE(WaitForRows(25));
  const std::size_t pollingBefore = repliesOver(100);

  const std::size_t rowsBeforeWrite = ReadLines(csvPath).size();
  ASSERT_TRUE(liveView.WriteDuringLiveView());
  ASSERT_TRUE(ServeEventsUntil([&] { return form.ControlEnabled(kIdWrite); }));
  const std::size_t rowsAfterWrite = ReadLines(csvPath).size();
  EXPECT_TRUE(ui.messages.empty());
  window.TakeFormValues();
  EXPECT_EQ(board.Parameters(), *EncodeParameterImage(GainSetFromValues(window.Values())));
  EXPECT_EQ(DecodeParameterImage(board.Parameters()).Gain_GY_P, 2.0);

  // After the write the poller goes on asking through the same port. (That its ticks come back
  // on the 20 ms grid at the first mark after the write is shown on virtual time by the unit
  // tests; on this loaded machine a tick here and there slips to the next mark before and after
  // a write alike, so only the going on is checked here.)
  EXPECT_GT(pollingBefore, 25u);
  EXPECT_GT(repliesOver(100), 25u);
  liveView.StopLiveView();
  {
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.opens, 1);  // the write used the live view's port
  }
  EXPECT_EQ(liveView.Shared().Status(), "OK");

  const std::vector<std::string> log = ReadLines(csvPath);
  EXPECT_EQ(log[0], "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R");
  const std::vector<std::string> gains = ReadLines(GainsLogPath(csvPath));
  ASSERT_EQ(gains.size(), 2u);
  EXPECT_EQ(gains[0] + "\n", GainsLogHeader());
  const int count = std::stoi(gains[1].substr(0, gains[1].find(',')));
  EXPECT_EQ(gains[1] + "\n", GainsLogRow(count, GainSetFromValues(window.Values())));
  // Count is a row of the log between the write's request and its outcome.
  EXPECT_GE(static_cast<std::size_t>(count) + 1, rowsBeforeWrite - 1);
  EXPECT_LT(static_cast<std::size_t>(count), rowsAfterWrite);
  ASSERT_GT(log.size(), static_cast<std::size_t>(count) + 1);
  EXPECT_EQ(log[static_cast<std::size_t>(count) + 1].substr(0, gains[1].find(',') + 1),
            std::to_string(count) + ",");
}

// A live-tuning run of the virtual board with two writes, analysed twice: by the graph window's
// "解析..." while the view runs, and by `wendrix analyze` on the files the view logged, cut to
// the rows the window had analysed. Both give three segments, the second opened by a rate gain
// that rocks the robot and the third by the default again, with the same numbers.
TEST_F(LiveViewE2e, AnalyzeOnTheLoggedFilesGivesTheWindowsTable) {
  ASSERT_TRUE(started);
  StoredValues defaults;
  GainSetToValues(GainSet{}, defaults);
  form.shown.texts = defaults.texts;
  liveView.SetLiveTuning(true);
  liveView.StartLiveView();
  ASSERT_NE(liveView.Window(), nullptr);
  SwitchAllChannelsOn();
  const auto rowsNow = [&] { return ReadLines(csvPath).size() - 1; };
  const auto writeRateGain = [&](const std::string& value) {
    form.shown.Text(kIdGainGyP) = value;
    ASSERT_TRUE(liveView.WriteDuringLiveView());
    ASSERT_TRUE(ServeEventsUntil([&] { return form.ControlEnabled(kIdWrite); }));
    EXPECT_TRUE(ui.messages.empty());
  };
  ASSERT_TRUE(WaitForRows(150));
  writeRateGain("2.0");
  ASSERT_TRUE(WaitForRows(rowsNow() + 250));
  writeRateGain(defaults.Text(kIdGainGyP));
  ASSERT_TRUE(WaitForRows(rowsNow() + 200));

  emit liveView.Window()->Plot()->analysisRequested();
  auto* analysis = qobject_cast<AnalysisWindow*>(liveView.Window()->Analysis());
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(ServeEventsUntil([&] { return analysis->Table()->rowCount() == 3; }));
  std::vector<std::vector<std::string>> shown;
  for (int row = 0; row < 3; ++row) {
    std::vector<std::string>& cells = shown.emplace_back();
    for (std::size_t column = 0; column < kSegmentNumberColumns; ++column) {
      cells.push_back(analysis->Table()->item(row, static_cast<int>(column))->text().toStdString());
    }
  }
  const SegmentMetrics& last = analysis->Segments().back();
  const std::size_t analysed = static_cast<std::size_t>(last.firstRow + last.rows);
  liveView.StopLiveView();

  // The files as they stood when the window analysed them.
  const std::vector<std::string> log = ReadLines(csvPath);
  ASSERT_GT(log.size(), analysed);
  std::string cutLog;
  for (std::size_t i = 0; i <= analysed; ++i) cutLog += log[i] + "\n";
  const std::string cutPath = temp.Write("cut.csv", cutLog);
  std::string cutGains;
  for (const std::string& line : ReadLines(GainsLogPath(csvPath))) {
    const bool header = cutGains.empty();
    if (header || static_cast<std::size_t>(std::stoi(line)) < analysed) cutGains += line + "\n";
  }
  temp.Write("cut.gains.csv", cutGains);

  std::ostringstream out;
  std::ostringstream err;
  wendrix::cli::Interruption interruption;
  wendrix::cli::CliEnvironment env{opener,
                                   clock,
                                   out,
                                   err,
                                   false,
                                   interruption,
                                   [] {
                                     return std::vector<SerialPortDetails>{}; }};
  ASSERT_EQ(wendrix::cli::RunWendrix({"analyze", cutPath}, env), 0) << err.str();
  std::istringstream table(out.str());
  std::string line;
  std::getline(table, line);  // the column titles
  for (const std::vector<std::string>& cells : shown) {
    ASSERT_TRUE(std::getline(table, line));
    std::istringstream words(line);
    for (const std::string& cell : cells) {
      std::string word;
      words >> word;
      EXPECT_EQ(word, cell) << line;
    }
  }
  EXPECT_FALSE(std::getline(table, line)) << line;

  out.str("");
  ASSERT_EQ(wendrix::cli::RunWendrix({"analyze", cutPath, "--json"}, env), 0) << err.str();
  const auto json = nlohmann::json::parse(out.str());
  const auto& segments = json["segments"];
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_TRUE(segments[0]["write"].is_null());
  const std::string rocking = segments[1]["write"]["gains"]["Gain_GY_P"];
  EXPECT_EQ(std::stod(rocking), 2.0);
  const auto& changes = segments[2]["write"]["changes"];
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["key"], "Gain_GY_P");
  EXPECT_EQ(changes[0]["before"], rocking);
  EXPECT_EQ(changes[0]["after"], FormatParameterValues(GainSet{})[0]);
  EXPECT_EQ(segments[1]["verdict"], "worse");
  EXPECT_EQ(segments[2]["verdict"], "better");
}

}  // namespace
}  // namespace kolvasko
