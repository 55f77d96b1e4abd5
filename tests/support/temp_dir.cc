/*
 * Gives each test its own temporary folder, named from process id, clock tick and a counter, and
 * removes it with all its contents on destruction. The free helpers read and write whole files in
 * binary using UTF-8 paths, and WaitForFile polls through WaitUntil.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base2/file_path.h"
#include "platform/process.h"
#include "support/wait_until.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // Keeps names apart when two folders are made in the same tick.
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path dir = fs::temp_directory_path() /
                 ("qor-" + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(stamp) + "-" +
                  std::to_string(counter++));
  fs::create_directories(dir);
  // Trailing separators are trimmed, but a one-character path such as "/" is left whole.
  path_ = dir.u8string();
  while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\')) path_.pop_back();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored so a locked or vanished file cannot throw from the destructor.
  fs::remove_all(fs::u8path(path_), ignored);
}

std::string TempDir::Child(const std::string& name) const { return base2::JoinPath(path_, name); }

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream truncates any existing file, and write failures go unreported.
  std::ofstream(fs::u8path(path), std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream stream(fs::u8path(path), std::ios::binary);
  std::ostringstream bytes;
  // A missing or unreadable file yields an empty string.
  bytes << stream.rdbuf();
  return bytes.str();
}

bool WaitForFile(const std::string& path, int timeout_ms) {
  return WaitUntil([&] { return fs::exists(fs::u8path(path)); }, timeout_ms);
}

}  // namespace testsupport
