/*
 * Drives opening and saving of parameter files through the menu commands, with a fake form and
 * recorded dialogs but real files in a temporary folder. A test queues the path the user picks in
 * ui.fileChoices, sends the command, then checks messages, form, title, modified flag, current
 * path and the bytes on disk; with nothing queued, the dialog counts as cancelled. Failures come
 * from the system itself: file locks, a file size limit, folder permissions and files of another
 * user. Limits and folder modes are put back before the results are checked, because they would
 * also hold for the rest of the test.
 */
#include "terminal/files/ParameterFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "platform/Clock.h"
#include "terminal/commands/TerminalCommands.h"
#include "terminal/link/SerialLink.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TerminalHarness.h"
#include "tests/unit/files/DefaultParameterFile.h"

namespace kolvasko {
namespace {

namespace fs = std::filesystem;
using testing::FakeForm;
using testing::RecordingUi;

// The cases fit one rule: ".txt" or ".TXT" anywhere in the path, even in a folder name or inside a
// longer extension, leaves it as it is. Mixed case such as ".Txt" does not count, so another
// ".txt" is added.
TEST(ParameterFileName, ExtensionCompletion) {
  const struct {
    const char* chosen;
    const char* completed;
  } cases[] = {
      {"/home/u/params", "/home/u/params.txt"},
      {"/home/u/params.TXT", "/home/u/params.TXT"},
      {"/home/u/params.txt", "/home/u/params.txt"},
      {"/home/u/params.Txt", "/home/u/params.Txt.txt"},
      {"/home/u/old.txt.d/params", "/home/u/old.txt.d/params"},
      {"/home/u/params.tx", "/home/u/params.tx.txt"},
      {"/home/u/a.txtfile", "/home/u/a.txtfile"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompleteTxtExtension(c.chosen), c.completed) << c.chosen;
}

// A terminal with its window started, on fakes, and a fresh folder for files.
class ParameterFileOps : public ::testing::Test, public testing::TerminalHarness {
 protected:
  std::string PathOf(const std::string& name) const { return temp.File(name); }
  // Binary mode keeps the \r\n line ends as given. The stream is a temporary, so the file is
  // flushed and closed when the statement ends.
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The text goes into the fake control first and the edit is reported after it, the order in
  // which a real edit box would do it.
  void Type(int editId, const std::string& text) {
    form.shown.Text(editId) = text;
    commands.UserEdited();
  }
  // `content` in a file opened as the current file, and an edit to save over it.
  std::string OpenAFileAndEdit(const std::string& name, const std::string& content) {
    const std::string path = PathOf(name);
    Put(path, content);
    ui.fileChoices.push_back(path);
    commands.Command(kMenuOpenFile);
    Type(kIdGainGyP, "4");
    return path;
  }
  // The ASSERT stops just this helper, not the calling test; it keeps messages[0] from being read
  // when there is none. A test that expects several errors has to clear ui.messages between them.
  void ExpectOneFileError() {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "ファイルが開けません。");
    EXPECT_EQ(ui.messages[0].caption, "エラー");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
  }
  // Counts folders as well as files, without going into them, so a temporary file left by a save
  // shows up as one too many.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  wendrix::testing::TempDir temp{"kolvasko-files"};
  // Refers into temp, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  const fs::path& folder = temp.Path();
};

TEST_F(ParameterFileOps, LoadShowsTheFileThenAnEditMarksIt) {
  // Three keys only; a key the file lacks takes its default, which is why Gain_EN_D shows 0.4000
  // below and neither the typed 9.9 nor an empty field.
  Put(PathOf("params.txt"), "Mode=130\r\nLog_OutMode=3\r\nGain_GY_P=7.25\r\n");
  Type(kIdGainEnD, "9.9");  // typed, not taken: the load replaces it
  // Chosen without the extension: the name is completed on opening as well as on saving.
  ui.fileChoices.push_back(PathOf("params"));
  commands.Command(kMenuOpenFile);

  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_FALSE(ui.fileRequests[0].save);
  EXPECT_EQ(ui.fileRequests[0].filter, "TEXT Files (*.txt)|*.txt;||");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(window.CurrentFilePath(), PathOf("params.txt"));
  EXPECT_EQ(form.title, "Wendrixプログラマ  params.txt");
  EXPECT_EQ(window.Modified(), 0);
  // The form shows four decimals, while the file is written with six.
  EXPECT_EQ(form.shown.Text(kIdGainGyP), "7.2500");
  EXPECT_EQ(form.shown.Text(kIdGainEnD), "0.4000");
  // Mode=130 sets both the radio button and the graph check box; SaveAsWritesWhatTheFormShows goes
  // the other way, from these two to 130.
  EXPECT_EQ(form.shown.modeRadio, 1);
  EXPECT_EQ(form.shown.graphDisplayCheck, 1);
  EXPECT_TRUE(form.ControlEnabled(kIdGraphButton));
  EXPECT_EQ(form.shown.routeRadio, 1);
  EXPECT_EQ(form.shown.channelIndex, 2);

  Type(kIdGainGyI, "1.5");
  EXPECT_EQ(form.title, "Wendrixプログラマ  params.txt*");
}

TEST_F(ParameterFileOps, LoadThatCannotOpenChangesNothing) {
  const std::string locked = PathOf("locked.txt");
  Put(locked, "Gain_GY_P=1\r\n");
  // A flock lock belongs to the open file, not to the process, so this descriptor shuts out a
  // second open of the file even from within the same test.
  const int holder = ::open(locked.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // another program uses it

  // On Linux a folder can be opened for reading without an error, so this case fails only if the
  // load looks further than open().
  fs::create_directory(PathOf("folder.txt"));

  for (const std::string& chosen : {PathOf("missing.txt"), locked, PathOf("folder.txt")}) {
    SCOPED_TRACE(chosen);
    ui.messages.clear();
    // A pending edit before each try: the text must survive the failed load, and Gains() stays at
    // the defaults because typed text is not taken over yet.
    Type(kIdGainGyP, "3.5");
    ui.fileChoices.push_back(chosen);
    commands.Command(kMenuOpenFile);
    ExpectOneFileError();
    EXPECT_EQ(form.shown.Text(kIdGainGyP), "3.5");
    EXPECT_EQ(window.Gains(), GainSet{});
    EXPECT_EQ(window.Modified(), 1);
    EXPECT_EQ(window.CurrentFilePath(), "");
  }
  ::close(holder);

  ui.messages.clear();
  commands.Command(kMenuOpenFile);  // cancelled
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(form.shown.Text(kIdGainGyP), "3.5");
  EXPECT_EQ(window.Modified(), 1);
}

TEST_F(ParameterFileOps, SaveAsWritesWhatTheFormShows) {
  // The file exists already with a mode of its own, so the save has to replace the content and
  // keep 0640.
  Put(PathOf("params.txt"), "old");
  ::chmod(PathOf("params.txt").c_str(), 0640);
  Type(kIdGainGyP, "3.5");
  form.shown.modeRadio = 1;
  commands.ModeRadioToggled(1);
  form.shown.graphDisplayCheck = 1;
  commands.GraphCheckToggled();
  // Out of range for the file, which keeps the low eight bits: 300 - 256 = 44. The window's gains
  // and the form go on holding 300.
  Type(kIdPadSpeed, "300");
  ui.fileChoices.push_back(PathOf("params"));
  commands.Command(kMenuSaveFileAs);

  ASSERT_EQ(ui.fileRequests.size(), 1u);
  const FileDialogRequest& request = ui.fileRequests[0];
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.confirmOverwrite);
  EXPECT_EQ(request.filter, "TEXT Files (*.txt)|*.txt;||");
  // With the completion in the request, the dialog can ask about overwriting params.txt when the
  // user typed params.
  ASSERT_TRUE(request.completeName);
  EXPECT_EQ(request.completeName("/x/params"), "/x/params.txt");

  EXPECT_TRUE(ui.messages.empty());
  std::string expected = kDefaultFile;
  expected.replace(expected.find("10.000000"), 9, "3.500000");
  // The leading line feed matters: a plain "Mode=0" would first match inside "Log_OutMode=0",
  // which comes earlier in the file.
  expected.replace(expected.find("\nMode=0"), 7, "\nMode=130");
  expected.replace(expected.find("Pad_Spd=40"), 10, "Pad_Spd=44");
  EXPECT_EQ(Get(PathOf("params.txt")), expected);
  EXPECT_EQ(fs::status(PathOf("params.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FilesInFolder(), 1u);          // no temporary file left behind
  EXPECT_EQ(window.Gains().Pad_Spd, 300);  // the form's value, checked when written to the robot
  EXPECT_EQ(window.CurrentFilePath(), PathOf("params.txt"));
  EXPECT_EQ(form.title, "Wendrixプログラマ  params.txt");
  EXPECT_EQ(form.shown.Text(kIdPadSpeed), "300");
}

TEST_F(ParameterFileOps, SaveBeforeAnyLoadAsksForAName) {
  // No choice is queued, so the dialog is cancelled and nothing may be written.
  commands.Command(kMenuSaveFile);  // cancelled
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_TRUE(ui.fileRequests[0].save);
  EXPECT_EQ(FilesInFolder(), 0u);

  ui.fileChoices.push_back(PathOf("first.TXT"));
  commands.Command(kMenuSaveFile);
  EXPECT_EQ(ui.fileRequests.size(), 2u);
  EXPECT_EQ(Get(PathOf("first.TXT")), kDefaultFile);
  EXPECT_EQ(window.Modified(), 0);
}

TEST_F(ParameterFileOps, SaveAfterLoadingATxtFileUsesItWithoutADialog) {
  // Holds a single key, yet the save below writes all of them, the others at their defaults.
  Put(PathOf("PARAMS.TXT"), "Gain_GY_D=1.25\r\n");
  ui.fileChoices.push_back(PathOf("PARAMS.TXT"));
  commands.Command(kMenuOpenFile);
  Type(kIdLineSpeed, "99");
  commands.Command(kMenuSaveFile);

  EXPECT_EQ(ui.fileRequests.size(), 1u);  // only the open dialog
  EXPECT_TRUE(ui.messages.empty());
  std::string expected = kDefaultFile;
  // The first "5.000000" in the default file is the value of Gain_GY_D; the 0.500000 values do not
  // contain it.
  expected.replace(expected.find("5.000000"), 8, "1.250000");
  expected.replace(expected.find("Line_Speed=25"), 13, "Line_Speed=99");
  EXPECT_EQ(Get(PathOf("PARAMS.TXT")), expected);
  EXPECT_EQ(form.title, "Wendrixプログラマ  PARAMS.TXT");
}

TEST_F(ParameterFileOps, SaveThatCannotWriteKeepsEverything) {
  const std::string current = PathOf("current.txt");
  Put(current, "Gain_GY_P=1\r\n");
  ui.fileChoices.push_back(current);
  commands.Command(kMenuOpenFile);
  // Used as if it were a folder, so no file can be made beneath it.
  Put(PathOf("plain-file"), "");
  // Longer than needed once the folder is in front, so it can be cut to an exact length: 256 + 4
  // for ".txt" gives 260, and 255 + 4 gives 259. The folder's share keeps the last name within the
  // 255 bytes a file system commonly allows, so the refusal at 260 is the program's own limit.
  const std::string longName = PathOf(std::string(259, 'n'));
  const struct {
    const char* name;
    std::string chosen;
  } cases[] = {
      {"folder is a regular file", PathOf("plain-file") + "/params.txt"},
      {"missing folder", PathOf("no-such-folder/params.txt")},
      {"path longer than 259 characters", longName.substr(0, 256) + ".txt"},
  };
  ASSERT_EQ(cases[2].chosen.size(), 260u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    Type(kIdGainGyP, "4");
    ui.fileChoices.push_back(c.chosen);
    commands.Command(kMenuSaveFileAs);
    ExpectOneFileError();
    EXPECT_FALSE(fs::exists(c.chosen));
    EXPECT_EQ(window.Modified(), 1);
    EXPECT_EQ(window.CurrentFilePath(), current);
    EXPECT_EQ(form.title, "Wendrixプログラマ  current.txt*");
    EXPECT_EQ(form.shown.Text(kIdGainGyP), "4");
  }
  EXPECT_EQ(Get(current), "Gain_GY_P=1\r\n");
  // These are current.txt and plain-file; no failed save added anything.
  EXPECT_EQ(FilesInFolder(), 2u);

  // 259 characters are still a usable path.
  ui.messages.clear();
  ui.fileChoices.push_back(longName.substr(0, 255) + ".txt");
  commands.Command(kMenuSaveFileAs);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(window.CurrentFilePath().size(), 259u);
}

TEST_F(ParameterFileOps, SaveFailingPartWayKeepsTheOldFile) {
  // Shorter than the limit of 100 bytes set below, while the full parameter file is longer, so the
  // new content cannot fit.
  const std::string old(40, 'x');
  const std::string current = OpenAFileAndEdit("current.txt", old);

  // A file size limit makes the write stop part-way, as a full disk does; root cannot bypass it.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ would end the test program by default. Ignored, it lets the write fail with an error
  // instead, so this must come before the limit is lowered.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered; with the hard limit untouched, any user can raise it again
  // afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  commands.Command(kMenuSaveFile);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  ExpectOneFileError();
  EXPECT_EQ(Get(current), old);
  EXPECT_EQ(FilesInFolder(), 1u);  // the temporary file is gone
  EXPECT_EQ(window.Modified(), 1);

  commands.Command(kMenuSaveFile);  // without the limit it goes through
  EXPECT_EQ(Get(current).substr(0, 20), "Gain_GY_P=4.000000\r\n");
  EXPECT_EQ(window.Modified(), 0);
}

TEST_F(ParameterFileOps, SaveIntoAFileInUseFails) {
  const std::string path = PathOf("busy.txt");
  Put(path, "busy");
  // Held open until the save has been tried, because closing the descriptor releases the lock.
  const int holder = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  ui.fileChoices.push_back(path);
  commands.Command(kMenuSaveFileAs);
  ::close(holder);
  ExpectOneFileError();
  EXPECT_EQ(Get(path), "busy");
  EXPECT_EQ(window.CurrentFilePath(), "");
}

// Runs `body` as the unprivileged user "nobody": in a child process when the tests run as root
// (a folder without write permission does not stop root), directly otherwise. Returns what the
// body returns, or 99 when the child could not give up its rights.
int RunUnprivileged(const std::function<int()>& body) {
  // Here the body runs in the test's own process, so its changes to the window and messages stay;
  // after a fork they are lost with the child.
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return 99;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = ::fork();
  if (child == 0) {
    // The user id goes last: once it is given up, the process may no longer change its groups.
    // Leaving by _exit skips destructors and exit handlers, so the child neither removes the
    // parent's temporary folder nor reports test results of its own.
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
    ::_exit(dropped ? body() : 99);
  }
  int status = 0;
  // 98 stands for a fork or wait that failed, or a child ended by a signal, and so differs from
  // the codes the bodies return.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 98;
  return WEXITSTATUS(status);
}

TEST_F(ParameterFileOps, SaveIntoAWritableFileInAFolderThatTakesNoNewFileWritesInPlace) {
  const std::string old(40, 'x');
  const std::string current = OpenAFileAndEdit("current.txt", old);
  // As root, the file is handed to nobody, the user that saves it below; otherwise the tester owns
  // it already.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(current.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(current.c_str(), &before), 0);
  // Without write permission on the folder no temporary file can be made in it, while the file
  // itself stays writable. The file had to be created before this.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  // The body may run in a child, where failed expectations would not reach the parent. It
  // therefore checks the window itself and returns a number; only the files on disk are shared.
  const int result = RunUnprivileged([&] {
    // These two checks make sure the permissions really hold for the saving user, so that a pass
    // cannot come from a setup that did not take effect.
    if (::access(current.c_str(), W_OK) != 0) return 1;
    if (::access(folder.c_str(), W_OK) == 0) return 2;
    // A file size limit stops the first save before anything is written, as a full disk does.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    commands.Command(kMenuSaveFile);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // Writing in place has no old copy to fall back on, so the old content must still be there
    // after the failure, along with one message and the unsaved mark.
    if (ui.messages.size() != 1 || window.Modified() != 1 || Get(current) != old) return 3;

    ui.messages.clear();
    commands.Command(kMenuSaveFile);
    if (!ui.messages.empty() || window.Modified() != 0 || window.CurrentFilePath() != current) {
      return 4;
    }
    return 0;
  });
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(result, 0) << "1: file not writable for the saving user, 2: folder writable for it, "
                          "3: the limited save did not fail cleanly, 4: the save failed";
  EXPECT_EQ(Get(current).substr(0, 20), "Gain_GY_P=4.000000\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(current.c_str(), &after), 0);
  // Replacing the file by renaming another over it would give a new inode number.
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A folder like /tmp: everybody may make files in it, but the sticky bit keeps anyone but a
// file's owner from renaming over it. Another user's file that is open for writing is then
// written in place.
TEST_F(ParameterFileOps, SaveOverAnotherUsersWritableFileInAStickyFolderWritesInPlace) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs a file of another user: runs as root, saves as nobody";
  const std::string old(40, 'x');
  const std::string current = OpenAFileAndEdit("current.txt", old);
  // Root owns the file, but everybody may write to it; with the sticky folder below, nobody can
  // make a temporary file yet cannot rename it over this one.
  ASSERT_EQ(::chmod(current.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  struct stat before {};
  ASSERT_EQ(::stat(current.c_str(), &before), 0);

  const int result = RunUnprivileged([&] {
    // The sticky bit does not hold back a file's owner, so the test means something only if the
    // saving user is someone else.
    if (::getuid() == before.st_uid) return 1;
    commands.Command(kMenuSaveFile);
    if (!ui.messages.empty()) return 2;
    if (window.Modified() != 0 || window.CurrentFilePath() != current) return 3;
    return 0;
  });
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(result, 0) << "1: the saving user owns the file, 2: the save showed a message, "
                          "3: the save did not complete";
  EXPECT_EQ(Get(current).substr(0, 20), "Gain_GY_P=4.000000\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(current.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(ParameterFileOps, SaveOverAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator may save over another's file";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Not every system has a group of this name; the main group of nobody serves otherwise.
  const group* nogroup = ::getgrnam("nogroup");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
  const std::string path = PathOf("theirs.txt");
  Put(path, "old");
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  // An unusual mode, readable for others but not for the group, so it is unlikely to come from the
  // umask by chance.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);

  ui.fileChoices.push_back(path);
  commands.Command(kMenuSaveFileAs);

  EXPECT_TRUE(ui.messages.empty());
  // Nothing was edited, so the defaults are what gets saved.
  EXPECT_EQ(Get(path), kDefaultFile);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(FilesInFolder(), 1u);
}

}  // namespace
}  // namespace kolvasko
