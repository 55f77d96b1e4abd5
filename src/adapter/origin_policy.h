#ifndef QOR_ADAPTER_ORIGIN_POLICY_H_
#define QOR_ADAPTER_ORIGIN_POLICY_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Qor {
namespace Adapter {

// The origin of an address: "file" for file: addresses,
// "scheme://host[:port]" (lower case, the scheme's default port left out)
// for addresses with a host, a blob: address's creator's origin (which the
// address carries), and "" (an opaque origin: about:blank, data:, anything
// unparsable) otherwise.
std::string OriginOf(const std::string& url);

// The origin of the home page as shell.ini's URL gives it: a file path
// (absolute, "C:\..." or "/...") is "file", an address its origin.
std::string HomeOriginOf(const std::string& home_url);

// Which pages get the bridge and which modules each may call, from
// shell.ini's BridgeOrigins and the home page:
//  - no entries: the home page's origin only, every module;
//  - "*": every frame of every origin (opaque ones too), every module;
//  - otherwise the listed origins only. An entry is an origin or the word
//    "file", optionally followed by "=" and the module keys it may call
//    ("https://cdn.example.com=vistel,setting"); without "=" every module.
// Entries are separated by white space. An entry that is not an origin is
// reported in problems() and ignored, never shortened into another origin.
// Immutable once made; thread-safe.
class OriginPolicy {
 public:
  // Lets nobody in.
  OriginPolicy() = default;
  OriginPolicy(const std::string& listed, const std::string& home_url);

  bool everyone() const { return everyone_; }
  // Whether documents of `origin` get the bridge ("" is an opaque origin).
  bool Allows(const std::string& origin) const;
  // Whether a document of `origin` may call module `plugin_key` (compared
  // without regard to ASCII case, as the module's file name would be found
  // on Windows).
  bool AllowsModule(const std::string& origin, const std::string& plugin_key) const;

  // One text per entry that could not be used, for the log.
  const std::vector<std::string>& problems() const { return problems_; }
  // The allowed origins, for the log ("*" for everyone).
  std::string Describe() const;
  // The listed origins ("file" and "scheme://host[:port]"), sorted.
  std::vector<std::string> AllowedOrigins() const;

 private:
  bool everyone_ = false;
  // Origin -> its modules (lower case); none: every module.
  std::map<std::string, std::optional<std::set<std::string>>> origins_;
  std::vector<std::string> problems_;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_ORIGIN_POLICY_H_
