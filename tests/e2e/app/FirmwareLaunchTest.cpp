// The terminal's menu command starts romburn from its own folder for the selected port.
#include "terminal/commands/FirmwareLaunch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/Translation.h"
#include "sim/PtyHost.h"
#include "sim/SimTransferProgram.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/FakeForm.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDir.h"
#include "writer/ExitStatus.h"
#include "writer/MotLoader.h"

namespace kolvasko {
namespace {

using wendrix::testing::WaitFor;

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder whose name contains blanks, holding a stand-in writer that records its arguments one
// a line and its environment, and then, when the test names a firmware file, runs the real
// romburn with them and that file.
struct Terminal {
  Terminal() : window(form, ui), folder(dir.Path() / "Wendrix tools (x86)") {
    std::filesystem::create_directory(folder);
    const std::string writer = (folder / "romburn").string();
    std::ofstream(writer)
        << "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n"
           "env > \"$0.env\" && mv \"$0.env\" \"$(dirname \"$0\")/environment.txt\"\n"
           "[ -n \"$TEST_FIRMWARE\" ] || exit 0\n"
           "exec \"$WENDRIX_BIN_DIR/romburn\" \"$@\" --file \"$TEST_FIRMWARE\"\n";
    chmod(writer.c_str(), 0755);
  }
  void SelectPort(const std::string& path) {
    form.SetPortEntries({path});
    form.shown.portIndex = 0;
  }
  std::string ArgumentsFile() const { return (folder / "arguments.txt").string(); }
  std::string EnvironmentFile() const { return (folder / "environment.txt").string(); }

  testing::FakeForm form;
  testing::RecordingUi ui;
  MainWindow window;
  wendrix::testing::TempDir dir{"launch"};
  std::filesystem::path folder;
};

TEST(FirmwareLaunch, StartsTheWriterForTheVirtualBoardWithItsTransferProgram) {
  wendrix::sim::VirtualBoard board({});
  wendrix::sim::PtyHost host(board, {});
  std::string error;
  ASSERT_TRUE(host.Start(error)) << error;
  Terminal t;
  // As Kolvasko --sim prepares it: the virtual board's transfer program and a made-up firmware.
  const auto demo = wendrix::sim::PrepareRomburnDemo(t.dir.Path().string());
  ASSERT_TRUE(demo.has_value());
  const std::string log = t.dir.File("messages.txt");
  setenv("TEST_FIRMWARE", demo->firmware.c_str(), 1);
  setenv("ROMBURN_MESSAGE_LOG", log.c_str(), 1);
  t.SelectPort(host.DevicePath());

  LaunchFirmwareWriter(t.window, t.folder.string() + "/",
                       {host.DevicePath(), demo->transferProgram});
  EXPECT_TRUE(t.ui.messages.empty());

  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("完了") != std::string::npos; }, 60s))
      << ReadAll(log);
  EXPECT_EQ(ReadAll(t.ArgumentsFile()),
            "-com\n" + host.DevicePath() + "\n--transfer-program\n" + demo->transferProgram + "\n");
  const romburn::MotLoadResult firmware = romburn::LoadMotFile(demo->firmware);
  ASSERT_TRUE(firmware.Ok());
  ASSERT_EQ(firmware.image.End(), 0x4000u);
  const std::vector<std::uint8_t> flash = board.Flash();
  EXPECT_TRUE(std::equal(firmware.image.bytes.begin(), firmware.image.bytes.end(), flash.begin()));
  unsetenv("TEST_FIRMWARE");
  unsetenv("ROMBURN_MESSAGE_LOG");
}

// The virtual board's transfer program must never reach a real board: a writer started for any
// other port is not told of it, neither on its command line nor through its environment.
TEST(FirmwareLaunch, AWriterForAnotherPortGetsNoVirtualTransferProgram) {
  Terminal t;
  const auto demo = wendrix::sim::PrepareRomburnDemo(t.dir.Path().string());
  ASSERT_TRUE(demo.has_value());
  t.SelectPort("/dev/ttyUSB0");

  LaunchFirmwareWriter(t.window, t.folder.string(), {"/dev/pts/98", demo->transferProgram});
  EXPECT_TRUE(t.ui.messages.empty());
  ASSERT_TRUE(WaitFor([&] { return !ReadAll(t.EnvironmentFile()).empty(); }, 20s));
  EXPECT_EQ(ReadAll(t.ArgumentsFile()), "-com\n/dev/ttyUSB0\n");
  EXPECT_EQ(ReadAll(t.EnvironmentFile()).find(demo->transferProgram), std::string::npos);
}

