#ifndef QOR_TESTS_COMPANIONS_FILE_STEPS_H_
#define QOR_TESTS_COMPANIONS_FILE_STEPS_H_

// The file layer's steps, recorded in order while it lives, with the first
// step of one kind made to fail ("write", "flush" or "rename"; "" none).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/native_file.h"

namespace testsupport {

class FileSteps : public companion::FileFaults {
 public:
  explicit FileSteps(std::string failing) : failing_(std::move(failing)) { companion::SetFileFaults(this); }
  ~FileSteps() override { companion::SetFileFaults(nullptr); }

  bool Allow(const char* step) override {
    std::lock_guard<std::mutex> hold(lock_);
    steps_.push_back(step);
    if (failed_ || failing_ != step) return true;
    failed_ = true;
    return false;
  }
  // Where `step` came first and last; steps().size() when never.
  size_t First(const std::string& step) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::find(steps_.begin(), steps_.end(), step) - steps_.begin();
  }
  size_t Last(const std::string& step) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = std::find(steps_.rbegin(), steps_.rend(), step);
    return found == steps_.rend() ? steps_.size() : steps_.rend() - found - 1;
  }
  bool failed() const { return failed_; }

 private:
  std::mutex lock_;
  std::string failing_;
  std::vector<std::string> steps_;
  bool failed_ = false;
};

}  // namespace testsupport

#endif  // QOR_TESTS_COMPANIONS_FILE_STEPS_H_
