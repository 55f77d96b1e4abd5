#include "adapter/page_error_log.h"

#include "base2/text_convert.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

void PageErrorLog::Write(const std::string& text, const std::string& source, int line) {
  auto now = std::chrono::steady_clock::now();
  if (now - second_ >= std::chrono::seconds(1)) {
    if (left_out_ > 0) LOG(WARNING) << "【PageErrorLog::Write】" << left_out_ << " page errors left out";
    second_ = now;
    written_ = left_out_ = 0;
  }
  if (++written_ > kPerSecond) {
    ++left_out_;
    return;
  }
  LOG(ERROR) << "【PageErrorLog::Write】page error: " << base2::CutUtf8(text, 1024) << " ("
             << base2::CutUtf8(source, 1024) << ":" << line << ")";
}

}  // namespace Adapter
}  // namespace Qor