// The language the terminal shows is passed on, so the writer shows it too.
TEST(FirmwareLaunch, TheWriterShowsTheTerminalsLanguage) {
  Terminal t;
  t.SelectPort("/dev/ttyUSB0");
  wendrix::InstallTranslation({"en", [](const char*, const std::string& text) { return text; }});
  LaunchFirmwareWriter(t.window, t.folder.string());
  wendrix::InstallTranslation({"ja", nullptr});
  EXPECT_TRUE(t.ui.messages.empty());
  ASSERT_TRUE(WaitFor([&] { return !ReadAll(t.EnvironmentFile()).empty(); }, 20s));
  EXPECT_EQ(ReadAll(t.ArgumentsFile()), "-com\n/dev/ttyUSB0\n--lang\nen\n");
}

// The update that keeps the gains waits for the writer and learns its outcome by its exit
// status; a writer that cannot be started gives none.
TEST(FirmwareLaunch, RunningTheWriterWaitsForItAndGivesItsExitStatus) {
  int argc = 1;
  char name[] = "e2e_firmware_launch";
  char* argv[] = {name, nullptr};
  const QCoreApplication app(argc, argv);
  wendrix::sim::VirtualBoard board({});
  wendrix::sim::PtyHost host(board, {});
  std::string error;
  ASSERT_TRUE(host.Start(error)) << error;
  Terminal t;
  const auto demo = wendrix::sim::PrepareRomburnDemo(t.dir.Path().string());
  ASSERT_TRUE(demo.has_value());
  setenv("ROMBURN_MESSAGE_LOG", t.dir.File("messages.txt").c_str(), 1);
  struct Case {
    const char* name;
    std::string firmware;
    std::optional<int> status;
  };
  const std::vector<Case> cases = {
      {"written", demo->firmware, romburn::kWriterWritten},
      {"firmware missing", t.dir.File("missing.mot"), romburn::kWriterFailed},
  };
  const VirtualBoardPort virtualBoard{host.DevicePath(), demo->transferProgram};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TEST_FIRMWARE", c.firmware.c_str(), 1);
    EXPECT_EQ(RunFirmwareWriter(t.folder.string(), host.DevicePath(), virtualBoard), c.status);
  }
  EXPECT_EQ(ReadAll(t.ArgumentsFile()),
            "-com\n" + host.DevicePath() + "\n--transfer-program\n" + demo->transferProgram + "\n");
  std::filesystem::remove(t.folder / "romburn");
  EXPECT_EQ(RunFirmwareWriter(t.folder.string(), host.DevicePath(), virtualBoard), std::nullopt);
  unsetenv("TEST_FIRMWARE");
  unsetenv("ROMBURN_MESSAGE_LOG");
}

TEST(FirmwareLaunch, WithoutAPortNothingStarts) {
  Terminal t;
  t.form.SetPortEntries({});
  LaunchFirmwareWriter(t.window, t.folder.string());
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].text, Text(kStrSelectPort));
  EXPECT_EQ(t.ui.messages[0].caption, Text(kStrErrorCaption));
  EXPECT_FALSE(std::filesystem::exists(t.ArgumentsFile()));
}

TEST(FirmwareLaunch, MissingWriterIsReported) {
  Terminal t;
  t.SelectPort("/dev/ttyS0");
  std::filesystem::remove(t.folder / "romburn");
  LaunchFirmwareWriter(t.window, t.folder.string());
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].text, Text(kStrLaunchFailed));
  EXPECT_EQ(t.ui.messages[0].caption, Text(kStrErrorCaption));
  EXPECT_EQ(t.ui.messages[0].icon, MessageIcon::None);
}

}  // namespace
}  // namespace kolvasko
