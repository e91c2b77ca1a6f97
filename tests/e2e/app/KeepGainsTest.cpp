// The firmware update that keeps the gains, and the session's gain history, against the virtual
// board on a pseudo-terminal: the terminal's side on fake controls, the writer's protocol in
// this process.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/PosixSerialPort.h"
#include "sim/PtyHost.h"
#include "sim/SRecords.h"
#include "sim/SimTransferProgram.h"
#include "terminal/commands/KeepGainsUpdate.h"
#include "terminal/files/ParameterText.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/parameters/ParameterTransfer.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "tests/support/Firmware.h"
#include "tests/support/TempDir.h"
#include "tests/support/TerminalRig.h"
#include "writer/ExitStatus.h"

namespace kolvasko {
namespace {

using wendrix::sim::BootFault;
using wendrix::sim::FirmwareFault;
using wendrix::sim::SimOptions;

// A port whose read replies to "r 0 20" come back with the first data digit changed once
// `tamper` is set: a robot that does not keep what it was given.
class TamperingPort final : public wendrix::SerialPort {
 public:
  TamperingPort(std::unique_ptr<wendrix::SerialPort> port, const std::atomic<bool>& tamper)
      : port_(std::move(port)), tamper_(tamper) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
  int Read(std::span<std::uint8_t> buffer) override {
    const int n = port_->Read(buffer);
    const std::string text(buffer.begin(), buffer.begin() + std::max(n, 0));
    const auto cr = text.find('\r');
    if (tamper_ && text.find("0 20") != std::string::npos && cr != std::string::npos &&
        cr + 1 < text.size()) {
      buffer[cr + 1] = buffer[cr + 1] == '0' ? '1' : '0';
    }
    return n;
  }
  bool Drain() override { return port_->Drain(); }
  using SerialPort::Write;

 private:
  std::unique_ptr<wendrix::SerialPort> port_;
  const std::atomic<bool>& tamper_;
};

class TamperingOpener final : public wendrix::PortOpener {
 public:
  wendrix::OpenResult Open(const std::string& name, const wendrix::LineSettings& s) override {
    wendrix::OpenResult result = wendrix::OpenPosixSerialPort(name, s);
    if (result.port) result.port = std::make_unique<TamperingPort>(std::move(result.port), tamper);
    return result;
  }
  std::atomic<bool> tamper{false};
};

// The writer's progress with nobody to show it to.
class QuietProgress final : public romburn::WriterProgress {
 public:
  void SetStatus(int) override {}
  void SetProgress(int) override {}
  void ShowMessage(const std::string&, romburn::MessageIcon, romburn::MessageOwner) override {}
  void EndDialog() override {}
  bool AbortRequested() override { return false; }
};

struct Update {
  explicit Update(SimOptions options = {}) : board(options), host(board, options) {
    host.RecordReceivedBytes();
    std::string error;
    started = host.Start(error);
    EXPECT_TRUE(started) << error;
    rig = std::make_unique<testing::TerminalRig>(opener, clock, host.DevicePath());
    firmwarePath = dir.Write("firmware.mot", wendrix::sim::MakeSRecords(0, firmware, 3, 32, "fw"));
    transferProgram = dir.Write("write.mot", wendrix::sim::SimTransferProgramMot());
  }
  // Runs the update; the writer is the writer's protocol on the same port.
  void Run() {
    UpdateFirmwareKeepingGains(rig->window, rig->link, Backups(), [&](const std::string& port) {
      ++writerRuns;
      QuietProgress progress;
      const romburn::WriteOutcome outcome =
          romburn::WriteWorker({port, firmwarePath, transferProgram}, opener, clock, progress);
      if (tamperAfterWrite) opener.tamper = true;
      return std::optional<int>(romburn::ExitStatusOf(outcome));
    });
  }
  std::string Backups() const { return dir.File("backups"); }
  std::vector<std::filesystem::path> BackupFiles() const {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(Backups())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(Backups()))
      files.push_back(entry.path());
    return files;
  }
  std::string Last() const { return rig->ui.messages.empty() ? "" : rig->ui.messages.back().text; }

