// Files on Windows: replacing content without losing it, and exclusive opens.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "platform/WindowsText.h"

namespace wendrix {
namespace {

// A fresh folder, removed at the end.
struct Folder {
  Folder() {
    // The process id keeps test programs running side by side apart, and the test's name keeps
    // tests within one program apart. `current_test_info()` is null outside a running test, so a
    // Folder has to be made inside one.
    path = std::filesystem::temp_directory_path() /
           ("wendrix-files-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    // Destructors are noexcept by default, so a throwing `remove_all` would end the whole test
    // program; this overload reports through `ignored` instead.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

std::string Content(const std::string& path) {
  std::ostringstream text;
  // A missing file and an empty one both give "", so only a comparison with non-empty text shows
  // that the file could be read.
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Another program's open of the file, sharing nothing.
struct HeldOpen {
  // Share mode 0 makes later opens for reading, writing or deleting fail until the handle closes.
  // OPEN_EXISTING creates nothing, so a missing file yields INVALID_HANDLE_VALUE.
  explicit HeldOpen(const std::string& path)
      : handle(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
  ~HeldOpen() { CloseHandle(handle); }
  HANDLE handle;
};

TEST(WindowsFiles, ReplacingWritesTheContentWholeAndLeavesNoTemporaryFile) {
  Folder folder;
  const std::string path = folder.File("gains.txt");
  ASSERT_TRUE(ReplaceFileContent(path, "Gain_GY_P=1\r\n"));  // a new file
  ASSERT_TRUE(ReplaceFileContent(path, "Line_Speed=44\r\n"));
  EXPECT_EQ(Content(path), "Line_Speed=44\r\n");  // binary: CR LF stays CR LF
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
  EXPECT_EQ(ReadWholeFile(path, ReadLock::Exclusive), "Line_Speed=44\r\n");
}

TEST(WindowsFiles, AFileAnotherProgramHasOpenKeepsItsContent) {
  Folder folder;
  const std::string path = folder.File("gains.txt");
  std::ofstream(path, std::ios::binary) << "old";
  {
    // The inner block closes this handle before `Content` opens the file below; with the handle
    // still held, `Content` would return "".
    HeldOpen other(path);
    ASSERT_NE(other.handle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReplaceFileContent(path, "new"));
    EXPECT_FALSE(CreateLockedEmptyFile(path).IsOpen());
    EXPECT_EQ(ReadWholeFile(path, ReadLock::Exclusive), std::nullopt);
  }
  EXPECT_EQ(Content(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

TEST(WindowsFiles, AReadOnlyFileOrAFolderIsNotReplaced) {
  Folder folder;
  const std::string path = folder.File("gains.txt");
  std::ofstream(path, std::ios::binary) << "old";
  SetFileAttributesW(WideFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(ReplaceFileContent(path, "new"));
  EXPECT_EQ(Content(path), "old");
  // A read-only file can resist deletion, and ~Folder would hide that failure and leave the folder
  // behind.
  SetFileAttributesW(WideFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(ReplaceFileContent(folder.path.string(), "new"));
}

TEST(WindowsFiles, ALockedLogFileIsEmptiedAndHeldUntilClosed) {
  Folder folder;
  const std::string path = folder.File("run.csv");
  std::ofstream(path, std::ios::binary) << "an older log";
  FileDescriptor log = CreateLockedEmptyFile(path);
  ASSERT_TRUE(log.IsOpen());
  EXPECT_TRUE(WriteAll(log.Get(), "Count,gy_I\n"));
  EXPECT_EQ(ReadWholeFile(path, ReadLock::Exclusive), std::nullopt);  // held while open
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(Content(path), "Count,gy_I\n");
}

TEST(WindowsFiles, NamesAreUtf8) {
  Folder folder;
  const std::string path = folder.File("\xe3\x82\xb2\xe3\x82\xa4\xe3\x83\xb3.txt");  // ゲイン.txt
  ASSERT_TRUE(ReplaceFileContent(path, "Mode=128\r\n"));
  EXPECT_EQ(ReadWholeFile(path, ReadLock::None), "Mode=128\r\n");
  // Looks the name up through the wide path, since a write and a read that misdecoded the name
  // alike would still agree with each other.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(WideFromUtf8(path))));
}

}  // namespace
}  // namespace wendrix
