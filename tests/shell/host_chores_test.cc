/*
 * Tests the host's start-up chores: the update check, which starts a probe program from the
 * upgrade folder and, depending on how the probe ends, starts an updater program, and the
 * temp-folder clean-up built on DeleteDirectory. UpdateCheckTest builds the upgrade folder inside
 * a TempDir by copying two test programs from the test executable's folder and writing the case's
 * exit code into exit_code.txt beside them. Each test then calls RunUpdateCheck or RunTempCleanup
 * with the TempDir as the program folder, and reads the captured log and the mark files those
 * programs leave. DeleteDirectoryTest builds file trees under temp/ and checks what
 * DeleteDirectory or RunTempCleanup removes and logs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "platform/instance_counter.h"
#include "platform/paths.h"
#include "platform/system_text.h"
#include "shell/shell.h"
#include "shell/shell_utils.h"
#include "support/log_capture.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Fragments of the update check's log lines, matched with Contains or find, so the code that
// follows kUpdaterStarted, kExitCode and kNotStarted is not part of the match.
const std::string kNoUpdate = "【shell::upgrade】检测未发现有需要的更新！";
const std::string kUpdate = "【shell::upgrade】检测发现有需要的更新，启动更新程序!";
const std::string kUpdaterStarted = "【shell::upgrade】启动UPD.exe，返回码：";
const std::string kProbeFailed = "【shell::upgrade】获取最新版本信息失败，请检查网络连接和配置信息！";
const std::string kExitCode = "【shellupgrade::WinExecAndWait32_Process::GetExitCodeProcess】Exit code =";
const std::string kNotStarted = "【shellupgrade::WinExecAndWait32_Process::CreateProcess】failed, Exit code =";

// A folder laid out like the program's: upgrade/ApplyUpdate and upgrade/UPD
// are the test build's stand-ins.
class UpdateCheckTest : public testing::Test {
 protected:
  // Copies standin plus the platform's executable suffix from the test executable's folder into
  // upgrade_ as name plus that suffix, so one call serves every platform; overwrite_existing lets
  // a repeated install in one test succeed.
  void InstallProgram(const std::string& standin, const std::string& name) {
    fs::create_directories(fs::u8path(upgrade_));
    std::string suffix = platform::kExecutableSuffix;
    fs::copy_file(fs::u8path(base2::JoinPath(platform::ExecutableDir(), standin + suffix)),
                  fs::u8path(base2::JoinPath(upgrade_, name + suffix)), fs::copy_options::overwrite_existing);
  }
  // Installs the probe as ApplyUpdate and the updater as UPD, then writes exit_code.txt holding
  // the code as text, e.g. "-1" for -1.
  void InstallBoth(int exit_code) {
    InstallProgram("standin_probe", "ApplyUpdate");
    InstallProgram("standin_updater", "UPD");
    testsupport::WriteFile(base2::JoinPath(upgrade_, "exit_code.txt"), std::to_string(exit_code));
  }
  bool Exists(const std::string& name) { return fs::exists(fs::u8path(base2::JoinPath(upgrade_, name))); }
  // A started updater may still be running after it wrote its mark, and
  // Windows keeps a running program's file: wait for it to go.
  void RemoveUpgradeFolder() {
    // Up to 100 tries 50 ms apart, about 5 seconds in all, before the test fails; the error_code
    // overload keeps remove_all from throwing, so a busy file leads to another try.
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::remove_all(fs::u8path(upgrade_), error);
      if (!error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "upgrade folder still in use: " << error.message();
  }
  // The updater has been started when the check returns; it writes its mark soon after.
  bool UpdaterStarted(int wait_ms) {
    // Polls for the mark for up to wait_ms; callers wait long when the updater should start and
    // only half a second when it should not, so the negative cases stay quick.
    return testsupport::WaitForFile(base2::JoinPath(upgrade_, "updater_started.txt"), wait_ms);
  }

  // dir_ is declared before upgrade_ so it is constructed first; upgrade_'s initializer calls
  // dir_.Child.
  testsupport::TempDir dir_;
  std::string upgrade_ = dir_.Child("upgrade");
  // Captures the log for the whole test; ProbeExitCodesDecide uses a fresh capture for each case
  // instead.
  testsupport::LogCapture log_;
};

// Exit codes 1 and 2 both start the updater, 0 means no update, and 3 and -1 count as a failed
// probe; each case clears and reinstalls the folder so a mark left by the previous case cannot
// pass.
TEST_F(UpdateCheckTest, ProbeExitCodesDecide) {
  struct Case {
    int code;
    std::string line;
    bool updater;
  } cases[] = {{0, kNoUpdate, false}, {1, kUpdate, true}, {2, kUpdate, true}, {3, kProbeFailed, false},
               {-1, kProbeFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Scoped to this case, so lines from earlier cases cannot satisfy Contains.
    testsupport::LogCapture log;
    RemoveUpgradeFolder();
    InstallBoth(c.code);
    // With "0" the check runs; RunsOnlyWhenAskedAndFirst shows that "1" skips it.
    RunUpdateCheck(dir_.path(), "0");
    EXPECT_TRUE(Exists("probe_ran.txt"));
    EXPECT_TRUE(log.Contains(c.line)) << log.Contents();
    // The probe's exit code is logged in every case, including -1.
    EXPECT_TRUE(log.Contains(kExitCode)) << log.Contents();
    EXPECT_EQ(log.Contains(kUpdaterStarted), c.updater) << log.Contents();
    EXPECT_EQ(UpdaterStarted(c.updater ? 10000 : 500), c.updater);
  }
}

// With no upgrade folder the probe cannot be started; the failure is logged first and the
// no-update line after it. ASSERT_NE comes first so the position comparison has a real index on
// its left.
TEST_F(UpdateCheckTest, MissingProbeMeansNoUpdate) {
  RunUpdateCheck(dir_.path(), "0");
  std::string log = log_.Contents();
  ASSERT_NE(log.find(kNotStarted), std::string::npos) << log;
  EXPECT_LT(log.find(kNotStarted), log.find(kNoUpdate)) << log;
}

// Three calls must not run the probe: the setting "1", and a copy that is not the first (instance
// count raised) with "0". The clean-up in that copy must not log either; the empty log covers all
// three calls.
TEST_F(UpdateCheckTest, RunsOnlyWhenAskedAndFirst) {
  InstallBoth(1);
  RunUpdateCheck(dir_.path(), "1");
  EXPECT_FALSE(Exists("probe_ran.txt"));
  platform::RaiseInstanceCount();  // another copy is in its loop
  RunUpdateCheck(dir_.path(), "0");
  RunTempCleanup(dir_.path(), "1");
  // Lowered again so the raised count does not carry over into later tests in this process.
  platform::LowerInstanceCount();
  EXPECT_FALSE(Exists("probe_ran.txt"));
  EXPECT_EQ(log_.Contents(), "");
}

// Builds file trees under a TempDir and captures the log, where DeleteDirectory writes each
// failure.
class DeleteDirectoryTest : public testing::Test {
 protected:
  // Creates every parent folder, then a file holding "data", and returns the full path for later
  // checks.
  std::string Make(const std::string& relative) {
    std::string path = base2::JoinPath(dir_.path(), relative);
    fs::create_directories(fs::u8path(path).parent_path());
    testsupport::WriteFile(path, "data");
    return path;
  }
  // Overlapping matches count, because each search restarts one byte after the last match; e.g.
  // "aaa" in "aaaa" counts 2.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  testsupport::TempDir dir_;
  testsupport::LogCapture log_;
};

// RunTempCleanup with "0" leaves temp in place; a direct DeleteDirectory then returns 1 and
// removes the files, the empty nested folders and temp itself, logging nothing.
TEST_F(DeleteDirectoryTest, RemovesNestedTreeBottomUp) {
  Make("temp/cache/data_0");
  Make("temp/cache/index/a.bin");
  Make("temp/top.txt");
  fs::create_directories(fs::u8path(dir_.Child("temp/empty/deeper")));
  RunTempCleanup(dir_.path(), "0");
  EXPECT_TRUE(fs::exists(fs::u8path(dir_.Child("temp"))));
  EXPECT_EQ(DeleteDirectory(platform::Utf8ToSystem(dir_.Child("temp"))), 1);
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("temp"))));
  EXPECT_EQ(log_.Contents(), "");
}

// With "1" and no other copy counted, the clean-up removes temp whole.
TEST_F(DeleteDirectoryTest, ClearTempOneRemovesTempInTheFirstCopy) {
  Make("temp/cache/data_0");
  Make("temp/top.txt");
  RunTempCleanup(dir_.path(), "1");
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("temp"))));
}

TEST_F(DeleteDirectoryTest, UndeletableFileKeepsEveryFolderAboveIt) {
  std::string stuck = Make("temp/a/b/stuck.bin");
  Make("temp/a/other.bin");
  Make("temp/c/free.bin");
  // An empty handle means this platform cannot make the file undeletable, and the test is skipped.
  auto hold = testsupport::HoldUndeletable(stuck);
  if (!hold) GTEST_SKIP() << "this machine lets the test delete every file";
  EXPECT_EQ(DeleteDirectory(platform::Utf8ToSystem(dir_.Child("temp"))), 0);
  EXPECT_TRUE(fs::exists(fs::u8path(stuck)));
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("temp/a/other.bin"))));
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("temp/c"))));
  std::string log = log_.Contents();
  EXPECT_EQ(Count(log, "【shell::DeleteDirectory】异常，目录："), 3u) << log;
  EXPECT_NE(log.find("temp//a//b\n"), std::string::npos) << log;
}

// A profile still held by a browser of an earlier run (Windows refuses to
// move a folder with a file open inside) is kept whole, never half deleted;
// where the system lets it go (Linux), it goes whole, and what cannot be
// deleted is left aside, out of the next run's way, for the next clean-up.
TEST_F(DeleteDirectoryTest, ClearTempNeverLeavesAHalfDeletedProfile) {
  std::string held = Make("temp/cache/EBWebView/lockfile");
  std::string other = Make("temp/cache/EBWebView/Default/Preferences");
  auto hold = testsupport::HoldUndeletable(held);
  if (!hold) GTEST_SKIP() << "this machine lets the test delete every file";
  RunTempCleanup(dir_.path(), "1");
  bool kept = fs::exists(fs::u8path(dir_.Child("temp")));
  // Only where the system kept temp in place: both files must still be there, never just one, and
  // the reason must be logged.
  if (kept) {
    EXPECT_TRUE(fs::exists(fs::u8path(held)));
    EXPECT_TRUE(fs::exists(fs::u8path(other))) << "half deleted";
    EXPECT_TRUE(log_.Contains("the temp folder is in use")) << log_.Contents();
  }
  // Releasing the hold lets the next run remove temp and anything moved aside earlier.
  hold.reset();
  RunTempCleanup(dir_.path(), "1");  // the next start: nothing left anywhere
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("temp"))));
  // rfind at position 0 only tests the start of the name, so no entry may begin with
  // temp.cleared-.
  for (const auto& entry : fs::directory_iterator(fs::u8path(dir_.path())))
    EXPECT_NE(entry.path().filename().u8string().rfind("temp.cleared-", 0), 0u) << entry.path().u8string();
}

// A missing folder returns 0 and logs the failure line exactly once.
TEST_F(DeleteDirectoryTest, MissingFolderGivesOneLine) {
  EXPECT_EQ(DeleteDirectory(platform::Utf8ToSystem(dir_.Child("absent"))), 0);
  EXPECT_EQ(Count(log_.Contents(), "【shell::DeleteDirectory】异常，目录："), 1u);
}

// A folder link inside temp is removed as a link, and the file in its target survives; the test is
// skipped where the link cannot be made.
TEST_F(DeleteDirectoryTest, LinksToFoldersAreNotFollowed) {
  std::string precious = Make("outside/precious.txt");
  fs::create_directories(fs::u8path(dir_.Child("temp")));
  std::error_code error;
  fs::create_directory_symlink(fs::u8path(dir_.Child("outside")), fs::u8path(dir_.Child("temp/link")), error);
  if (error) GTEST_SKIP() << "no folder links here: " << error.message();
  EXPECT_EQ(DeleteDirectory(platform::Utf8ToSystem(dir_.Child("temp"))), 1);
  EXPECT_TRUE(fs::exists(fs::u8path(precious)));

  // The folder being cleared is itself a link: the link goes, never what it points to.
  fs::create_directory_symlink(fs::u8path(dir_.Child("outside")), fs::u8path(dir_.Child("temp")), error);
  ASSERT_FALSE(error) << error.message();
  RunTempCleanup(dir_.path(), "1");
  EXPECT_TRUE(fs::exists(fs::u8path(precious)));
  // symlink_status looks at the link itself, so a link left at temp would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::u8path(dir_.Child("temp")))));
}

// The line holds the path in system text after "remove ", then a colon before the system's
// message.
TEST_F(DeleteDirectoryTest, TheSystemsReasonIsLogged) {
  EXPECT_EQ(DeleteDirectory(platform::Utf8ToSystem(dir_.Child("absent"))), 0);
  EXPECT_TRUE(log_.Contains("【shell::DeleteDirectory】remove " + platform::Utf8ToSystem(dir_.Child("absent")) + ":"))
      << log_.Contents();
}

}  // namespace
}  // namespace shell
