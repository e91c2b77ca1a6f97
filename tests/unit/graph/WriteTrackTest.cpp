#include "terminal/liveview/WriteTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/text/TerminalStrings.h"

namespace kolvasko {
namespace {

// The gains file as lines; its creation can be refused (a folder the user may not write, a
// file in use), and its writes can fail (a full disk).
struct FakeGainsFile {
  std::vector<std::string> lines;
  std::vector<std::string> createdPaths;
  bool refuseCreate = false;
  bool failWrites = false;

  LogFileCreator Creator() {
    return [this](const std::string& path) -> std::unique_ptr<LogFile> {
      createdPaths.push_back(path);
      if (refuseCreate) return nullptr;
      return std::make_unique<File>(*this);
    };
  }
  struct File final : LogFile {
    explicit File(FakeGainsFile& owner) : owner_(owner) {}
    bool Write(std::string_view line) override {
      if (owner_.failWrites) return false;
      owner_.lines.emplace_back(line);
      return true;
    }
    FakeGainsFile& owner_;
  };
};

GainSet WithRateGain(double value) {
  GainSet gains;
  gains.Gain_GY_P = value;
  return gains;
}

const std::string kHeader =
    "Count,Gain_GY_P,Gain_GY_D,Gain_GY_I,Gain_EN_P,Gain_EN_D,Line_Gain_P1,Line_Gain_P2,"
    "Line_Gain_P3,Line_Gain_D1,Line_Gain_D2,Line_Gain_D3,Line_Speed,Log_OutMode,Mode,Pad_Spd\n";

TEST(GainsLog, NamedAfterTheLogBesideIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/run.csv", "/home/u/run.gains.csv"},
      {"/home/u/RUN.CSV", "/home/u/RUN.gains.CSV"},
      {"/home/u/logs.csv/run", "/home/u/logs.csv/run.gains.csv"},
      {"/home/u/run.csv.Csv", "/home/u/run.csv.Csv.gains.csv"},
  };
  for (const auto& [log, gains] : cases) EXPECT_EQ(GainsLogPath(log), gains) << log;
}

TEST(GainsLog, ParameterFileKeysAndNumbers) {
  EXPECT_EQ(GainsLogHeader(), kHeader);
  GainSet gains = WithRateGain(2.0);
  gains.Pad_Spd = 300;  // as typed; the file keeps the low 8 bits, as a parameter file does
  EXPECT_EQ(GainsLogRow(412, gains),
            "412,2.000000,5.000000,2.200000,2.800000,0.400000,0.500000,1.000000,1.500000,"
            "0.500000,1.000000,1.500000,25,0,0,44\n");
}

// A marker sits in the history at the sample of its write and ages with the samples; a copy of
// the history (a paused plot's) keeps its markers where they were while the history moves on.
TEST(WriteTrack, MarkersAgeWithTheSamplesAndLeaveThePlot) {
  WriteTrack track;
  FakeGainsFile file;
  track.Open(false, "run.csv", file.Creator(), false);
  SampleHistory history;
  const auto frame = [&](const std::vector<WriteEvent>& ended) {
    history.ShiftHistory({});
    track.NextFrame(ended, history);
  };
  frame({{true, WithRateGain(2.0)}});
  EXPECT_EQ(history.Markers(), std::vector<int>{0});
  for (int i = 0; i < 10; ++i) frame({});
  frame({{false, {}}, {true, WithRateGain(10.0)}});  // a failed write gets none
  EXPECT_EQ(history.Markers(), (std::vector<int>{0, 11}));
  const SampleHistory frozen = history;
  for (int i = 0; i < SampleHistory::kSamples - 12; ++i) frame({});
  EXPECT_EQ(history.Markers(),
            (std::vector<int>{SampleHistory::kSamples - 12 + 0, SampleHistory::kSamples - 1}));
  frame({});
  EXPECT_EQ(history.Markers(), std::vector<int>{SampleHistory::kSamples - 11});
  EXPECT_EQ(frozen.Markers(), (std::vector<int>{0, 11}));
}

TEST(WriteTrack, TheNoticeSaysHowTheLastWriteEndedForAFewSeconds) {
  WriteTrack track;
  SampleHistory history;
  FakeGainsFile file;
  track.Open(false, "run.csv", file.Creator(), false);
  track.NextFrame({}, history);
  EXPECT_EQ(track.Notice(), "");
  track.NextFrame({{true, {}}}, history);
  EXPECT_EQ(track.Notice(), Text(kStrLiveWriteDone));
  for (int i = 1; i < WriteTrack::kNoticeFrames; ++i) track.NextFrame({}, history);
  EXPECT_EQ(track.Notice(), Text(kStrLiveWriteDone));
  track.NextFrame({}, history);
  EXPECT_EQ(track.Notice(), "");
  track.NextFrame({{false, {}}}, history);
  EXPECT_EQ(track.Notice(), Text(kStrLiveWriteFailed));
}

TEST(WriteTrack, EachCompletedWriteIsARowWithTheCountOfItsFramesLogRow) {
  FakeGainsFile file;
  WriteTrack track;
  SampleHistory history;
  track.Open(true, "/tmp/run.csv", file.Creator(), false);
  track.NextFrame({}, history);
  track.LogGains(0);
  EXPECT_TRUE(file.createdPaths.empty());  // created at the first completed write
  track.NextFrame({{true, WithRateGain(2.0)}, {false, WithRateGain(3.0)}}, history);
  track.LogGains(1);
  track.NextFrame({{true, WithRateGain(10.0)}}, history);
  track.LogGains(std::nullopt);  // the frame wrote no log row: neither does the write
  track.NextFrame({{true, WithRateGain(10.0)}}, history);
  track.LogGains(57);
  EXPECT_EQ(file.createdPaths, std::vector<std::string>{"/tmp/run.gains.csv"});
  ASSERT_EQ(file.lines.size(), 3u);
  EXPECT_EQ(file.lines[0], kHeader);
  EXPECT_EQ(file.lines[1], GainsLogRow(1, WithRateGain(2.0)));
  EXPECT_EQ(file.lines[2], GainsLogRow(57, WithRateGain(10.0)));
}

TEST(WriteTrack, TheFileIsMadeAtTheStartWithLiveTuningOnAndNeverWithoutLogging) {
  FakeGainsFile file;
  WriteTrack track;
  SampleHistory history;
  track.Open(true, "run.csv", file.Creator(), true);
  EXPECT_EQ(file.lines, std::vector<std::string>{kHeader});

  FakeGainsFile unused;
  track.Open(false, "run.csv", unused.Creator(), true);
  track.NextFrame({{true, {}}}, history);
  track.LogGains(0);
  EXPECT_TRUE(unused.createdPaths.empty());

  FakeGainsFile refused;
  refused.refuseCreate = true;
  track.Open(true, "run.csv", refused.Creator(), false);
  for (int i = 0; i < 2; ++i) {
    track.NextFrame({{true, {}}}, history);
    track.LogGains(i);
  }
  EXPECT_EQ(refused.createdPaths.size(), 1u);  // tried once
}

// A gains file that cannot be made or written, and gains rows left out because the log wrote no
// row for them, are told after the status from then until the live view ends; a new live view
// starts without the notice.
TEST(WriteTrack, GainsThatCannotBeLoggedShowANoticeUntilTheViewEnds) {
  struct Case {
    const char* name;
    bool createNow;
    bool refuseCreate;
    bool failWrites;
    std::optional<int> rowCount;
    int notice;
  };
  for (const Case& c : {
           Case{"FileRefusedAtTheStart", true, true, false, 0, kStrGainsLogFailed},
           Case{"FileRefusedAtTheFirstWrite", false, true, false, 0, kStrGainsLogFailed},
           Case{"DiskFullAtTheStart", true, false, true, 0, kStrGainsLogFailed},
           Case{"DiskFullAtTheFirstWrite", false, false, true, 0, kStrGainsLogFailed},
           Case{"NoLogRowForTheWrite", false, false, false, std::nullopt, kStrGainsRowsDropped},
       }) {
    SCOPED_TRACE(c.name);
    FakeGainsFile file;
    file.refuseCreate = c.refuseCreate;
    file.failWrites = c.failWrites;
    WriteTrack track;
    SampleHistory history;
    track.Open(true, "run.csv", file.Creator(), c.createNow);
    track.NextFrame({{true, WithRateGain(2.0)}}, history);
    track.LogGains(c.rowCount);
    for (int i = 0; i < 2 * WriteTrack::kNoticeFrames; ++i) {
      track.NextFrame({}, history);
      track.LogGains(i);
    }
    EXPECT_EQ(track.LogNotice(), Text(c.notice));
    FakeGainsFile next;
    track.Open(true, "run.csv", next.Creator(), true);
    EXPECT_EQ(track.LogNotice(), "");
  }
  // Without logging nothing is owed, and a failed write owes no row.
  FakeGainsFile file;
  WriteTrack track;
  SampleHistory history;
  track.Open(false, "run.csv", file.Creator(), false);
  track.NextFrame({{true, {}}}, history);
  track.LogGains(std::nullopt);
  track.Open(true, "run.csv", file.Creator(), false);
  track.NextFrame({{false, {}}}, history);
  track.LogGains(std::nullopt);
  EXPECT_EQ(track.LogNotice(), "");
}

// At the stop no frame follows: the writes that ended after the last frame, and those a frame
// cut short by the stop took without logging, get their rows with the log's last Count.
TEST(WriteTrack, TheStopLogsTheWritesNoFrameLogged) {
  FakeGainsFile file;
  WriteTrack track;
  SampleHistory history;
  track.Open(true, "run.csv", file.Creator(), true);
  track.NextFrame({{true, WithRateGain(2.0)}}, history);  // the frame the stop cut short
  track.LogLeftOver({{false, WithRateGain(3.0)}, {true, WithRateGain(4.0)}}, 41);
  EXPECT_EQ(file.lines, (std::vector<std::string>{kHeader, GainsLogRow(41, WithRateGain(2.0)),
                                                  GainsLogRow(41, WithRateGain(4.0))}));
}

}  // namespace
}  // namespace kolvasko
