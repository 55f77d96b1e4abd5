/*
 * Tests the log: the per-day file name under logs, the line format FormatLogLine produces with its
 * escaping and length cut, the start and end banners StartLog and EndLog write, and the fallback
 * to debug.log in the current folder when logs is missing. A last test has two child processes,
 * each logging from several threads into one file, and checks that no line is torn or lost. The
 * children run log_writer through QOR_CHILD_MAIN, which calls InitLogging on the shared path
 * before its threads log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "base2/text_convert.h"
#include "platform/logging.h"
#include "platform/process.h"
#include "platform/system_text.h"
#include "shell/shell.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

// tm counts years from 1900 and months from 0, so Date(2019, 12, 1) gives tm_year 119 and tm_mon
// 11; the time fields stay zero, which formats as 000000.
std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return date;
}

// getline drops the piece after the final newline, so text that ends in a newline yields no
// trailing empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// December 1 must give 2019-12-1, not 2019-12-01, inside a folder named logs.
TEST(ShellLogTest, FileNameHasNoLeadingZeros) {
  std::string name = logging::DailyLogFileName("root", Date(2019, 12, 1));
  EXPECT_EQ(std::filesystem::u8path(name).filename().u8string(), "shell_2019-12-1.log");
  EXPECT_EQ(std::filesystem::u8path(name).parent_path().filename().u8string(), "logs");
}

// The file part is the source name without folder or extension, for backslash and slash paths
// alike; the prefix is month and day, then hour, minute and second. The unknown level 7 prints as
// INFO.
TEST(ShellLogTest, LineFormat) {
  std::tm time = Date(2019, 3, 7);
  time.tm_hour = 14, time.tm_min = 25, time.tm_sec = 1;
  EXPECT_EQ(logging::FormatLogLine(time, logging::LOG_INFO, "C:\\src\\shell\\shell.cc", 308, "text"),
            "[0307/142501:INFO:shell(308)] text\n");
  EXPECT_EQ(logging::FormatLogLine(time, logging::LOG_WARNING, "src/shell/shell_upgrade.cc", 9, ""),
            "[0307/142501:WARNING:shell_upgrade(9)] \n");
  EXPECT_EQ(logging::FormatLogLine(time, logging::LOG_ERROR, "a.cc", 1, "m"), "[0307/142501:ERROR:a(1)] m\n");
  EXPECT_EQ(logging::FormatLogLine(time, logging::LOG_FATAL, "a.cc", 1, "m"), "[0307/142501:FATAL:a(1)] m\n");
  EXPECT_EQ(logging::FormatLogLine(time, 7, "a.cc", 1, "m"), "[0307/142501:INFO:a(1)] m\n");
}

TEST(ShellLogTest, AnyMessageStaysOneLineOfBoundedLength) {
  std::tm time = Date(2019, 3, 7);
  auto line = [&](const std::string& message) { return logging::FormatLogLine(time, 0, "a.cc", 1, message); };
  // A path from a page must not start a line of its own.
  EXPECT_EQ(line("open:\n[0307/142501:ERROR:shell(1)] forged\r\n"),
            "[0307/000000:INFO:a(1)] open:\\x0A[0307/142501:ERROR:shell(1)] forged\\x0D\\x0A\n");
  // Control bytes, NUL and DEL become \xNN with two upper-case hex digits; the explicit length 12
  // keeps the embedded NUL in the input.
  EXPECT_EQ(line(std::string("tab\tnul\0del\x7F", 12)), "[0307/000000:INFO:a(1)] tab\\x09nul\\x00del\\x7F\n");

  // 20 << 20 is 20971520 bytes; the line stays under 17000 bytes and ends with the original length
  // in the cut note, which with its newline is the last 23 characters.
  std::string huge(20 << 20, 'p');
  std::string cut = line(huge);
  EXPECT_LT(cut.size(), 17000u);
  EXPECT_EQ(cut.substr(cut.size() - 23), " [cut: 20971520 bytes]\n");

  // Cut between characters of the system text, never inside one.
  std::string chinese;
  // 9000 three-byte UTF-8 characters, 27000 bytes, long enough that the line is cut.
  for (int i = 0; i < 9000; ++i) chinese += "中";
  std::string system = platform::Utf8ToSystem(chinese);
  std::string written = line(system);
  // 24 is the length of "[0307/000000:INFO:a(1)] "; the text between that prefix and the cut note,
  // turned back to UTF-8, must be a start of the input made of whole characters and more than 3000
  // bytes long.
  std::string kept = platform::SystemToUtf8(written.substr(24, written.find(" [cut: ") - 24));
  EXPECT_GT(kept.size(), 3000u);
  EXPECT_EQ(kept, chinese.substr(0, kept.size()));
}

// Each run writes a four-line start banner, the version, the FATAL line and a four-line end
// banner, ten lines in all, so two runs give 20; the FATAL line must not end the process.
TEST(ShellLogTest, TwoStartsAppendBannersToTheDayFile) {
  testsupport::TempDir dir;
  // The logs folder must exist, or the log falls back to debug.log, as the next test shows.
  std::filesystem::create_directory(std::filesystem::u8path(dir.Child("logs")));
  std::tm day = platform::LocalTime(std::time(nullptr));
  for (int run = 0; run < 2; ++run) {
    StartLog(dir.path(), day);
    LOG(FATAL) << "fatal lines do not end the process";
    EndLog();
  }
  std::vector<std::string> lines = Lines(testsupport::ReadFile(logging::DailyLogFileName(dir.path(), day)));
  ASSERT_EQ(lines.size(), 20u);
  const std::string pid = std::to_string(platform::CurrentProcessId());
  // Banner lines are INFO lines from the file named shell; only the FATAL line, the null entry
  // below, comes from this test file.
  const std::string prefix = R"(^\[\d{4}/\d{6}:INFO:shell\(\d+\)\] )";
  const std::string version = platform::Utf8ToSystem(std::string("【shell::StartLog】Qor Shell ") + QOR_SHELL_VERSION);
  const char* expected[] = {"=============================================",
                            "==========shell.log starting=================",
                            "==========processID: ", "=============================================",
                            version.c_str(),
                            nullptr,
                            "=============================================",
                            "==========shell.log ending===================",
                            "==========processID: ", "============================================="};
  for (size_t i = 0; i < 10; ++i) {
    if (!expected[i]) {
      EXPECT_NE(lines[i].find(":FATAL:shell_log_test("), std::string::npos) << lines[i];
      continue;
    }
    std::string text = expected[i];
    // The process-id line ends in the pid followed by twenty = signs.
    if (text == "==========processID: ") text += pid + "====================";
    EXPECT_TRUE(std::regex_search(lines[i], std::regex(prefix))) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].find("] ") + 2), text);
    // Line i + 10 is the same line from the second run, compared without its time prefix.
    EXPECT_EQ(lines[i + 10].substr(lines[i + 10].find("] ") + 2), lines[i].substr(lines[i].find("] ") + 2));
  }
}

// Without a logs folder StartLog writes debug.log in the current folder, so the test moves into
// the TempDir and back; 9 lines means both banners and the version, with no FATAL line here.
TEST(ShellLogTest, FallsBackToDebugLogWhenTheLogsFolderIsMissing) {
  testsupport::TempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::u8path(dir.path()));
  StartLog(dir.path(), Date(2019, 12, 1));
  EndLog();
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir.Child("logs"))));
  EXPECT_EQ(Lines(testsupport::ReadFile(dir.Child("debug.log"))).size(), 9u);  // two banners and the version
}

// 4 × 10000 = 40000 lines per process, 80000 from both.
constexpr int kThreadsPerProcess = 4;
constexpr int kLinesPerThread = 10000;

// Writes kLinesPerThread lines from each of kThreadsPerProcess threads.
QOR_CHILD_MAIN(log_writer) {
  logging::InitLogging(args.at(0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreadsPerProcess; ++t) {
    // t is copied because the loop variable changes; args is taken by reference and stays valid
    // because every thread is joined before return.
    threads.emplace_back([&args, t] {
      for (int i = 0; i < kLinesPerThread; ++i) {
        // 40 to 89 x characters make line lengths vary, so a torn or interleaved write shows up as
        // a wrong count.
        LOG(INFO) << args.at(1) << ' ' << t << ' ' << i << ' ' << std::string(40 + i % 50, 'x');
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return 0;
}

TEST(ShellLogTest, LinesOfTwoProcessesNeverTearOrGetLost) {
  testsupport::TempDir dir;
  const std::string path = dir.Child("shared.log");
  auto first = testsupport::ChildProcess::Start("log_writer", {path, "A"});
  auto second = testsupport::ChildProcess::Start("log_writer", {path, "B"});
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->Wait(), 0);
  ASSERT_EQ(second->Wait(), 0);

  std::vector<std::string> lines = Lines(testsupport::ReadFile(path));
  ASSERT_EQ(lines.size(), 2u * kThreadsPerProcess * kLinesPerThread);
  // A whole line has the prefix, the process letter, one thread digit, the index and the run of x,
  // whose length must be 40 + index % 50.
  const std::regex whole(R"(^\[\d{4}/\d{6}:INFO:shell_log_test\(\d+\)\] ([AB]) (\d) (\d+) (x+)$)");
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    ASSERT_EQ(match[4].length(), 40 + std::stoi(match[3]) % 50) << line;
    // Each written line has a distinct key, so as many keys as lines, together with the total
    // checked above, means none was lost or written twice.
    seen.insert(match[1].str() + match[2].str() + "/" + match[3].str());
  }
  EXPECT_EQ(seen.size(), lines.size());
}

}  // namespace
}  // namespace shell
