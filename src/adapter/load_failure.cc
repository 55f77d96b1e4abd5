#include "adapter/load_failure.h"

#include <cctype>
#include <string>

namespace Qor {
namespace Adapter {

namespace {

// "%2F" and the like read back as bytes, so that two spellings of one address compare equal.
std::string Unescaped(const std::string& url) {
  std::string plain;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      plain += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      plain += url[i];
    }
  }
  return plain;
}

}  // namespace

bool ShowErrorPageFor(const LoadFailure& failure, const std::string& error_page_url) {
  if (failure.kind != LoadFailure::Kind::kFailed && failure.kind != LoadFailure::Kind::kMaybeDownload) return false;
  return Unescaped(failure.url) != Unescaped(error_page_url);
}

}  // namespace Adapter
}  // namespace Qor
