#ifndef QOR_ADAPTER_PAGE_ERROR_LOG_H_
#define QOR_ADAPTER_PAGE_ERROR_LOG_H_

// A page's console errors and uncaught exceptions, written to the log for
// the app's developer, whatever the engine: within a LineBudget, each cut
// at 1 KiB. In a development run every console message is echoed on
// standard error as well.
#include <string>

#include "adapter/line_budget.h"

namespace Qor {
namespace Adapter {

class PageErrorLog {
 public:
  void Write(const std::string& text, const std::string& source, int line);
  // A console message of any `level` ("log", "warn"...): standard error and the log.
  void Echo(const char* level, const std::string& text, const std::string& source, int line);

 private:
  LineBudget budget_{"page errors"};
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_PAGE_ERROR_LOG_H_
