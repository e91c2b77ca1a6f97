// Kolvasko.exe and romburn.exe, the Windows build, under Wine on an X display, against the
// virtual board on a COM port of the Wine prefix. The terminal runs with its view log
// (KOLVASKO_VIEW_LOG): it reports its controls, their texts and places, and the test clicks them
// through the display with xdotool, as a user would. The Linux Kolvasko, driven the same way on
// the same display, is the reference: the same window, the same bytes on the wire, the same log.
//
// Needs WENDRIX_WINDOWS_GUI_DIR (the folder of the two programs), WENDRIX_WINE (the Wine loader),
// WINEPREFIX (an initialised prefix) and DISPLAY; without them the cases are skipped
// (scripts/test.sh sets them when the Qt for Windows is built).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/PtyHost.h"
#include "sim/SimTransferProgram.h"
#include "sim/VirtualBoard.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "tests/support/WineComPort.h"
#include "writer/MessageLog.h"
#include "writer/MotLoader.h"
#include "writer/WriterStrings.h"

extern char** environ;

namespace kolvasko {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using wendrix::testing::ReadLines;
using wendrix::testing::WaitFor;
using wendrix::testing::WindowsPath;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Starts `args` with the test's environment plus `extra` ("NAME=value"), output into `output`.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra,
            const std::string& output) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = args;
  std::vector<char*> argv;
  for (auto& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit status of `pid` once it has ended within `limit`; it is killed otherwise.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// Runs xdotool with `args`; its output.
std::string Xdotool(std::vector<std::string> args, const std::string& scratch) {
  args.insert(args.begin(), "xdotool");
  std::filesystem::remove(scratch);
  const pid_t pid = Spawn(args, {}, scratch);
  if (pid < 0 || !WaitExit(pid, 10s)) return "";
  std::ostringstream text;
  text << std::ifstream(scratch).rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& line, std::size_t fields) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < fields) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) break;
    parts.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  parts.push_back(line.substr(start));
  return parts;
}

// One control of a view log report (see terminal/app/ViewLog.h).
struct Control {
  std::string className;
  std::string rect;  // "x,y,w,h" in the client area
  int centreX = 0;
  int centreY = 0;
  int missingGlyphs = 0;
  std::string text;
};

struct Report {
  std::string title;
  std::vector<Control> controls;
};

struct ViewLog {
  std::vector<Report> reports;
  std::vector<std::string> boxes;  // the message, question and file lines
};

ViewLog ReadViewLog(const std::string& path) {
  ViewLog log;
  for (const std::string& line : ReadLines(path)) {
    if (line.starts_with("window|")) {
      log.reports.push_back({line.substr(7), {}});
    } else if (line.starts_with("control|") && !log.reports.empty()) {
      const std::vector<std::string> f = Split(line, 6);
      if (f.size() != 6) continue;
      Control c{f[1], f[2], 0, 0, std::stoi(f[4]), f[5]};
      std::sscanf(f[3].c_str(), "%d,%d", &c.centreX, &c.centreY);
      log.reports.back().controls.push_back(c);
    } else {
      log.boxes.push_back(line);
    }
  }
  return log;
}

// The virtual board on a pseudo-terminal; for the Windows program also on a COM port of Wine.
struct Board {
  Board() {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
  }
  wendrix::sim::SimOptions options;
  wendrix::sim::VirtualBoard board{options};
  wendrix::sim::PtyHost host{board, options};
  bool started = false;
};

