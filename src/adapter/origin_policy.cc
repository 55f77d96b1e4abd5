/*
 * Parses addresses into origins by hand and builds, from the BridgeOrigins text, a map from each
 * origin to the module keys it may call. OriginOf deals with the scheme, blob: nesting, user
 * information, bracketed IPv6 hosts and default ports. EntryOrigin is stricter: it accepts only an
 * entry that names an origin and nothing more, then reuses OriginOf. The constructor merges
 * duplicate entries and records unusable ones in problems_. After construction the object is only
 * read.
 */
#include "adapter/origin_policy.h"

#include <cctype>
#include <optional>
#include <sstream>

#include "base2/file_path.h"

namespace Qor {
namespace Adapter {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A port equal to this is left out of an origin. An empty result means the scheme has no default,
// so any port is kept.
std::string DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

// The origin an entry names, or nothing when it names none exactly: a path,
// a query or user information would make the entry mean something else.
std::optional<std::string> EntryOrigin(const std::string& text) {
  std::string lower = Lower(text);
  // The bare spellings of file are accepted here, before the "://" check would refuse them.
  if (lower == "file" || lower == "file:" || lower == "file://" || lower == "file:///") return std::string("file");
  size_t start = lower.find("://");
  if (start == std::string::npos) return std::nullopt;
  std::string authority = lower.substr(start + 3);
  if (!authority.empty() && authority.back() == '/') authority.pop_back();
  if (authority.find_first_of("/?#@\\") != std::string::npos) return std::nullopt;
  std::string origin = OriginOf(lower);
  if (origin.empty() || origin == "file") return std::nullopt;
  // A port no address can have would match nothing.
  size_t host = origin.find("://") + 3;
  size_t colon = origin.rfind(':');
  // The colon must come after the host starts and must have no ']' after it, which would make it
  // part of an IPv6 host such as [::1].
  if (colon != std::string::npos && colon >= host && origin.find(']', colon) == std::string::npos) {
    std::string port = origin.substr(colon + 1);
    // Checking the length first keeps stoul from overflowing. For example ":99999" is refused and
    // ":8080" is kept.
    if (port.size() > 5 || std::stoul(port) > 65535) return std::nullopt;
  }
  return origin;
}

}  // namespace

std::string OriginOf(const std::string& url) {
  size_t colon = url.find(':');
  // No colon, or a colon in first place, means there is no scheme.
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = Lower(url.substr(0, colon));
  for (char c : scheme) {
    // Any scheme character other than letters, digits, '+', '-' and '.' makes the address opaque.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
  }
  if (scheme == "file") return "file";
  // A blob: address carries its creator's origin when that is an http(s)
  // one (the URL standard's rule); any other is opaque.
  if (scheme == "blob") {
    std::string inner = url.substr(colon + 1);
    std::string inner_scheme = Lower(inner.substr(0, inner.find(':')));
    return inner_scheme == "http" || inner_scheme == "https" ? OriginOf(inner) : "";
  }
  // Addresses without "//" after the scheme, such as about:blank or data:, are opaque.
  if (url.compare(colon + 1, 2, "//") != 0) return "";
  size_t start = colon + 3;
  // The authority ends at the first '/', '?', '#' or backslash. When there is none, npos minus
  // start still takes the rest.
  std::string authority = url.substr(start, url.find_first_of("/?#\\", start) - start);
  // User information up to the last '@' is dropped.
  authority = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  std::string host = authority, port;
  size_t port_colon = authority.rfind(':');
  // A colon inside brackets belongs to an IPv6 host, so it only splits off a port when no ']'
  // follows it.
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

std::string HomeOriginOf(const std::string& home_url) {
  // A local file path is checked first, since "C:\..." would otherwise read as scheme "c".
  return base2::IsLocalFilePath(home_url) ? "file" : OriginOf(home_url);
}

OriginPolicy::OriginPolicy(const std::string& listed, const std::string& home_url) {
  std::istringstream words(listed);
  std::string word;
  bool any = false;
  while (words >> word) {
    any = true;
    // An asterisk still counts as an entry, so the home-page default below is not added.
    if (word == "*") {
      everyone_ = true;
      continue;
    }
    size_t equals = word.find('=');
    // Without '=', find returns npos and substr takes the whole word.
    std::optional<std::string> origin = EntryOrigin(word.substr(0, equals));
    if (!origin) {
      problems_.push_back("\"" + word + "\" is not an origin (scheme://host[:port] or file); ignored");
      continue;
    }
    std::optional<std::set<std::string>> modules;
    if (equals != std::string::npos) {
      modules.emplace();
      std::istringstream keys(word.substr(equals + 1));
      std::string key;
      while (std::getline(keys, key, ',')) {
        // Empty keys from doubled or trailing commas are skipped. "x=" therefore gives an empty
        // set, which allows no module at all.
        if (!key.empty()) modules->insert(Lower(key));
      }
    }
    auto [entry, added] = origins_.emplace(*origin, modules);
    if (!added) {
      // Two entries for one origin: it may call what either gives.
      if (!entry->second || !modules) {
        entry->second.reset();
      } else {
        entry->second->insert(modules->begin(), modules->end());
      }
    }
  }
  // This counts words, not accepted ones, so a list whose every entry was refused gets no home
  // default and leaves the policy with no origins.
  if (!any) {
    std::string home = HomeOriginOf(home_url);
    if (home.empty()) {
      problems_.push_back("the home page \"" + home_url + "\" has no origin of its own; no page gets the bridge");
    } else {
      origins_.emplace(home, std::nullopt);
    }
  }
}

bool OriginPolicy::Allows(const std::string& origin) const {
  // An empty origin can only pass through everyone_, never through the map.
  return everyone_ || (!origin.empty() && origins_.count(origin) > 0);
}

bool OriginPolicy::AllowsModule(const std::string& origin, const std::string& plugin_key) const {
  if (everyone_) return true;
  auto entry = origins_.find(origin);
  if (origin.empty() || entry == origins_.end()) return false;
  // The key is lowered here as it was at insertion.
  return !entry->second || entry->second->count(Lower(plugin_key)) > 0;
}

std::string OriginPolicy::Describe() const {
  if (everyone_) return "*";
  std::string text;
  for (const auto& [origin, modules] : origins_) {
    if (!text.empty()) text += " ";
    text += origin;
    if (!modules) continue;
    text += "=";
    bool first = true;
    for (const std::string& key : *modules) {
      text += (first ? "" : ",") + key;
      first = false;
    }
  }
  return text.empty() ? "(none)" : text;
}

std::vector<std::string> OriginPolicy::AllowedOrigins() const {
  std::vector<std::string> origins;
  // The result comes sorted from the map. It is empty when only "*" was given.
  for (const auto& [origin, modules] : origins_) origins.push_back(origin);
  return origins;
}

}  // namespace Adapter
}  // namespace Qor
