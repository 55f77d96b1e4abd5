#include "adapter/origin_policy.h"

#include <cctype>
#include <sstream>

namespace Qor {
namespace Adapter {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

}  // namespace

std::string OriginOf(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = Lower(url.substr(0, colon));
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
  }
  if (scheme == "file") return "file";
  if (url.compare(colon + 1, 2, "//") != 0) return "";
  size_t start = colon + 3;
  std::string authority = url.substr(start, url.find_first_of("/?#\\", start) - start);
  authority = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  std::string host = authority, port;
  size_t port_colon = authority.rfind(':');
  if (port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
    if (port.find_first_not_of("0123456789") != std::string::npos) return "";
    while (port.size() > 1 && port[0] == '0') port.erase(0, 1);
  }
  if (host.empty()) return "";
  std::string origin = scheme + "://" + Lower(host);
  if (!port.empty() && port != DefaultPort(scheme)) origin += ":" + port;
  return origin;
}

OriginPolicy::OriginPolicy(const std::string& listed) {
  std::istringstream words(listed);
  std::string word;
  while (words >> word) {
    restricted_ = true;
    std::string origin = OriginOf(Lower(word) == "file" ? "file:" : word);
    if (!origin.empty()) origins_.insert(origin);
  }
}

}  // namespace Adapter
}  // namespace Qor