// A Kolvasko run on the display with its view log, the Linux one or the Windows one under Wine.
class Terminal {
 public:
  Terminal(bool windows, Board& board, std::vector<std::string> extraArgs = {})
      : windows_(windows) {
    std::string port = board.host.DevicePath();
    if (windows_) {
      com_ = std::make_unique<wendrix::testing::WineComPort>(port);
      port = com_->Name();
    }
    std::vector<std::string> args;
    std::vector<std::string> env = {"KOLVASKO_VIEW_LOG=" + Native(viewLog_),
                                    "KOLVASKO_FILE_CHOICE=" + Native(csv_)};
    if (windows_) {
      args = {Environment("WENDRIX_WINE"),
              Environment("WENDRIX_WINDOWS_GUI_DIR") + "/Kolvasko.exe"};
    } else {
      args = {Environment("WENDRIX_BIN_DIR") + "/Kolvasko"};
      env.push_back("QT_QPA_PLATFORM=xcb");
    }
    args.insert(args.end(), {"--port", port});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = Spawn(args, env, dir_.File("output.txt"));
    // On the screen: reported and mapped (Wine's first start in a prefix takes some seconds).
    shown_ = pid_ > 0 && WaitFor(
                             [&] {
                               return !Log().reports.empty() &&
                                      !Xdotool({"search", "--onlyvisible", "--name", "Wendrix"},
                                               dir_.File("xdotool.txt"))
                                           .empty();
                             },
                             90s);
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Shown() const { return shown_; }
  ViewLog Log() const { return ReadViewLog(viewLog_); }
  Report Latest() const {
    const ViewLog log = Log();
    return log.reports.empty() ? Report{} : log.reports.back();
  }
  const std::string& CsvPath() const { return csv_; }
  std::string Output() const {
    std::ostringstream text;
    text << std::ifstream(dir_.File("output.txt")).rdbuf();
    return text.str();
  }

  // Clicks the control of `className` showing `text` where the latest report has it; false when
  // there is none.
  bool Click(const std::string& className, const std::string& text) {
    for (const Control& c : Latest().controls) {
      if (c.className != className || c.text != text) continue;
      Xdotool({"mousemove", "--sync", std::to_string(c.centreX), std::to_string(c.centreY), "click",
               "1"},
              dir_.File("xdotool.txt"));
      return true;
    }
    return false;
  }
  bool ClickAt(int x, int y) {
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
            dir_.File("xdotool.txt"));
    return true;
  }
  // Ends the program that shows the window titled `title` (Wine names its process in the window).
  void KillWindowOwner(const std::string& title) {
    const std::string pid = Xdotool({"search", "--onlyvisible", "--name", title, "getwindowpid"},
                                    dir_.File("xdotool.txt"));
    if (!pid.empty()) kill(std::stoi(pid), SIGKILL);
  }
  // Clicks a push button and waits for the report the terminal writes once its command ended.
  bool ClickCommand(const std::string& text, std::chrono::milliseconds limit = 60s) {
    const std::size_t before = Log().reports.size();
    if (!Click("QPushButton", text)) return false;
    return WaitFor([&] { return Log().reports.size() > before; }, limit);
  }

  // Gives the visible window whose title matches `title` the keyboard (there is no window
  // manager to do it) and presses `key`.
  bool KeyOnWindow(const std::string& title, const std::string& key) {
    const std::string found =
        Xdotool({"search", "--onlyvisible", "--name", title}, dir_.File("xdotool.txt"));
    if (found.empty()) return false;
    const std::string id = found.substr(0, found.find('\n'));
    Xdotool({"windowfocus", "--sync", id}, dir_.File("xdotool.txt"));
    Xdotool({"key", key}, dir_.File("xdotool.txt"));
    return true;
  }
  bool WindowShown(const std::string& title) {
    return !Xdotool({"search", "--onlyvisible", "--name", title}, dir_.File("xdotool.txt")).empty();
  }

 private:
  std::string Native(const std::string& path) const { return windows_ ? WindowsPath(path) : path; }

  bool windows_;
  wendrix::testing::TempDir dir_{"kolvasko-gui"};
  std::string viewLog_ = dir_.File("view.log");
  std::string csv_ = dir_.File("run.csv");
  std::unique_ptr<wendrix::testing::WineComPort> com_;
  pid_t pid_ = -1;
  bool shown_ = false;
};

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

class WindowsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"WENDRIX_WINDOWS_GUI_DIR", "WENDRIX_WINE", "WINEPREFIX", "DISPLAY", "WENDRIX_BIN_DIR"}) {
      if (Environment(name).empty()) GTEST_SKIP() << name << " is not set";
    }
  }
};

