// What another local account can do to a start of the program: make the
// folder of its lock files, or take the name its second starts call it by.
// The other account is played by root giving a file away or dropping its
// rights in a child; without root these tests have no second account.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/instance_counter.h"
#include "platform/per_user_name.h"
#include "platform/restore_listener_posix.h"
#include "platform/window_restore.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ChildProcess;
constexpr uid_t kOtherAccount = 65534;

// A start as far as the single-instance rule, with TMPDIR and HOME from the
// test: writes the folder it chose to args[0]; exit 0 when it may run.
QOR_CHILD_MAIN(first_copy_check) {
  unsetenv("XDG_RUNTIME_DIR");
  testsupport::WriteFile(args[0], platform::RuntimeDir());
  return platform::ClaimFirstCopy() ? 0 : 1;
}

TEST(LocalAccountsTest, AFolderAnotherAccountMadeIsNotUsedForLockFilesWhichArePrivate) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to play another account";
  testsupport::TempDir dir;
  std::string squatted = dir.Child("qor-shell-0");
  ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
  ASSERT_EQ(chmod(squatted.c_str(), 0777), 0);
  ASSERT_EQ(chown(squatted.c_str(), kOtherAccount, kOtherAccount), 0);
  setenv("TMPDIR", dir.path().c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  auto child = ChildProcess::Start("first_copy_check", {dir.Child("chosen")});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 0) << "a start must not hand over to a copy another account pretends";
  unsetenv("TMPDIR");
  std::string chosen = testsupport::ReadFile(dir.Child("chosen"));
  EXPECT_EQ(chosen, dir.Child(".cache/qor-shell"));
  EXPECT_TRUE(platform::IsPrivateFolder(chosen));
  // The lock file in it is the user's alone too.
  struct stat lock {};
  ASSERT_EQ(stat((chosen + "/" + platform::PerUserName("qor-shell") + ".instances").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 077, 0u) << std::oct << lock.st_mode;

  // Private by its mode, but another account's: not used either.
  testsupport::TempDir other;
  std::string owned = other.Child("qor-shell-0");
  ASSERT_EQ(mkdir(owned.c_str(), 0700), 0);
  ASSERT_EQ(chown(owned.c_str(), kOtherAccount, kOtherAccount), 0);
  setenv("TMPDIR", other.path().c_str(), 1);
  setenv("HOME", other.path().c_str(), 1);
  child = ChildProcess::Start("first_copy_check", {other.Child("chosen")});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 0);
  unsetenv("TMPDIR");
  EXPECT_EQ(testsupport::ReadFile(other.Child("chosen")), other.Child(".cache/qor-shell"));
}

// Holds the first-copy lock (the byte past the count's slots) of the lock
// file args[0]; writes args[1] once it does, and stays until killed.
QOR_CHILD_MAIN(lock_holder) {
  int fd = open(args[0].c_str(), O_RDWR);
  struct flock hold {};
  hold.l_type = F_WRLCK;
  hold.l_whence = SEEK_SET;
  hold.l_start = 4096;
  hold.l_len = 1;
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &hold) != 0) return 2;
  testsupport::WriteFile(args[1], "holding");
  for (;;) pause();
}

// A lock file in the user's own folder that another account owns (and
// holds the first-copy lock of) decides nothing: the start runs.
TEST(LocalAccountsTest, ALockFileOfAnotherAccountDecidesNothing) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to play another account";
  testsupport::TempDir dir;
  std::string folder = dir.Child("qor-shell-0");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string lock_file = folder + "/" + platform::PerUserName("qor-shell") + ".instances";
  testsupport::WriteFile(lock_file, "");
  ASSERT_EQ(chown(lock_file.c_str(), kOtherAccount, kOtherAccount), 0);
  auto holder = ChildProcess::Start("lock_holder", {lock_file, dir.Child("held")});
  ASSERT_TRUE(holder);
  ASSERT_TRUE(testsupport::WaitForFile(dir.Child("held"), 20000));
  setenv("TMPDIR", dir.path().c_str(), 1);
  auto start = ChildProcess::Start("first_copy_check", {dir.Child("chosen")});
  unsetenv("TMPDIR");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->Wait(), 0) << "another account's lock file made the start hand over";
  holder->Kill();
  holder->Wait();
}

// A process of another account that connects to the running copy's restore
// name is refused: it cannot bring the window back, nor learn it is there.
QOR_CHILD_MAIN(restore_asker) {
  sockaddr_un address = platform::RestoreSocketAddress();
  if (setgid(kOtherAccount) != 0 || setuid(kOtherAccount) != 0) return 2;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 3;
  ssize_t sent = write(fd, platform::kRestoreRequest, std::strlen(platform::kRestoreRequest));
  close(fd);
  return sent > 0 ? 0 : 4;
}

TEST(LocalAccountsTest, ARestoreRequestOfAnotherAccountIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to play another account";
  int listening = platform::ListenForRestoreRequests();
  ASSERT_GE(listening, 0);
  testsupport::LogCapture log;
  auto asker = ChildProcess::Start("restore_asker", {});
  ASSERT_TRUE(asker);
  EXPECT_EQ(asker->Wait(), 0);
  EXPECT_EQ(platform::AcceptRestoreClient(listening), -1);
  EXPECT_TRUE(log.Contains("a restore request from another account's process was refused")) << log.Contents();
  close(listening);
}

// Binds this user's restore name as another account and records what reaches it.
QOR_CHILD_MAIN(restore_squatter) {
  sockaddr_un address = platform::RestoreSocketAddress();
  if (setgid(kOtherAccount) != 0 || setuid(kOtherAccount) != 0) return 2;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) return 3;
  testsupport::WriteFile(args[0], "listening");
  for (;;) {
    int client = accept(fd, nullptr, nullptr);
    char got[32] = {};
    ssize_t n = client < 0 ? 0 : read(client, got, sizeof(got) - 1);
    if (n > 0) testsupport::WriteFile(args[1], got);
    if (client >= 0) close(client);
  }
}

TEST(LocalAccountsTest, TheRestoreNameHeldByAnotherAccountGetsNothing) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to play another account";
  testsupport::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the other account writes its notes here
  auto squatter = ChildProcess::Start("restore_squatter", {dir.Child("ready"), dir.Child("received")});
  ASSERT_TRUE(squatter);
  ASSERT_TRUE(testsupport::WaitForFile(dir.Child("ready"), 20000));
  testsupport::LogCapture log;
  platform::SendRestoreRequest();
  EXPECT_EQ(platform::ListenForRestoreRequests(), -1);
  squatter->Kill();
  squatter->Wait();
  EXPECT_NE(access(dir.Child("received").c_str(), F_OK), 0) << testsupport::ReadFile(dir.Child("received"));
  EXPECT_TRUE(log.Contains("the restore name is held by another account's process")) << log.Contents();
  EXPECT_TRUE(log.Contains("another account's process holds the restore name")) << log.Contents();
}

}  // namespace
