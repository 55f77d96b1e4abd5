// Linux: failures the handler must survive itself: a broken heap, two
// threads failing at once, a log at the file-size limit.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/logging.h"
#include "platform/program_texts.h"
#include "shell/crash_handler.h"
#include "support/child_process.h"
#include "support/desktop.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

// args: what to do, the log file.
QOR_CHILD_MAIN(failing_process) {
  logging::InitLogging(args[1]);
  InstallCrashFilter();
  LockCrashFilter();
  if (args[0] == "heap") {
    // Break the size of the heap's top chunk, which follows a fresh large
    // block: the next such malloc aborts from inside the allocator, with its
    // lock held, as heap corruption does.
    // (volatile: the compiler may not drop an allocation nobody seems to use)
    char* volatile block = static_cast<char*>(std::malloc(5000));
    std::memset(block + malloc_usable_size(block), 0xff, sizeof(size_t));
    char* volatile next = static_cast<char*>(std::malloc(5000));
    (void)next;
  } else if (args[0] == "double_free") {
    char* volatile block = static_cast<char*>(std::malloc(64));
    std::free(block);
    std::free(block);
  } else if (args[0] == "two_threads") {
    std::atomic<int> ready{0};
    auto crash = [&] {
      ++ready;
      while (ready.load() < 2) {
      }
      testsupport::CrashNow();
    };
    std::thread first(crash), second(crash);
    first.join();
    second.join();
  } else if (args[0] == "file_size_limit") {
    rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int i = 0; i < 2000; ++i) LOG(INFO) << std::string(100, 'x');
    return 0;
  }
  return 5;
}

struct Outcome {
  int exit_code;
  bool message_shown;
  std::string report;
  std::string log;
};

Outcome RunFailing(const std::string& what) {
  testsupport::TempDir temp;
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(testsupport::CrashReportPath()), ignored);
  std::string log = temp.Child("day.log");
  auto child = testsupport::ChildProcess::Start("failing_process", {what, log});
  Outcome outcome;
  outcome.message_shown = what != "file_size_limit" && testsupport::DismissMessageBox(platform::Texts().crash_caption, 30000);
  outcome.exit_code = child->Wait();
  outcome.report = testsupport::ReadFile(testsupport::CrashReportPath());
  outcome.log = testsupport::ReadFile(log);
  return outcome;
}

TEST(CrashHandlerPosixTest, ACrashInsideMallocStillShowsTheMessage) {
  for (const char* how : {"heap", "double_free"}) {
  SCOPED_TRACE(how);
  Outcome outcome = RunFailing(how);
  EXPECT_TRUE(outcome.message_shown);
  EXPECT_EQ(outcome.exit_code, 128 + SIGABRT);
  EXPECT_EQ(outcome.report.rfind("Fatal signal 6 (ABRT)", 0), 0u) << outcome.report;
  EXPECT_NE(outcome.log.find(":ERROR:crash_handler_posix("), std::string::npos) << outcome.log;
  EXPECT_NE(outcome.log.find("crash report: " + testsupport::CrashReportPath() + "\n"), std::string::npos)
      << outcome.log;
  EXPECT_EQ(outcome.log.find("was replaced"), std::string::npos) << outcome.log;
  }
}

TEST(CrashHandlerPosixTest, TwoThreadsFailingAtOnceGiveOneWholeReportAndOneMessage) {
  for (int run = 0; run < 3; ++run) {
    Outcome outcome = RunFailing("two_threads");
    EXPECT_TRUE(outcome.message_shown);
    EXPECT_EQ(outcome.exit_code, 128 + SIGSEGV);
    EXPECT_TRUE(testsupport::LooksLikeCrashReport(outcome.report)) << outcome.report;
    EXPECT_GT(outcome.report.size(), 200u) << outcome.report;  // the backtrace is there
    EXPECT_EQ(outcome.log.find("was replaced"), std::string::npos) << outcome.log;
    EXPECT_FALSE(testsupport::DismissMessageBox(platform::Texts().crash_caption, 500)) << "a second message";
  }
}

TEST(CrashHandlerPosixTest, ALogAtTheFileSizeLimitDoesNotEndTheProgram) {
  Outcome outcome = RunFailing("file_size_limit");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_LE(outcome.log.size(), 16u * 1024);
}

}  // namespace
}  // namespace shell