// The main window in both languages: every control where the Linux window has it, with the same
// text, and no text drawn as boxes; in English, no Japanese left.

// Whether `line` is a log row as the terminal writes it: digits, then nine values of the form
// -?digits.dddddd, comma-separated, and at most a CR at the end.
bool IsLogRow(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::vector<std::string_view> fields;
  std::string_view rest = line;
  for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
    fields.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  fields.push_back(rest);
  if (fields.size() != 10 || !digits(fields[0])) return false;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    std::string_view value = fields[i];
    if (value.starts_with('-')) value.remove_prefix(1);
    const std::size_t point = value.find('.');
    if (point == std::string_view::npos || !digits(value.substr(0, point)) ||
        value.size() - point - 1 != 6 || !digits(value.substr(point + 1))) {
      return false;
    }
  }
  return true;
}

TEST_F(WindowsGui, TheMainWindowIsTheLinuxOneInBothLanguages) {
  for (const std::string language : {"ja", "en"}) {
    SCOPED_TRACE(language);
    Board linuxBoard;
    Board windowsBoard;
    ASSERT_TRUE(linuxBoard.started && windowsBoard.started);
    Report linux;
    {
      Terminal t(false, linuxBoard, {"--lang", language});
      ASSERT_TRUE(t.Shown()) << t.Output();
      linux = t.Latest();
    }
    Terminal t(true, windowsBoard, {"--lang", language});
    ASSERT_TRUE(t.Shown()) << t.Output();
    const Report windows = t.Latest();
    EXPECT_EQ(windows.title, linux.title);
    ASSERT_EQ(windows.controls.size(), linux.controls.size());
    ASSERT_GT(windows.controls.size(), 40u);
    for (std::size_t i = 0; i < windows.controls.size(); ++i) {
      const Control& w = windows.controls[i];
      const Control& l = linux.controls[i];
      SCOPED_TRACE(l.className + " " + l.text);
      EXPECT_EQ(w.className, l.className);
      if (l.className == "menu") {
        // The menu bar's items follow their texts' widths, which the two font engines round a
        // pixel or two apart: the same row, each within a few pixels of the Linux one.
        int wx = 0, wy = 0, ww = 0, wh = 0, lx = 0, ly = 0, lw = 0, lh = 0;
        std::sscanf(w.rect.c_str(), "%d,%d,%d,%d", &wx, &wy, &ww, &wh);
        std::sscanf(l.rect.c_str(), "%d,%d,%d,%d", &lx, &ly, &lw, &lh);
        EXPECT_EQ(wy, ly);
        EXPECT_EQ(wh, lh);
        EXPECT_LE(std::abs(wx - lx), 4);
        EXPECT_LE(std::abs(ww - lw), 4);
      } else {
        EXPECT_EQ(w.rect, l.rect);
      }
      if (l.className != "kolvasko::PortComboBox") {
        EXPECT_EQ(w.text, l.text);
      }
      EXPECT_EQ(w.missingGlyphs, 0) << w.text;
      if (language == "en") {
        EXPECT_TRUE(IsAscii(w.text)) << w.text;
      }
    }
    if (language == "en") {
      EXPECT_EQ(windows.title, "Wendrix Programmer  ");
    }
  }
}

