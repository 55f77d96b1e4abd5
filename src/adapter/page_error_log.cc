#include "adapter/page_error_log.h"

#include "base2/text_convert.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

void PageErrorLog::Write(const std::string& text, const std::string& source, int line) {
  if (!budget_.Allow()) return;
  LOG(ERROR) << "【PageErrorLog::Write】page error: " << base2::CutUtf8(text, 1024) << " ("
             << base2::CutUtf8(source, 1024) << ":" << line << ")";
}

}  // namespace Adapter
}  // namespace Qor
