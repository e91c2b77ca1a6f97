#include "platform/Files.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wendrix