// 読み込み, then 書込み of what was read: the Windows program puts exactly the bytes of the Linux
// one on the wire and shows the board's values.
TEST_F(WindowsGui, ReadAndWriteSendTheLinuxWireLines) {
  struct Run {
    Bytes afterRead;
    Bytes afterWrite;
    Report shown;
    std::vector<std::string> boxes;
  };
  auto run = [](bool windows) {
    Run r;
    Board board;
    EXPECT_TRUE(board.started);
    Terminal t(windows, board);
    EXPECT_TRUE(t.Shown()) << t.Output();
    EXPECT_TRUE(t.ClickCommand("読み込み"));
    r.afterRead = board.host.BytesReceived();
    EXPECT_TRUE(t.ClickCommand("書込み"));
    r.afterWrite = board.host.BytesReceived();
    r.shown = t.Latest();
    r.boxes = t.Log().boxes;
    return r;
  };
  const Run linux = run(false);
  const Run windows = run(true);
  ASSERT_FALSE(linux.afterRead.empty());
  EXPECT_GT(linux.afterWrite.size(), linux.afterRead.size());
  EXPECT_EQ(windows.afterRead, linux.afterRead);
  EXPECT_EQ(windows.afterWrite, linux.afterWrite);
  EXPECT_EQ(windows.boxes, linux.boxes);
  ASSERT_EQ(windows.shown.controls.size(), linux.shown.controls.size());
  for (std::size_t i = 0; i < linux.shown.controls.size(); ++i) {
    if (linux.shown.controls[i].className == "QLineEdit") {
      EXPECT_EQ(windows.shown.controls[i].text, linux.shown.controls[i].text);
    }
  }
}

// A live view with its log on: 250 rows (five seconds at the 20 ms tick), then Esc on the graph
// window ends it. The Windows log has the Linux one's header, columns and number format, and comes
// at the same rate.
TEST_F(WindowsGui, ALiveViewLogsTheLinuxCsvAtItsRate) {
  constexpr std::size_t kRows = 250;
  struct Run {
    std::vector<std::string> lines;
    double rowsPerSecond = 0;
  };
  auto run = [](bool windows) {
    Run r;
    Board board;
    EXPECT_TRUE(board.started);
    Terminal t(windows, board);
    EXPECT_TRUE(t.Shown()) << t.Output();
    EXPECT_TRUE(t.Click("QCheckBox", "グラフ表示"));  // turns the graph button on
    EXPECT_TRUE(t.Click("QCheckBox", "ファイル出力"));
    EXPECT_TRUE(t.ClickCommand("参照..."));
    EXPECT_TRUE(t.ClickCommand("グラフ表示"));
    EXPECT_TRUE(WaitFor([&] { return ReadLines(t.CsvPath()).size() >= 2; }, 30s));
    const auto first = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return ReadLines(t.CsvPath()).size() >= kRows + 1; }, 60s));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - first;
    r.rowsPerSecond = static_cast<double>(kRows - 1) / took.count();
    EXPECT_TRUE(t.KeyOnWindow("^(グラフ|Graph)$", "Escape"));
    EXPECT_TRUE(WaitFor([&] { return !t.WindowShown("^(グラフ|Graph)$"); }, 30s));
    r.lines = ReadLines(t.CsvPath());
    return r;
  };
  const Run linux = run(false);
  const Run windows = run(true);
  std::printf("rows a second: Linux %.1f, Windows under Wine %.1f\n", linux.rowsPerSecond,
              windows.rowsPerSecond);
  ASSERT_GT(linux.lines.size(), kRows);
  ASSERT_GT(windows.lines.size(), kRows);
  EXPECT_EQ(windows.lines[0], linux.lines[0]);
  // Count, then nine values with six decimals; CR LF from the Windows program as from Linux's.
  for (std::size_t i = 1; i < windows.lines.size(); ++i) {
    ASSERT_TRUE(IsLogRow(windows.lines[i])) << i << ": " << windows.lines[i];
    ASSERT_EQ(windows.lines[i].substr(0, windows.lines[i].find(',')), std::to_string(i - 1));
  }
  EXPECT_EQ(windows.lines[1].back() == '\r', linux.lines[1].back() == '\r');
  // A tick every 20 ms is 50 rows a second; a loaded machine misses some.
  EXPECT_LE(windows.rowsPerSecond, 51.0);
  EXPECT_GE(windows.rowsPerSecond, 0.75 * linux.rowsPerSecond);
}

