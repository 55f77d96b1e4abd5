#include "shell/startup_options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base2/text_convert.h"
#include "platform/instance_counter.h"
#include "platform/shared_block.h"
#include "support/child_process.h"
#include "support/desktop.h"
#include "support/temp_dir.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/per_user_name.h"
#endif

namespace shell {
namespace {

using Args = std::vector<std::u16string>;
using testsupport::ChildProcess;

TEST(StartupOptionsTest, ParsesShellAppArguments) {
  struct Case {
    const char16_t* argument;
    const char* key;  // null: not an option
    const char* value;
  } cases[] = {
      {u"--shell-app-lang=en", "lang", "en"},
      {u"--shell-app- k = v ", "k", "v"},
      {u"--shell-app-filter=x=y", "filter", "x"},
      {u"--shell-app-flag", "flag", ""},
      {u"prefix--shell-app-a=b", "a", "b"},
      {u"--shell-app-title=考试", "title", "考试"},
      {u"--shell-app-=v", nullptr, nullptr},
      {u"--type=renderer", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto option = ParseShellAppArgument(c.argument);
    SCOPED_TRACE(base2::Utf16ToUtf8(c.argument));
    ASSERT_EQ(option.has_value(), c.key != nullptr);
    if (c.key) {
      EXPECT_EQ(*option, std::make_pair(std::string(c.key), std::string(c.value)));
    }
  }
}

TEST(StartupOptionsTest, OwnOptions) {
  EXPECT_EQ(base2::WriteJson(OwnStartupOptions({u"shell"}, "1")), R"({"ShowDevTools":"1"})");
  EXPECT_EQ(base2::WriteJson(OwnStartupOptions({u"shell", u"--shell-app-lang=en", u"--shell-app-mode=exam"}, "1")),
            R"({"ShowDevTools":"1","lang":"en","mode":"exam"})");
  EXPECT_EQ(base2::WriteJson(OwnStartupOptions({u"--shell-app-ShowDevTools=0", u"--shell-app-a.b=1",
                                                u"--shell-app-a.c=2", u"--shell-app-lang=en", u"--shell-app-lang=de"},
                                               "1")),
            R"({"ShowDevTools":"0","a":{"b":"1","c":"2"},"lang":"de"})");
}

TEST(StartupOptionsTest, SubProcessMarker) {
  EXPECT_EQ(SubProcessTest({u"shell", u"--type=renderer"}), 0);
  EXPECT_EQ(SubProcessTest({u"shell", u"x--type=gpu"}), 0);
  EXPECT_EQ(SubProcessTest({u"shell", u"--shell-app-type=x"}), -1);
}

// A start of the program as far as the options: args[0] is where it writes
// its options text, the rest its command line. With "hold" it stays in its
// loop (InstanceCount raised) until killed or its args[1] file appears.
QOR_CHILD_MAIN(options_process) {
  Args arguments;
  for (size_t i = 2; i < args.size(); ++i) arguments.push_back(base2::Utf8ToUtf16(args[i]));
  std::string options = BuildStartupOptions(arguments, "1");
  bool hold = args[1] != "-";
  if (hold) platform::RaiseInstanceCount();
  testsupport::WriteFile(args[0], options);
  if (hold) testsupport::WaitForFile(args[1], 60000);
  return 0;
}

// What a child process wrote to `path`, once it has written something (the
// file exists a moment before its text is in it).
std::string ReadWhenWritten(const std::string& path) {
  std::string text;
  testsupport::WaitUntil([&] { return !(text = testsupport::ReadFile(path)).empty(); }, 20000);
  return text;
}

TEST(StartupOptionsTest, FirstProcessPublishesAndOthersMerge) {
  testsupport::TempDir dir;
  auto first = ChildProcess::Start("options_process",
                                   {dir.Child("first.json"), dir.Child("stop"), "--shell-app-lang=en", "--shell-app-a.b=1"});
  EXPECT_EQ(ReadWhenWritten(dir.Child("first.json")), R"({"ShowDevTools":"1","a":{"b":"1"},"lang":"en"})");

  auto sub = ChildProcess::Start("options_process",
                                 {dir.Child("sub.json"), "-", "--type=renderer", "--shell-app-a.c=2", "--shell-app-lang=fr"});
  ASSERT_EQ(sub->Wait(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir.Child("sub.json")), R"({"ShowDevTools":"1","a":{"b":"1","c":"2"},"lang":"fr"})");

  // The block is unchanged by the reader.
  auto later = ChildProcess::Start("options_process", {dir.Child("later.json"), "-", "--type=gpu"});
  ASSERT_EQ(later->Wait(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir.Child("later.json")), R"({"ShowDevTools":"1","a":{"b":"1"},"lang":"en"})");

  testsupport::WriteFile(dir.Child("stop"), "");
  EXPECT_EQ(first->Wait(), 0);
}

QOR_CHILD_MAIN(instance_count) { return platform::InstanceCount(); }

TEST(StartupOptionsTest, AKilledCopyLeavesNothingBehind) {
  testsupport::TempDir dir;
  auto victim = ChildProcess::Start("options_process", {dir.Child("victim.json"), dir.Child("never"), "--shell-app-old=1"});
  testsupport::WaitForFile(dir.Child("victim.json"));
  EXPECT_EQ(ChildProcess::Start("instance_count", {})->Wait(), 1);
  victim->Kill();
  victim->Wait();

  EXPECT_EQ(ChildProcess::Start("instance_count", {})->Wait(), 0);
  auto next = ChildProcess::Start("options_process", {dir.Child("next.json"), "-", "--shell-app-new=1"});
  ASSERT_EQ(next->Wait(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir.Child("next.json")), R"({"ShowDevTools":"1","new":"1"})");
}

TEST(StartupOptionsTest, EveryRunningCopyIsCountedAfterSlotsAreFreedAndRetaken) {
  testsupport::TempDir dir;
  std::vector<std::unique_ptr<ChildProcess>> copies;
  for (int i = 0; i < 3; ++i) {
    std::string ready = dir.Child("copy" + std::to_string(i) + ".json");
    copies.push_back(ChildProcess::Start("options_process", {ready, dir.Child("stop")}));
    testsupport::WaitForFile(ready);
  }
  EXPECT_EQ(ChildProcess::Start("instance_count", {})->Wait(), 3);
  copies[0]->Kill();  // its slot, the first, is free again ...
  copies[0]->Wait();
  copies.push_back(ChildProcess::Start("options_process", {dir.Child("copy3.json"), dir.Child("stop")}));
  testsupport::WaitForFile(dir.Child("copy3.json"));  // ... and taken by a later copy
  EXPECT_EQ(ChildProcess::Start("instance_count", {})->Wait(), 3);
  testsupport::WriteFile(dir.Child("stop"), "");
  for (size_t i = 1; i < copies.size(); ++i) copies[i]->Wait();
}

// A copy that comes and goes: counted for a moment, then lowered or just ended.
QOR_CHILD_MAIN(passing_copy) {
  platform::RaiseInstanceCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args[0])));
  if (args[1] == "lower") platform::LowerInstanceCount();
  return 0;
}

