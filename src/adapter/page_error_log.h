#ifndef QOR_ADAPTER_PAGE_ERROR_LOG_H_
#define QOR_ADAPTER_PAGE_ERROR_LOG_H_

// A page's console errors and uncaught exceptions, written to the log for
// the app's developer, whatever the engine: within a LineBudget, each cut
// at 1 KiB.
#include <string>

#include "adapter/line_budget.h"

namespace Qor {
namespace Adapter {

class PageErrorLog {
 public:
  void Write(const std::string& text, const std::string& source, int line);

 private:
  LineBudget budget_{"page errors"};
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_PAGE_ERROR_LOG_H_
