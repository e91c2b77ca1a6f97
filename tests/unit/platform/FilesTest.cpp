#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace wendrix {
namespace {

// A locked file: created empty, held exclusively while open, refused on a bad path.
TEST(LockedFileOnDisk, CreateEmptiesLocksAndRefuses) {
  const testing::TempDir temp("logfile");
  const std::filesystem::path& dir = temp.Path();
  const std::string path = temp.File("run.csv");
  const std::string header = "Count,gy_I\n";
  {
    std::ofstream old(path);
    old << "an earlier live view's rows\n";
  }
  {
    const FileDescriptor file = CreateLockedEmptyFile(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(CreateLockedEmptyFile(path).IsOpen());  // in use by another opener
    EXPECT_TRUE(WriteAll(file.Get(), header));
  }
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), header);
  EXPECT_FALSE(CreateLockedEmptyFile((dir / "missing" / "run.csv").string()).IsOpen());
}

// A file with a second name (a hard link) is replaced in place: both names see the new
// content, and they stay one file.
TEST(ReplaceFileOnDisk, AFileWithHardLinksIsWrittenInPlace) {
  const testing::TempDir temp("replace");
  const std::string path = temp.File("gains.txt");
  const std::string other = temp.File("gains-link.txt");
  std::ofstream(path) << "old content that is longer than the new one\n";
  std::filesystem::create_hard_link(path, other);
  const auto inode = [](const std::string& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_ino;
  };
  const auto before = inode(path);

  ASSERT_TRUE(ReplaceFileContent(path, "new\n"));
  for (const std::string& name : {path, other}) {
    std::ifstream in(name);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "new\n") << name;
    EXPECT_EQ(inode(name), before) << name;
  }
  EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
  // A file with one name is still replaced by a new file renamed over it.
  std::filesystem::remove(other);
  ASSERT_TRUE(ReplaceFileContent(path, "newer\n"));
  EXPECT_NE(inode(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace wendrix
