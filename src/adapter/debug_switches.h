#ifndef QOR_ADAPTER_DEBUG_SWITCHES_H_
#define QOR_ADAPTER_DEBUG_SWITCHES_H_

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace Qor {
namespace Adapter {

// QOR_DEBUG in the environment: switches for tests and debugging, separated
// by white space, read once per process.
//   fatal-thread-checks       a call off the UI thread ends the process
//   quick-answer-wait-us=<n>  BrowserEngine's wait for a quick answer
// Unknown words are ignored.
struct DebugSwitches {
  bool fatal_thread_checks = false;
  std::optional<std::chrono::microseconds> quick_answer_wait;

  static DebugSwitches Parse(const std::string& text) {
    constexpr char kWait[] = "quick-answer-wait-us=";
    DebugSwitches switches;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      if (word == "fatal-thread-checks") {
        switches.fatal_thread_checks = true;
      } else if (word.rfind(kWait, 0) == 0) {
        switches.quick_answer_wait = std::chrono::microseconds(std::atol(word.c_str() + sizeof(kWait) - 1));
      }
    }
    return switches;
  }

  static const DebugSwitches& Get() {
    static const DebugSwitches switches = [] {
      const char* text = std::getenv("QOR_DEBUG");
      return Parse(text ? text : "");
    }();
    return switches;
  }
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_DEBUG_SWITCHES_H_
