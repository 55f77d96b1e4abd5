#ifndef QOR_ADAPTER_LOAD_FAILURE_H_
#define QOR_ADAPTER_LOAD_FAILURE_H_

#include <string>

// A load that failed, and whether the error page takes its place, apart
// from any engine. Thread-safe.
namespace Qor {
namespace Adapter {

// A load that did not end in a document of its own, as the binding maps
// its engine's report.
struct LoadFailure {
  enum class Kind {
    kFailed,      // nothing came: the error page takes its place
    kAborted,     // another navigation or a download took over: the page stays
    kServerPage,  // the server answered with an error status and a page of its own: it stays
    // Ended without an answer the way a load that became a download ends,
    // whose start the engine may report only afterwards: the error page
    // unless a download of its address starts (BrowserEngine::kDownloadGrace).
    kMaybeDownload,
  };
  Kind kind = Kind::kFailed;
  int code = 0;
  std::string text;
  std::string url;  // the failed address as the engine gives it
};

// A failed load shows the error page (a possible download's once it is
// known to be none), unless its page stays (aborted, or the server's own
// page), or the error page itself is what failed (no
// endless loop; addresses compared with their escapes decoded).
bool ShowErrorPageFor(const LoadFailure& failure, const std::string& error_page_url);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_LOAD_FAILURE_H_
