#ifndef QOR_TESTS_PLUGINS_MODULE_TEST_SUPPORT_H_
#define QOR_TESTS_PLUGINS_MODULE_TEST_SUPPORT_H_

// For tests of the shipped modules through the real core: picture bytes, the
// day's log, and a fixture whose requests go through a started core.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace moduletest {

std::string Png(uint32_t width, uint32_t height);
// A baseline JPEG whose EXIF segment comes before its frame header.
std::string BaselineJpegWithExif(uint32_t width, uint32_t height);
std::string ProgressiveJpeg(uint32_t width, uint32_t height);

// New text of the day's log since construction, as UTF-8.
class DailyLogTail {
 public:
  DailyLogTail();
  std::string Contents() const;

 private:
  std::string path_;
  uintmax_t start_;
};

size_t CountOf(const std::string& text, const std::string& part);

// The host's daily log beside the test binary, as the program keeps it, and
// a started core whose answers are collected. Each test runs in a fresh
// current folder.
class ModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `name` in the test's folder and gives its path.
  std::string Write(const std::string& name, const std::string& bytes);
  // shell.ini beside the test binary, where the modules look for it; a test
  // that writes it has it removed at its end.
  static std::string ProgramShellIni();
  // Sends one request and gives its answer ("<no answer>" when none came).
  static std::u16string Ask(const char* module, const std::string& action, const std::u16string& args);
  // Sends one request; its answer is collected under the returned uid.
  static std::string Send(const char* module, const std::string& action, const std::u16string& args);

  static DailyLogTail* first_tail_;
  testsupport::TempDir dir_;
  std::filesystem::path previous_dir_;
};

// A program folder of its own: a copy of this test binary, plugins/<module>.pln
// and the given libraries (paths relative to this binary's folder, each
// copied under `as` when given), so that a module finds exactly those.
class ProgramCopy {
 public:
  struct Library {
    std::string path;
    std::string as;
  };
  ProgramCopy(const std::string& module, const std::vector<Library>& libraries);

  // One request in a process started from the copy; its answer.
  std::u16string Ask(const std::string& action, const std::string& json_args);
  // The copy's daily log, as UTF-8.
  std::string Log() const;
  std::string Child(const std::string& name) const { return dir_.Child(name); }

 private:
  std::string module_;
  testsupport::TempDir dir_;
};

}  // namespace moduletest

#endif  // QOR_TESTS_PLUGINS_MODULE_TEST_SUPPORT_H_
