/*
 * Builds small picture byte strings, reads the day's log, and sends module requests through the
 * core, either in this process or in a copied program folder. ModuleTest::SetUpTestSuite starts
 * the log and core once per process and routes answers to ResponseCollector. Each test runs in its
 * own temporary folder, which SetUp enters and TearDown leaves. Send tags each request with a uid
 * that Ask then waits for. ProgramCopy builds a folder holding the binary, one module and its
 * libraries, and its Ask runs a child started from that copy. Arguments go in through files and
 * the answer comes back through a file.
 */
#include "module_test_support.h"

#include <atomic>
#include <ctime>

#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "core/qor_core.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_text.h"
#include "shell/shell.h"
#include "support/child_process.h"
#include "support/response_collector.h"

namespace moduletest {
namespace {

namespace fs = std::filesystem;

// Writes the low `bytes` bytes, most significant first: BigEndian(13, 4) gives 00 00 00 0D.
std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The two-byte length counts itself plus the body, so a 10-byte body gets length 12, written as 00
// 0C.
std::string Segment(uint8_t marker, const std::string& body) {
  return std::string("\xFF", 1) + static_cast<char>(marker) + BigEndian(static_cast<uint32_t>(body.size() + 2), 2) +
         body;
}

std::string FrameHeader(uint8_t marker, uint32_t width, uint32_t height) {
  // Height is written before width.
  return Segment(marker, std::string("\x08", 1) + BigEndian(height, 2) + BigEndian(width, 2) +
                             std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
}

const std::string kStartOfImage("\xFF\xD8", 2);
// A segment of ten zero bytes, two data bytes, then FF D9 to close the stream.
const std::string kScanAndEnd = Segment(0xDA, std::string(10, '\0')) + std::string("\x12\x34\xFF\xD9", 4);

}  // namespace

std::string Png(uint32_t width, uint32_t height) {
  // Only the signature and the IHDR chunk with width then height, closed by four fixed bytes; no
  // image data follows.
  return std::string("\x89PNG\r\n\x1A\n", 8) + BigEndian(13, 4) + "IHDR" + BigEndian(width, 4) +
         BigEndian(height, 4) + std::string("\x08\x02\x00\x00\x00", 5) + BigEndian(0x12345678, 4);
}

std::string BaselineJpegWithExif(uint32_t width, uint32_t height) {
  // The EXIF segment and a 65-byte filler segment both come before the frame header, which a
  // reader must skip to reach the size.
  return kStartOfImage + Segment(0xE1, std::string("Exif\0\0", 6) + std::string(20, 'e')) +
         Segment(0xDB, std::string(65, 'q')) + FrameHeader(0xC0, width, height) + kScanAndEnd;
}

std::string ProgressiveJpeg(uint32_t width, uint32_t height) {
  return kStartOfImage + Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
         FrameHeader(0xC2, width, height) + Segment(0xC4, std::string(29, 'h')) + kScanAndEnd;
}

DailyLogTail::DailyLogTail()
    : path_(logging::DailyLogFileName(platform::ExecutableDir(), platform::LocalTime(std::time(nullptr)))),
      start_([this] {
        std::error_code ignored;
        uintmax_t size = fs::file_size(fs::u8path(path_), ignored);
        // A missing log sets the error code and gives offset 0, so Contents then returns the whole
        // file.
        return ignored ? 0 : size;
      }()) {}

std::string DailyLogTail::Contents() const {
  // The file name is fixed at construction, so a tail read after midnight still reads the earlier
  // day's file.
  return platform::SystemToUtf8(testsupport::ReadFile(path_).substr(static_cast<size_t>(start_)));
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one byte after each match, so overlaps count: CountOf("aaa", "aa") is 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}


// Set once and never freed; it also marks that the core has been started in this process.
DailyLogTail* ModuleTest::first_tail_ = nullptr;

void ModuleTest::SetUpTestSuite() {
  // Later suites in the same process reuse the core and the log already started.
  if (first_tail_) return;
  fs::create_directories(fs::u8path(base2::JoinPath(platform::ExecutableDir(), "logs")));
  // The tail is taken before StartLog, so its offset comes before anything this run logs.
  first_tail_ = new DailyLogTail;
  shell::StartLog();
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&testsupport::ResponseCollector::Hook);
}

void ModuleTest::SetUp() {
  testsupport::ResponseCollector::Get().Clear();
  previous_dir_ = fs::current_path();
  // Relative paths in requests resolve inside the test's temporary folder.
  fs::current_path(fs::u8path(dir_.path()));
}

void ModuleTest::TearDown() {
  fs::current_path(previous_dir_);
  // Runs after every test; a shell.ini that does not exist makes remove return false without
  // throwing.
  fs::remove(fs::u8path(ProgramShellIni()));
}

std::string ModuleTest::ProgramShellIni() { return base2::JoinPath(platform::ExecutableDir(), "shell.ini"); }

std::string ModuleTest::Write(const std::string& name, const std::string& bytes) {
  testsupport::WriteFile(dir_.Child(name), bytes);
  return dir_.Child(name);
}

std::string ModuleTest::Send(const char* module, const std::string& action, const std::u16string& args) {
  static std::atomic<int> counter{0};
  // One counter serves all modules, so module "img" gets "img0" and then "img1", and every uid in
  // the process is distinct.
  std::string uid = std::string(module) + std::to_string(counter++);
  Qor::Core::HandleRequest(uid.c_str(), module, action.c_str(), args.c_str());
  return uid;
}

std::u16string ModuleTest::Ask(const char* module, const std::string& action, const std::u16string& args) {
  return testsupport::ResponseCollector::Get().WaitFor(Send(module, action, args)).value_or(u"<no answer>");
}

// One request from a copy of this binary: module args[0], action args[1],
// arguments read from args[2]; writes the answer into args[3] (UTF-8).
QOR_CHILD_MAIN(module_request) {
  shell::StartLog();
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&testsupport::ResponseCollector::Hook);
  std::u16string request = base2::Utf8ToUtf16(testsupport::ReadFile(args[2]));
  Qor::Core::HandleRequest("copy", args[0].c_str(), args[1].c_str(), request.c_str());
  // A child process sends only one request, so the fixed uid "copy" cannot collide.
  std::optional<std::u16string> answer = testsupport::ResponseCollector::Get().WaitFor("copy", std::chrono::seconds(60));
  // The placeholder is written when nothing came, so the parent always has an answer file to read.
  testsupport::WriteFile(args[3], base2::Utf16ToUtf8(answer.value_or(u"<no answer>")));
  return 0;
}

