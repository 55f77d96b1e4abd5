/*
 * Gives the engine settings' network choices to a context's data manager: TLS errors are ignored
 * only when asked, and the proxy is turned off when use_proxy is off. Cookies go to an SQLite file
 * in the cache folder when session cookies persist, and are always accepted.
 */
#include "adapter/webkit/network_settings.h"

#include "base2/file_path.h"

namespace Qor {
namespace Adapter {

void ApplyNetworkSettings(WebKitWebContext* context, const EngineSettings& settings) {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
  if (settings.ignore_certificate_errors) {
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  }
  // With use_proxy on nothing is set, so the data manager keeps its own proxy setting.
  if (!settings.use_proxy) {
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  }
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data);
  if (settings.persist_session_cookies) {
    std::string store = base2::JoinPath(settings.cache_dir, "cookies.sqlite");
    webkit_cookie_manager_set_persistent_storage(cookies, store.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
}

}  // namespace Adapter
}  // namespace Qor