// `romburn.exe -com N` (one digit, the numbered COM port) writes the board's demo firmware and
// ends with its completion message.
TEST_F(WindowsGui, RomburnWritesTheDemoFirmwareThroughANumberedComPort) {
  Board board;
  ASSERT_TRUE(board.started);
  // The highest one-digit port the prefix does not use yet.
  const std::string devices = Environment("WINEPREFIX") + "/dosdevices/com";
  int number = 9;
  while (number > 1 && std::filesystem::is_symlink(devices + std::to_string(number))) --number;
  wendrix::testing::WineComPort com(board.host.DevicePath(), number);
  wendrix::testing::TempDir dir{"romburn-wine"};
  const auto demo = wendrix::sim::PrepareRomburnDemo(dir.Path().string());
  ASSERT_TRUE(demo.has_value());
  const std::string log = dir.File("messages.txt");
  const pid_t pid = Spawn(
      {Environment("WENDRIX_WINE"), Environment("WENDRIX_WINDOWS_GUI_DIR") + "/romburn.exe", "-com",
       std::to_string(number), "--file", WindowsPath(demo->firmware), "--transfer-program",
       WindowsPath(demo->transferProgram)},
      {std::string(romburn::kMessageLogVariable) + "=" + WindowsPath(log)}, dir.File("output.txt"));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 180s), 0);
  using romburn::LoadResString;
  using romburn::MessageLogLine;
  std::vector<std::string> lines = ReadLines(log);
  for (std::string& line : lines) {
    if (line.ends_with('\r')) line.pop_back();  // a text file of Windows: CR LF
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{MessageLogLine(LoadResString(romburn::kStrEnterBootMode),
                                                     wendrix::MessageIcon::Warning, true),
                                      MessageLogLine(LoadResString(romburn::kStrWriteFinished),
                                                     wendrix::MessageIcon::None, false)}));
  const romburn::MotLoadResult firmware = romburn::LoadMotFile(demo->firmware);
  ASSERT_TRUE(firmware.Ok());
  const Bytes flash = board.board.Flash();
  EXPECT_TRUE(std::equal(firmware.image.bytes.begin(), firmware.image.bytes.end(), flash.begin()));
}

// ヘルプ → ファームウェアの書き換え starts romburn.exe from the terminal's folder for the selected
// port: its firmware file dialog opens, and nothing has been sent to the board yet.
TEST_F(WindowsGui, TheMenuStartsRomburnFromTheTerminalsFolder) {
  Board board;
  ASSERT_TRUE(board.started);
  Terminal t(true, board);
  ASSERT_TRUE(t.Shown()) << t.Output();
  const std::size_t before = t.Log().reports.size();
  std::optional<Control> help;
  for (const Control& c : t.Latest().controls) {
    if (c.className == "menu" && c.text == "ヘルプ") help = c;
  }
  ASSERT_TRUE(help.has_value());
  ASSERT_TRUE(t.Click("menu", "ヘルプ"));
  // The popup's first item lies just below the menu bar: half a bar's height and half an item's.
  ASSERT_TRUE(t.ClickAt(help->centreX, help->centreY + 20));
  ASSERT_TRUE(WaitFor([&] { return t.Log().reports.size() > before; }, 30s));
  EXPECT_TRUE(t.Log().boxes.empty());
  const std::string dialog = "ファームウェアのファイル読み込み";
  EXPECT_TRUE(WaitFor([&] { return t.WindowShown(dialog); }, 90s));
  EXPECT_TRUE(board.host.BytesReceived().empty());
  t.KillWindowOwner(dialog);
}

// The virtual board is a Linux program: the Windows terminal says so and ends.
TEST_F(WindowsGui, SimIsRefusedWithItsReason) {
  wendrix::testing::TempDir dir{"kolvasko-sim"};
  const std::string log = dir.File("view.log");
  const pid_t pid = Spawn({Environment("WENDRIX_WINE"),
                           Environment("WENDRIX_WINDOWS_GUI_DIR") + "/Kolvasko.exe", "--sim"},
                          {"KOLVASKO_VIEW_LOG=" + WindowsPath(log)}, dir.File("output.txt"));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 90s), 2);
  const std::vector<std::string> lines = ReadLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("message|Kolvasko|Kolvasko: --sim is not available on Windows"))
      << lines[0];
}

}  // namespace
}  // namespace kolvasko
