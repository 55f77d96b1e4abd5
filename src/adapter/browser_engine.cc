#include "adapter/browser_engine.h"

#include "adapter/client_handler.h"
#include "base2/text_convert.h"

namespace Qor {
namespace Adapter {

void BrowserEngine::SendResponse(const std::string& uid, std::u16string_view text) {
  PostToUiThread([this, uid, text = base2::Utf16ToUtf8(text)] {
    RequestRouter::Route route = handler_.RouteAnswer(uid);
    if (route.source) {
      DeliverToPage(route.source->browser, route.source->document, route.uid, text);
    } else if (handler_.book().HasMainBrowser()) {
      DeliverToPage(handler_.book().MainBrowserId(), 0, route.uid, text);
    }
  });
}

}  // namespace Adapter
}  // namespace Qor
