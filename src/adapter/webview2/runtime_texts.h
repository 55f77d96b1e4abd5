#ifndef QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
#define QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_

// What the user is told when the page cannot be shown on Windows: the
// loader beside the program or the WebView2 runtime is missing.
namespace Qor {
namespace Adapter {

constexpr char kLoaderFile[] = "WebView2Loader.dll";
// Microsoft's page for the Evergreen runtime's installer.
constexpr char kRuntimeDownloadUrl[] = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";
constexpr char kRuntimeCaption[] = "无法显示页面";
constexpr char kRuntimeMissingText[] =
    "本程序需要 Microsoft Edge WebView2 运行时，这台电脑上没有找到它（或版本过旧）。\n"
    "请从 https://go.microsoft.com/fwlink/p/?LinkId=2124703 下载并安装后，重新启动本程序。";
constexpr char kLoaderMissingText[] = "程序文件夹中缺少 WebView2Loader.dll，请重新安装本程序。";
constexpr char kLoaderBrokenText[] = "程序文件夹中的 WebView2Loader.dll 已损坏，请重新安装本程序。";

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
