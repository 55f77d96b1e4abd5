#ifndef QOR_TESTS_PLUGINS_FOLDER_CHOOSER_DRIVER_H_
#define QOR_TESTS_PLUGINS_FOLDER_CHOOSER_DRIVER_H_

// Drives the system's folder chooser as a user would, for tests of the
// actions that open it.
#include <functional>
#include <memory>
#include <string>

namespace chooser {

// Stands in for the host's main window: a visible top-level window titled
// `title` (UTF-8), of class "SHELL" on Windows. Made and destroyed on the
// test's main thread.
class MainWindowStandIn {
 public:
  explicit MainWindowStandIn(const std::string& title);
  ~MainWindowStandIn();
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Keeps going what the chooser needs on the main thread (Linux: the GTK main
// loop) until `done` or the time is up. False when the time ran out.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms);

struct Answered {
  bool found = false;  // a chooser appeared in time
  bool owned = false;  // it belonged to the stand-in main window
};

// Waits for a chooser not answered before, then chooses `folder` (UTF-8) in
// it, or closes it without a choice when `folder` is empty. Call it from a
// thread other than the main one.
Answered AnswerChooser(const std::string& folder, int timeout_ms = 20000);

}  // namespace chooser

#endif  // QOR_TESTS_PLUGINS_FOLDER_CHOOSER_DRIVER_H_
