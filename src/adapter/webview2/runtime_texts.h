#ifndef QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
#define QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_

// Where the Windows program finds its engine, and where the user gets it
// (the texts it shows are platform::Texts()'s).
namespace Qor {
namespace Adapter {

constexpr char kLoaderFile[] = "WebView2Loader.dll";
// Microsoft's page for the Evergreen runtime's installer.
constexpr char kRuntimeDownloadUrl[] = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
