/*
 * Checks the CSV sample log and the choice of its path, all in memory. The row tests open a
 * SampleLog with a creator from FakeFiles; AppendRow then writes through the file it returned, and
 * the test reads the stored lines and the write and create counts. Those counts show whether the
 * log still tried to write after a failure. The path tests check acceptance and completion alone,
 * then through the browse of a window with a fake form and dialog.
 */
#include "terminal/telemetry/SampleLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"

namespace kolvasko {
namespace {

// Lines written to a fake log file; writes fail from `failFrom` on (counting from 0).
struct FakeFiles {
  std::vector<std::string> lines;
  int writes = 0;
  int failFrom = -1;
  // Index of the single write that fails while later ones succeed again; -1 matches none, as the
  // index starts at 0.
  int failOnly = -1;
  bool refuseCreate = false;
  int creates = 0;

  // The creator keeps a pointer to this object and its files a reference, so a FakeFiles must
  // outlive its SampleLog: declare it first. Every file adds to the same lines and counts, which a
  // second Open does not clear.
  LogFileCreator Creator() {
    return [this](const std::string&) -> std::unique_ptr<LogFile> {
      ++creates;
      if (refuseCreate) return nullptr;
      return std::make_unique<File>(*this);
    };
  }

  struct File final : LogFile {
    explicit File(FakeFiles& files) : files_(files) {}
    bool Write(std::string_view line) override {
      // The index is taken before the outcome, so a refused write still counts in writes but
      // leaves no line.
      const int n = files_.writes++;
      if ((files_.failFrom >= 0 && n >= files_.failFrom) || n == files_.failOnly) return false;
      files_.lines.emplace_back(line);
      return true;
    }
    FakeFiles& files_;
  };
};

const std::string kHeader = "Count,gy_I,gy_P,gy_D,enc_P_L,enc_P_R,enc_D_L,enc_D_R,out_L,out_R\n";

TEST(LogLines, HeaderAndRowsAsPrintfFormatsThem) {
  EXPECT_EQ(LogHeader(), kHeader);
  // Six decimals, rounded: 0.1234567 gives 0.123457, -3.0000004 gives -3.000000, and 1e6 is
  // written out without an exponent.
  EXPECT_EQ(LogRow(0, {1.5, -0.25, 0.0, 1e6, -3.0000004, 0.1234567, 2, 3, 4}),
            "0,1.500000,-0.250000,0.000000,1000000.000000,-3.000000,0.123457,2.000000,"
            "3.000000,4.000000\n");
  EXPECT_EQ(LogRow(65532, {}),
            "65532,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
            "0.000000\n");
}

TEST(SampleLogRows, TheFirstFrameWritesTheHeaderThenCountZero) {
  FakeFiles files;
  SampleLog log;
  log.Open(true, "run.csv", files.Creator());
  EXPECT_EQ(log.LastRowCount(), 0);
  log.AppendRow({1.5});
  log.AppendRow({-0.25});
  EXPECT_EQ(log.LastRowCount(), 1);
  ASSERT_EQ(files.lines.size(), 3u);
  EXPECT_EQ(files.lines[0], kHeader);
  EXPECT_EQ(files.lines[1].substr(0, 11), "0,1.500000,");
  EXPECT_EQ(files.lines[2].substr(0, 12), "1,-0.250000,");
  EXPECT_FALSE(log.Failed());
}

TEST(SampleLogRows, StopsAfter65533DataRowsWhileTheFileStaysOpen) {
  FakeFiles files;
  SampleLog log;
  log.Open(true, "run.csv", files.Creator());
  // One row short of the limit: 65532 rows with counts 0 to 65531, so the log is not yet full.
  for (int i = 0; i < SampleLog::kMaxRows - 1; ++i) log.AppendRow({static_cast<double>(i)});
  EXPECT_FALSE(log.Full());
  EXPECT_EQ(log.LastRowCount(), SampleLog::kMaxRows - 2);
  // Eleven more rows: the first takes count 65532 and fills the log, the other ten must leave no
  // line.
  for (int i = SampleLog::kMaxRows - 1; i < SampleLog::kMaxRows + 10; ++i) {
    log.AppendRow({static_cast<double>(i)});
  }
  ASSERT_EQ(files.lines.size(), 1u + 65533u);
  EXPECT_EQ(files.lines.back().substr(0, 19), "65532,65532.000000,");
  EXPECT_EQ(log.RowsWritten(), 65533);
  EXPECT_TRUE(log.Full());
  EXPECT_FALSE(log.Failed());
  EXPECT_EQ(log.LastRowCount(), std::nullopt);  // nothing after the last row is logged

  log.Open(true, "run.csv", files.Creator());  // the next live view starts with an empty file
  EXPECT_FALSE(log.Full());
}

TEST(SampleLogRows, LoggingOffCreatesAndWritesNothing) {
  FakeFiles files;
  SampleLog log;
  log.Open(false, "run.csv", files.Creator());
  log.AppendRow({});
  EXPECT_EQ(files.creates, 0);
  EXPECT_EQ(files.writes, 0);
  EXPECT_FALSE(log.Failed());
  EXPECT_EQ(log.LastRowCount(), std::nullopt);
}

TEST(SampleLogRows, FailuresEndTheLogging) {
  {  // the file cannot be created
    FakeFiles files;
    files.refuseCreate = true;
    SampleLog log;
    log.Open(true, "run.csv", files.Creator());
    EXPECT_TRUE(log.Failed());
    log.AppendRow({});
    EXPECT_EQ(files.writes, 0);
  }
  {  // a failed header write still lets the frame's row be tried, then nothing more
    FakeFiles files;
    files.failOnly = 0;
    SampleLog log;
    log.Open(true, "run.csv", files.Creator());
    log.AppendRow({2.0});
    log.AppendRow({3.0});
    EXPECT_TRUE(log.Failed());
    // Write 0 was the header and write 1 the row 2.0; the row 3.0 was not tried.
    EXPECT_EQ(files.writes, 2);
    ASSERT_EQ(files.lines.size(), 1u);
    EXPECT_EQ(files.lines[0].substr(0, 11), "0,2.000000,");
  }
  {  // a row write fails after some rows (disk full)
    FakeFiles files;
    // Write 0 is the header and writes 1 to 3 are rows, so the fourth row fails: five tries, three
    // rows written.
    files.failFrom = 4;
    SampleLog log;
    log.Open(true, "run.csv", files.Creator());
    for (int i = 0; i < 10; ++i) log.AppendRow({});
    EXPECT_TRUE(log.Failed());
    EXPECT_EQ(files.writes, 5);
    EXPECT_EQ(log.RowsWritten(), 3);
    EXPECT_EQ(log.LastRowCount(), std::nullopt);
  }
  {  // the next live view starts clean
    FakeFiles files;
    files.refuseCreate = true;
    SampleLog log;
    log.Open(true, "run.csv", files.Creator());
    files.refuseCreate = false;
    log.Open(true, "run.csv", files.Creator());
    EXPECT_FALSE(log.Failed());
  }
}

TEST(LogPath, CheckAndCompletion) {
  struct Case {
    std::string chosen;
    bool accepted;
    std::string completed;
  };
  // ".csv" or ".CSV" anywhere in the path is enough, even in a directory name or before further
  // letters; mixed case is not. A path not accepted gets ".csv" appended, an accepted one stays as
  // it is.
  const std::vector<Case> cases = {
      {"", false, ".csv"},
      {"/home/u/run", false, "/home/u/run.csv"},
      {"/home/u/run.csv", true, "/home/u/run.csv"},
      {"/home/u/RUN.CSV", true, "/home/u/RUN.CSV"},
      {"/home/u/logs.csv/run", true, "/home/u/logs.csv/run"},
      {"/home/u/run.Csv", false, "/home/u/run.Csv.csv"},
      {"/home/u/run.csvx", true, "/home/u/run.csvx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogPathAccepted(c.chosen), c.accepted) << c.chosen;
    EXPECT_EQ(CompleteLogPath(c.chosen), c.completed) << c.chosen;
  }
}

TEST(LogPath, BrowseStoresTheCompletedPathAndShowsIt) {
  testing::FakeForm form;
  testing::RecordingUi ui;
  MainWindow window(form, ui);
  form.shown.fileOutputCheck = 1;  // typed in the form, taken by the browse
  // One answer for each of the two browses below: a path without an ending, then a cancel.
  ui.fileChoices = {std::string("/home/u/run"), std::nullopt};
  BrowseLogFile(window);
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  const FileDialogRequest& request = ui.fileRequests[0];
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.confirmOverwrite);
  EXPECT_EQ(request.filter, "CSV Files (*.csv)|*.csv;||");
  ASSERT_TRUE(request.completeName);
  EXPECT_EQ(request.completeName("/home/u/x"), "/home/u/x.csv");
  EXPECT_EQ(window.LogFilePath(), "/home/u/run.csv");
  EXPECT_EQ(form.shown.logPathText, "/home/u/run.csv");
  EXPECT_EQ(form.shown.fileOutputCheck, 1);  // the form was taken before it was shown again

  BrowseLogFile(window);  // cancelled: nothing changes
  EXPECT_EQ(window.LogFilePath(), "/home/u/run.csv");
  EXPECT_EQ(form.shown.logPathText, "/home/u/run.csv");
}

}  // namespace
}  // namespace kolvasko
