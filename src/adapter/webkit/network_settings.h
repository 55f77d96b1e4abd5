#ifndef QOR_ADAPTER_WEBKIT_NETWORK_SETTINGS_H_
#define QOR_ADAPTER_WEBKIT_NETWORK_SETTINGS_H_

#include <webkit2/webkit2.h>

#include "adapter/engine_settings.h"

namespace Qor {
namespace Adapter {

// The settings' TLS errors, proxy and cookies, given to `context`'s website
// data manager. Giving them starts the network process.
void ApplyNetworkSettings(WebKitWebContext* context, const EngineSettings& settings);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_NETWORK_SETTINGS_H_
