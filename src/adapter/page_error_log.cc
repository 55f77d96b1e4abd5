/*
 * Writes page errors and console lines through one LineBudget. Each line's text and source go
 * through base2::CutUtf8 with a limit of 1024, and the line number is added. The budget is charged
 * the size of the exact text that is written.
 */
#include "adapter/page_error_log.h"

#include <cstdio>
#include <cstring>

#include "base2/text_convert.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {
namespace {

std::string Shown(const std::string& text, const std::string& source, int line) {
  return base2::CutUtf8(text, 1024) + " (" + base2::CutUtf8(source, 1024) + ":" + std::to_string(line) + ")";
}

}  // namespace

void PageErrorLog::Write(const std::string& text, const std::string& source, int line) {
  std::string shown = Shown(text, source, line);
  // A refused line is dropped here, and the budget counts it for its next report.
  if (!budget_.Allow(shown.size())) return;
  LOG(ERROR) << "【PageErrorLog::Write】page error: " << shown;
}

void PageErrorLog::Echo(const char* level, const std::string& text, const std::string& source, int line) {
  std::string shown = Shown(text, source, line);
  if (!budget_.Allow(shown.size())) return;
  std::fprintf(stderr, "page console %s: %s\n", level, shown.c_str());
  // Only the exact level "error" also reaches the error log, in the same form Write uses. Every
  // other level is logged as INFO.
  if (std::strcmp(level, "error") == 0) {
    LOG(ERROR) << "【PageErrorLog::Write】page error: " << shown;  // as a run without --console logs it
  } else {
    LOG(INFO) << "【PageErrorLog::Echo】page console " << level << ": " << shown;
  }
}

}  // namespace Adapter
}  // namespace Qor