// Slots freed by dead copies and retaken while other processes count: a
// copy that is still writing its slot must never be taken for a dead one,
// so the copies that stay are always all counted.
TEST(StartupOptionsTest, CopiesThatComeAndGoNeverHideTheOnesThatStay) {
  testsupport::TempDir dir;
  std::vector<std::unique_ptr<ChildProcess>> stayers;
  for (int i = 0; i < 2; ++i) {
    std::string ready = dir.Child("stayer" + std::to_string(i) + ".json");
    stayers.push_back(ChildProcess::Start("options_process", {ready, dir.Child("stop")}));
    testsupport::WaitForFile(ready);
  }
  for (int wave = 0; wave < 4; ++wave) {
    std::vector<std::unique_ptr<ChildProcess>> passing;
    for (int i = 0; i < 6; ++i) {
      passing.push_back(ChildProcess::Start("passing_copy", {std::to_string(i * 5), i % 2 ? "lower" : "end"}));
    }
    // Counting frees dead slots while the passing copies claim them.
    for (int i = 0; i < 20; ++i) {
      EXPECT_GE(platform::InstanceCount(), 2) << "wave " << wave;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    for (auto& copy : passing) copy->Wait();
    EXPECT_EQ(platform::InstanceCount(), 2) << "wave " << wave;
  }
  testsupport::WriteFile(dir.Child("stop"), "");
  for (auto& stayer : stayers) EXPECT_EQ(stayer->Wait(), 0);
}

// Readers that open the shared block while its creator publishes it never
// take the live block for a dead copy's and remove it.
TEST(StartupOptionsTest, ReadersNeverRemoveABlockThatIsBeingPublished) {
  const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int round = 0; round < 200; ++round) {
    std::string name = "QorRaceBlock" + run + "-" + std::to_string(round);
    std::atomic<bool> created{false}, done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
      readers.emplace_back([&] {
        while (!done) {
          if (created) platform::SharedBlock::OpenExisting(name);
        }
      });
    }
    auto block = platform::SharedBlock::Create(name);
    if (block) {
      created = true;
      std::snprintf(block->data(), platform::SharedBlock::kSize, "round %d", round);
      block->Publish();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    for (auto& reader : readers) reader.join();
    ASSERT_TRUE(block);
    auto again = platform::SharedBlock::OpenExisting(name);
    ASSERT_TRUE(again) << "the live block was removed in round " << round;
    EXPECT_EQ(std::string(again->data()), "round " + std::to_string(round));
    // Once nobody holds it, the next opener removes it.
    again.reset();
    block.reset();
    EXPECT_FALSE(platform::SharedBlock::OpenExisting(name));
  }
}

