// Linux only: a multi-GiB file, the replaced file's release, and files
// exchanged with the Windows build of the library (run under Wine) in both
// directions.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "companion_libraries.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Data;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The Windows test folder of the sibling build, when ./test built it.
std::string WindowsDataTool() {
  std::string tool = std::string(QOR_WINDOWS_TESTS_DIR) + "/data_tool.exe";
  return fs::exists(tool) && std::system("command -v wine >/dev/null") == 0 ? tool : std::string();
}

int RunWindowsTool(const std::string& tool, const std::string& verb, const std::string& path,
                   const std::string& password, const std::string& code) {
  std::string windows_path = "Z:" + path;
  for (char& c : windows_path) {
    if (c == '/') c = '\\';
  }
  std::string command = "'" + std::string(QOR_SOURCE_DIR) + "/scripts/wine-run' '" + tool + "' " + verb + " '" +
                        windows_path + "' '" + password + "' '" + code + "'";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataPosixTest, FilesMoveBetweenTheLinuxAndTheWindowsBuild) {
  std::string tool = WindowsDataTool();
  if (tool.empty()) GTEST_SKIP() << "no Windows build beside this one, or no Wine";
  TempDir temp;
  const std::string content = std::string(3 << 20, 'q') + "tail";
  std::string path = temp.Child("交换.epf");
  WriteFile(path, content);
  ASSERT_EQ(Data().Encrypt(path, "密码 Pass", "代码"), DATA_OK);
  ASSERT_EQ(RunWindowsTool(tool, "dec", path, "密码 Pass", "代码"), DATA_OK);
  EXPECT_EQ(ReadFile(path), content);

  ASSERT_EQ(RunWindowsTool(tool, "enc", path, "密码 Pass", "代码"), DATA_OK);
  EXPECT_NE(ReadFile(path), content);
  EXPECT_EQ(Data().Decrypt(path, "密码 pass", "代码"), DATA_E_AUTH);
  ASSERT_EQ(Data().Decrypt(path, "密码 Pass", "代码"), DATA_OK);
  EXPECT_EQ(ReadFile(path), content);
}

// Another account may list the folder while a file is decrypted: the
// temporary file that receives the plaintext is private from the moment it
// exists, and the result gets the file's own mode back, both ways.
TEST(DataPosixTest, ThePlaintextIsNeverReadableByOthersAndTheModeSurvives) {
  TempDir temp;
  const std::string path = temp.Child("private");
  WriteFile(path, std::string(96 << 20, 'p'));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(Data().Encrypt(path, "pw", "code"), DATA_OK);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  std::atomic<bool> done{false};
  std::atomic<unsigned> widest{0};
  std::atomic<int> seen{0};
  std::thread watcher([&] {
    while (!done) {
      for (const fs::directory_entry& entry : fs::directory_iterator(temp.path())) {
        struct stat temp_st;
        if (entry.path().extension() == ".tmp" && stat(entry.path().c_str(), &temp_st) == 0) {
          widest = widest | (temp_st.st_mode & 0077);
          ++seen;
        }
      }
    }
  });
  int decrypted = Data().Decrypt(path, "pw", "code");
  done = true;
  watcher.join();
  ASSERT_EQ(decrypted, DATA_OK);
  EXPECT_GT(seen.load(), 0) << "the temporary file was never seen";
  EXPECT_EQ(widest.load(), 0u) << "the temporary file was open to other accounts";
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Descriptors this process holds on files that no longer have a name.
int OpenDeletedFiles() {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    const std::string kDeleted = " (deleted)";
    if (!error && target.size() > kDeleted.size() &&
        target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      ++count;
    }
  }
  return count;
}

// The call returns before the file it replaced is closed, which a thread of
// the library does afterwards. Loaded, called and unloaded each time, as the
// file module does: the thread must outlive the unload, and every replaced
// file must be closed soon after.
TEST(DataPosixTest, ReplacedFilesAreReleasedAfterTheCallAndAnUnload) {
  TempDir temp;
  const std::string content(48 << 20, 'r');
  const std::string path = temp.Child("released");
  WriteFile(path, content);
  const int before = OpenDeletedFiles();
  const std::string library_path = platform::ExecutableDir() + "/" + testsupport::CompanionFileName("Data");
  for (int call = 0; call < 6; ++call) {
    void* library = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto work = reinterpret_cast<DATA_FILE_FUNCTION>(
        dlsym(library, call % 2 == 0 ? "DATA_EncryptFile" : "DATA_DecryptFile"));
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work(path.c_str(), 0, "pw", "code", 0, 0, 0), DATA_OK) << "call " << call;
    dlclose(library);
  }
  EXPECT_EQ(ReadFile(path), content);
  testsupport::WaitUntil([&] { return OpenDeletedFiles() <= before; }, 5000);
  EXPECT_EQ(OpenDeletedFiles(), before) << "a replaced file is still open";
}

TEST(DataPosixTest, MultiGigabyteFileRoundTrips) {
  TempDir temp;
  const uint64_t kSize = (uint64_t{2} << 30) + 12345;
  std::string path = temp.Child("big");
  testsupport::WriteSparseSample(path, kSize);
  ASSERT_EQ(Data().Encrypt(path, "pw", "code"), DATA_OK);
  EXPECT_GT(fs::file_size(path), kSize);
  ASSERT_EQ(Data().Decrypt(path, "pw", "code"), DATA_OK);
  EXPECT_TRUE(testsupport::ReadsAsSparseSample(path, kSize));
}

}  // namespace
