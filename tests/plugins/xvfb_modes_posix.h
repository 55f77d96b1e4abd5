#ifndef QOR_TESTS_PLUGINS_XVFB_MODES_POSIX_H_
#define QOR_TESTS_PLUGINS_XVFB_MODES_POSIX_H_

// Display modes added to the X server's output for as long as an AddedModes
// lives (Xvfb drops them with the connection that made them): 1024x768 at 60
// and 75 Hz, and 800x600. Without a display there is nothing to add to:
// `added()` says false.
namespace testsupport {

class AddedModes {
 public:
  AddedModes();
  ~AddedModes();
  AddedModes(const AddedModes&) = delete;
  AddedModes& operator=(const AddedModes&) = delete;
  bool added() const { return display_ != nullptr; }

 private:
  void* display_;
};

}  // namespace testsupport

#endif  // QOR_TESTS_PLUGINS_XVFB_MODES_POSIX_H_
