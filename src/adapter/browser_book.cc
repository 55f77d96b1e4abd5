/*
 * Keeps the browser registry behind one mutex. Creation makes a browser the main one when none is
 * set and a pop-up otherwise; closing removes it from whichever role it had. A running count tells
 * when the last browser has gone.
 */
#include "adapter/browser_book.h"

#include <algorithm>

namespace Qor {
namespace Adapter {

void BrowserBook::OnAfterCreated(int browser) {
  std::lock_guard<std::mutex> hold(lock_);
  if (main_browser_ == kNoBrowser) {
    main_browser_ = browser;
  } else {
    popups_.push_back(browser);
  }
  ++browser_count_;
}

bool BrowserBook::OnBeforeClose(int browser) {
  std::lock_guard<std::mutex> hold(lock_);
  if (browser == main_browser_) {
    // After the main browser closes, the next browser created becomes the main one.
    main_browser_ = kNoBrowser;
  } else {
    auto found = std::find(popups_.begin(), popups_.end(), browser);
    if (found != popups_.end()) popups_.erase(found);
  }
  // True when the count reaches zero.
  return --browser_count_ == 0;
}

int BrowserBook::MainBrowserId() const {
  std::lock_guard<std::mutex> hold(lock_);
  return main_browser_;
}

int BrowserBook::BrowserCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return browser_count_;
}

std::vector<int> BrowserBook::PopupBrowsers() const {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy, taken under the lock.
  return popups_;
}

}  // namespace Adapter
}  // namespace Qor