ProgramCopy::ProgramCopy(const std::string& module, const std::vector<Library>& libraries) : module_(module) {
  fs::path here = fs::u8path(platform::ExecutableDir());
  fs::path root = fs::u8path(dir_.path());
  fs::create_directories(root / "plugins");
  fs::create_directories(root / "logs");
  fs::copy_file(fs::u8path(platform::ExecutablePath()), root / fs::u8path(platform::ExecutablePath()).filename());
  fs::copy_file(here / "plugins" / fs::u8path(module + ".pln"), root / "plugins" / fs::u8path(module + ".pln"));
  for (const Library& library : libraries) {
    fs::path from = here / fs::u8path(library.path);
    // An empty `as` keeps the library's own file name. copy_file throws if the target already
    // exists, so two libraries must not share a name.
    fs::copy_file(from, root / (library.as.empty() ? from.filename() : fs::u8path(library.as)));
  }
}

std::u16string ProgramCopy::Ask(const std::string& action, const std::string& json_args) {
  testsupport::WriteFile(dir_.Child("args.json"), json_args);
  std::string exe = (fs::u8path(dir_.path()) / fs::u8path(platform::ExecutablePath()).filename()).u8string();
  auto child = testsupport::ChildProcess::StartFrom(
      exe, "module_request", {module_, action, dir_.Child("args.json"), dir_.Child("answer")});
  // A nonzero exit is recorded as a test failure, but the answer file is still read.
  EXPECT_EQ(child->Wait(), 0);
  return base2::Utf8ToUtf16(testsupport::ReadFile(dir_.Child("answer")));
}

std::string ProgramCopy::Log() const {
  return platform::SystemToUtf8(
      testsupport::ReadFile(logging::DailyLogFileName(dir_.path(), platform::LocalTime(std::time(nullptr)))));
}

}  // namespace moduletest
