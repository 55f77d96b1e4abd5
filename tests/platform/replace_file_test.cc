// Files replaced whole, on the real file system: the old file or the whole
// new one, nothing left under a temporary name, and what failed where.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/replace_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for (auto it = fs::directory_iterator(fs::u8path(folder)); it != fs::directory_iterator(); ++it) ++count;
  return count;
}

TEST(ReplaceFileTest, NewContentsWholeOrTheOldFileUntouched) {
  testsupport::TempDir dir;
  std::string target = dir.Child("settings.ini");
  testsupport::WriteFile(target, "old");
  EXPECT_FALSE(platform::ReplaceFileContents(target, "new contents"));
  EXPECT_EQ(testsupport::ReadFile(target), "new contents");

  // A writer that fails half-way: the old file stays, the temporary one
  // goes, and the writer's own error is the answer.
  platform::FileError error = platform::RewriteFile(target, [](const std::string& temp) {
    testsupport::WriteFile(temp, "half");
    return platform::FileError{"copy", temp, 28};
  });
  EXPECT_EQ(error.step, "copy");
  EXPECT_EQ(error.code, 28);
  EXPECT_NE(error.path.find("settings.ini.writing-"), std::string::npos) << error.path;
  EXPECT_EQ(testsupport::ReadFile(target), "new contents");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(ReplaceFileTest, SaysWhatFailedAndWhere) {
  testsupport::TempDir dir;
  platform::FileError error = platform::ReplaceFileContents(dir.Child("missing") + "/" + "file.txt", "x");
  EXPECT_EQ(error.step, "create");
  EXPECT_NE(error.Describe().find("missing"), std::string::npos) << error.Describe();
  EXPECT_NE(error.code, 0);

  // A folder cannot be replaced by a file.
  fs::create_directories(fs::u8path(dir.Child("folder")) / "inside");
  error = platform::ReplaceFileContents(dir.Child("folder"), "x");
  EXPECT_EQ(error.step, "rename");
  EXPECT_EQ(error.path, dir.Child("folder"));
  EXPECT_TRUE(fs::is_directory(fs::u8path(dir.Child("folder")) / "inside"));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
