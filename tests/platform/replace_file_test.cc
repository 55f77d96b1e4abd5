// Files replaced whole, on the real file system: the old file or the whole
// new one, nothing left under a temporary name, and what failed where.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Each step told to the test and failed on purpose (the fault seam): what
// must be on the disk before it replaces a file is flushed before the
// rename, a copy whose source remains is not, and a write, flush or rename
// that fails keeps the old file whole with nothing left beside it.
class Steps : public platform::FileFaults {
 public:
  explicit Steps(std::string failing) : failing_(std::move(failing)) { platform::SetFileFaults(this); }
  ~Steps() override { platform::SetFileFaults(nullptr); }
  bool Allow(const char* step) override {
    seen_.push_back(step);
    return failing_ != step;
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  std::string failing_;
  std::vector<std::string> seen_;
};

TEST(ReplaceFileTest, DurableWritesAreFlushedBeforeTheRenameAndAFailedStepKeepsTheOldFile) {
  testsupport::TempDir dir;
  std::string target = dir.Child("list.txt");
  for (auto durability : {platform::Durability::kOnDisk, platform::Durability::kSourceRemains}) {
    bool on_disk = durability == platform::Durability::kOnDisk;
    for (const char* failing : {"", "write", "flush", "rename"}) {
      SCOPED_TRACE(std::string(on_disk ? "on disk, " : "source remains, ") + "failing " + failing);
      testsupport::WriteFile(target, "old");
      Steps steps(failing);
      platform::FileError error = platform::RewriteFile(
          target, [](const std::string& temp) { testsupport::WriteFile(temp, "new"); return platform::FileError{}; },
          0644, durability);
      bool fails = *failing != '\0' && (on_disk || std::string(failing) != "flush");
      EXPECT_EQ(error.step, fails ? failing : "");
      EXPECT_EQ(testsupport::ReadFile(target), fails ? "old" : "new");
      EXPECT_EQ(FilesIn(dir.path()), 1u);
      if (!fails) {
        std::vector<std::string> expected = on_disk ? std::vector<std::string>{"write", "flush", "rename"}
                                                    : std::vector<std::string>{"write", "rename"};
        EXPECT_EQ(steps.seen(), expected);
      }
    }
  }
}

TEST(ReplaceFileTest, SaysWhatFailedAndWhere) {
  testsupport::TempDir dir;
  platform::FileError error = platform::ReplaceFileContents(dir.Child("missing") + "/" + "file.txt", "x");
  EXPECT_EQ(error.step, "create");
  EXPECT_NE(error.Describe().find("missing"), std::string::npos) << error.Describe();
  EXPECT_NE(error.code, 0);
  // The system's own words, not only a number.
  EXPECT_EQ(error.Describe().find(": error "), std::string::npos) << error.Describe();
  EXPECT_EQ(error.Describe().find(": failed"), std::string::npos) << error.Describe();

  // A folder cannot be replaced by a file.
  fs::create_directories(fs::u8path(dir.Child("folder")) / "inside");
  error = platform::ReplaceFileContents(dir.Child("folder"), "x");
  EXPECT_EQ(error.step, "rename");
  EXPECT_EQ(error.path, dir.Child("folder"));
  EXPECT_TRUE(fs::is_directory(fs::u8path(dir.Child("folder")) / "inside"));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
