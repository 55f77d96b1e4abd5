#ifndef QOR_ADAPTER_PAGE_SCRIPT_CONFIG_H_
#define QOR_ADAPTER_PAGE_SCRIPT_CONFIG_H_

// What the page side of the bridge (page_bridge.js) is given at start,
// whatever the engine: which origins get the bridge, the program's folder
// and getAppConfig's text. Both engines answer getExePath and getAppConfig
// synchronously from these, so they are worked out once, by the host.
#include <optional>
#include <string>

#include "adapter/origin_policy.h"
#include "base2/json_util.h"

namespace Qor {
namespace Adapter {

// The page's configuration: packages/app.json below `exe_dir` (a UTF-8
// byte-order mark skipped) with the start-up options merged in, as compact
// JSON. Nothing when a text does not give a JSON object; each failure writes
// its FATAL line ("Check failed: root_A. " ...), and the process goes on.
std::optional<std::string> MergedAppConfig(const std::string& exe_dir, const std::string& startup_options);

// getAppConfig's text for this run. An app without packages/app.json has no
// configuration (an information line, not a failure: no page has asked for
// one yet); otherwise MergedAppConfig's.
std::optional<std::string> AppConfigAtStart(const std::string& exe_dir, const std::string& startup_options);

// page_bridge.js's `config`: {origins: [...] or "*", exePath, appConfig (or
// null), bytesUrl, maxBytes}.
base2::Json PageScriptConfig(const OriginPolicy& policy, const std::string& exe_dir,
                             const std::optional<std::string>& app_config);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_PAGE_SCRIPT_CONFIG_H_
