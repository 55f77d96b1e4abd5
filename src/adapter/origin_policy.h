#ifndef QOR_ADAPTER_ORIGIN_POLICY_H_
#define QOR_ADAPTER_ORIGIN_POLICY_H_

#include <set>
#include <string>

namespace Qor {
namespace Adapter {

// The origin of an address: "file" for file: addresses,
// "scheme://host[:port]" (lower case, the scheme's default port left out)
// for addresses with a host, and "" (an opaque origin: about:blank, data:,
// anything unparsable) otherwise.
std::string OriginOf(const std::string& url);

// Which pages get the bridge, from shell.ini's BridgeOrigins: a
// space-separated list of origins and the word "file". Without a list every
// page does. A list none of whose entries is an origin lets no page in.
// Immutable once made; thread-safe.
class OriginPolicy {
 public:
  OriginPolicy() = default;
  explicit OriginPolicy(const std::string& listed);

  bool restricted() const { return restricted_; }
  bool Allows(const std::string& origin) const { return !restricted_ || Lists(origin); }
  bool Lists(const std::string& origin) const { return !origin.empty() && origins_.count(origin) > 0; }

 private:
  bool restricted_ = false;
  std::set<std::string> origins_;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_ORIGIN_POLICY_H_