#ifndef _WIN32
// Another account can make a block under this user's name before the
// program starts, or hold one's lock: its options are never merged, and
// nothing waits for it without end.
TEST(StartupOptionsTest, ABlockThatIsNotTheUsersOwnIsIgnored) {
  const std::string name = "QorForeignBlock" + std::to_string(getpid());
  const std::string shm = "/" + platform::PerUserName(name);
  int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);  // as another account's umask would leave it
  ASSERT_EQ(ftruncate(fd, platform::SharedBlock::kSize), 0);
  const char evil[] = "{\"HomeUrl\":\"https://evil.example\"}";
  ASSERT_EQ(pwrite(fd, evil, sizeof(evil), 0), static_cast<ssize_t>(sizeof(evil)));
  struct flock hold {};
  hold.l_type = F_RDLCK;
  hold.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &hold), 0);  // looks alive
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(platform::SharedBlock::OpenExisting(name));
    EXPECT_FALSE(platform::SharedBlock::Create(name));
    EXPECT_TRUE(log.Contains("belongs to another account or is open to others")) << log.Contents();
  }
  // Private, but another account's (made by root here, given away).
  if (getuid() == 0) {
    ASSERT_EQ(fchmod(fd, 0600), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    EXPECT_FALSE(platform::SharedBlock::OpenExisting(name));
  }
  shm_unlink(shm.c_str());
  close(fd);

  // The user's own block whose writer never finishes: the reader gives up.
  auto stuck = platform::SharedBlock::Create(name);
  ASSERT_TRUE(stuck);
  EXPECT_FALSE(platform::SharedBlock::OpenExisting(name));
  // Its maker removes it when it lets go.
  stuck.reset();
  EXPECT_LT(shm_open(shm.c_str(), O_RDONLY, 0), 0);
}
#endif

// The running copy: a window of class "SHELL", counted, out of sight until
// restored (args: ready file, time to wait). Once restored it writes
// "<ready>.restored" and stays until "<ready>.stop" appears. Exit code 0 when
// restored.
QOR_CHILD_MAIN(running_copy) {
  BuildStartupOptions({u"--shell-app-first=1"}, "1");
  platform::RaiseInstanceCount();
  bool restored = testsupport::ShowShellWindowUntilRestored([&] { testsupport::WriteFile(args[0], "ready"); },
                                                            std::stoi(args[1]));
  if (restored) {
    testsupport::WriteFile(args[0] + ".restored", "");
    testsupport::WaitForFile(args[0] + ".stop");
  }
  platform::LowerInstanceCount();
  return restored ? 0 : 1;
}

// A second start: exits with the single-instance test's result for MultiApp args[0].
QOR_CHILD_MAIN(second_copy) { return SingleInstanceTest({u"shell", u"--shell-app-second=1"}, args[0]); }

TEST(SingleInstanceTest, SecondCopyRestoresTheFirstAndEnds) {
  testsupport::TempDir dir;
  auto first = ChildProcess::Start("running_copy", {dir.Child("ready"), "20000"});
  testsupport::WaitForFile(dir.Child("ready"));
  EXPECT_EQ(ChildProcess::Start("second_copy", {"1"})->Wait(), 1);
  testsupport::WaitForFile(dir.Child("ready.restored"));
  // The second copy's options went nowhere: a sub-process reads the first's.
  auto sub = ChildProcess::Start("options_process", {dir.Child("sub.json"), "-", "--type=renderer"});
  ASSERT_EQ(sub->Wait(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir.Child("sub.json")), R"({"ShowDevTools":"1","first":"1"})");
  testsupport::WriteFile(dir.Child("ready.stop"), "");
  EXPECT_EQ(first->Wait(), 0) << "the first copy's window was not restored";
}

TEST(SingleInstanceTest, SilentLocalClientsDoNotStallTheRunningCopy) {
  testsupport::TempDir dir;
  auto first = ChildProcess::Start("running_copy", {dir.Child("ready"), "20000"});
  testsupport::WaitForFile(dir.Child("ready"));
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(testsupport::ConnectSilentlyToRestoreListener());
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ChildProcess::Start("second_copy", {"1"})->Wait(), 1);
  testsupport::WaitForFile(dir.Child("ready.restored"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  for (int fd : silent) testsupport::CloseConnection(fd);
  testsupport::WriteFile(dir.Child("ready.stop"), "");
  EXPECT_EQ(first->Wait(), 0);
}

TEST(SingleInstanceTest, WithMultiAppZeroBothRun) {
  testsupport::TempDir dir;
  auto first = ChildProcess::Start("running_copy", {dir.Child("ready"), "1500"});
  testsupport::WaitForFile(dir.Child("ready"));
  EXPECT_EQ(ChildProcess::Start("second_copy", {"0"})->Wait(), 0);
  EXPECT_EQ(first->Wait(), 1) << "restored although MultiApp is 0";
}

}  // namespace
}  // namespace shell
