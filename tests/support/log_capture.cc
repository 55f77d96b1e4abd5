#include "support/log_capture.h"

#include "base2/text_convert.h"
#include "platform/logging.h"
#include "platform/system_text.h"

namespace testsupport {

LogCapture::LogCapture() : path_(dir_.Child("capture.log")) { logging::InitLogging(path_); }

LogCapture::~LogCapture() { logging::CloseLogFile(); }

// As UTF-8, whatever the system text is.
std::string LogCapture::Contents() const { return platform::SystemToUtf8(ReadFile(path_)); }

}  // namespace testsupport