  wendrix::sim::VirtualBoard board;
  wendrix::sim::PtyHost host;
  bool started = false;
  TamperingOpener opener;
  wendrix::SteadyClock clock;
  std::unique_ptr<testing::TerminalRig> rig;
  wendrix::testing::TempDir dir{"keep-gains"};
  std::vector<std::uint8_t> firmware = wendrix::testing::RandomFirmware(5, 0x2000, {3});
  std::string firmwarePath;
  std::string transferProgram;
  bool tamperAfterWrite = false;
  int writerRuns = 0;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The board starts with gains unlike the defaults; the update rewrites its flash, which leaves
// them at the defaults, and writes them back: read again, they are the board's own.
TEST(KeepGainsUpdate, TheGainsComeBackAfterTheFirmwareIsRewritten) {
  // The new firmware's parameters are the terminal's defaults.
  ASSERT_EQ(wendrix::sim::kFirmwareDefaultParameters, *EncodeParameterImage(GainSet{}));
  Update u;
  ASSERT_TRUE(u.started);
  const GainSet original = DecodeParameterImage(u.board.Parameters());
  ASSERT_FALSE(ChangedKeys(original, GainSet{}).empty());
  u.Run();

  EXPECT_EQ(u.writerRuns, 1);
  EXPECT_FALSE(u.board.BlockWrites().empty());
  const auto flash = u.board.Flash();
  EXPECT_TRUE(std::equal(u.firmware.begin(), u.firmware.end(), flash.begin()));
  EXPECT_EQ(u.Last(), Text(kStrRestored));
  ASSERT_EQ(u.BackupFiles().size(), 1u);
  EXPECT_EQ(ReadFile(u.BackupFiles()[0]), FormatParameterText(original));
  // The question named the backup; the box before it showed its path.
  ASSERT_EQ(u.rig->ui.questions.size(), 1u);
  EXPECT_NE(u.rig->ui.questions[0].text.find(u.BackupFiles()[0].string()), std::string::npos);

  // Read as 読み込み reads them: the board's own gains again.
  SetDefaultGains(u.rig->window);
  ReadParameters(u.rig->window, u.rig->link);
  EXPECT_TRUE(ChangedKeys(original, u.rig->window.Gains()).empty());
  EXPECT_TRUE(ChangedKeys(original, DecodeParameterImage(u.board.Parameters())).empty());
}

// Each step that fails ends the update with its message; from the save on the backup stays and
// the message names it.
TEST(KeepGainsUpdate, EachFailureEndsWithItsMessageAndTheBackupIntact) {
  struct Case {
    const char* name;
    SimOptions options;
    bool tamper;
    int lastText;
    bool backup;
    bool writerRan;
  };
  const std::vector<Case> cases = {
      {"robot silent before",
       {.firmwareFault = FirmwareFault::Silent},
       false,
       kStrKeepGainsReadFailed,
       false,
       false},
      {"writer fails", {.bootFault = BootFault::AckFF}, false, kStrWriterNotFinished, true, true},
      {"robot silent after",
       {.bootFault = BootFault::NoRestart},
       false,
       kStrRestoreFailed,
       true,
       true},
      {"read-back differs", {}, true, kStrRestoreDiffers, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Update u(c.options);
    ASSERT_TRUE(u.started);
    u.tamperAfterWrite = c.tamper;
    const GainSet original = DecodeParameterImage(u.board.Parameters());
    u.Run();
    EXPECT_EQ(u.writerRuns, c.writerRan ? 1 : 0);
    const std::string last = u.Last();
    EXPECT_EQ(last.rfind(Text(c.lastText), 0), 0u) << last;
    EXPECT_EQ(u.rig->ui.messages.back().caption, Text(kStrKeepGainsCaption));
    ASSERT_EQ(u.BackupFiles().size(), c.backup ? 1u : 0u);
    if (c.backup) {
      EXPECT_EQ(ReadFile(u.BackupFiles()[0]), FormatParameterText(original));
      EXPECT_NE(last.find(u.BackupFiles()[0].string()), std::string::npos) << last;
    }
    // The controls are back whatever happened.
    EXPECT_TRUE(u.rig->form.ControlEnabled(kIdRead));
    EXPECT_EQ(u.rig->link.Port(), nullptr);
  }
}

// Every gain set read or written this session is listed in order; choosing one fills the form,
// marked as edited, and nothing goes to the robot.
TEST(GainHistory, ReadsAndWritesAreListedAndChoosingOneFillsTheFormWithoutWriting) {
  Update u;
  ASSERT_TRUE(u.started);
  testing::TerminalRig& t = *u.rig;
  ReadParameters(t.window, t.link);
  const GainSet read = t.window.Gains();
  t.form.shown.Text(kIdGainEnD) = "0.7770";
  WriteParameters(t.window, t.link);
  const auto history = t.window.History().Entries();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].kind, GainHistoryEntry::Kind::Read);
  EXPECT_EQ(history[1].kind, GainHistoryEntry::Kind::Written);
  EXPECT_EQ(history[1].gains.Gain_EN_D, 0.777);

  const std::size_t wireBefore = u.host.BytesReceived().size();
  t.ui.rowChoice = 0;
  ChooseFromGainHistory(t.window);
  ASSERT_EQ(t.ui.rowLists.size(), 1u);
  const auto& rows = t.ui.rowLists[0];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], Text(kStrHistoryRead));
  EXPECT_EQ(rows[1][1], Text(kStrHistoryWritten));
  EXPECT_EQ(rows[1][2 + 4], "0.777000");  // Gain_EN_D, the fifth key
  EXPECT_EQ(t.form.shown.Text(kIdGainEnD), "0.5000");
  EXPECT_TRUE(ChangedKeys(read, GainSetFromValues(t.window.Values())).empty());
  EXPECT_EQ(t.window.Modified(), 1);
  EXPECT_EQ(u.host.BytesReceived().size(), wireBefore);
  EXPECT_NE(DecodeParameterImage(u.board.Parameters()).Gain_EN_D, read.Gain_EN_D);

  // Cancelled: nothing changes.
  t.ui.rowChoice.reset();
  t.form.shown.Text(kIdGainEnD) = "0.9000";
  ChooseFromGainHistory(t.window);
  EXPECT_EQ(t.form.shown.Text(kIdGainEnD), "0.9000");
}

}  // namespace
}  // namespace kolvasko
