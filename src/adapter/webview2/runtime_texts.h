#ifndef QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
#define QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_

// What the user is told when the page cannot be shown on Windows: the
// loader beside the program or the WebView2 runtime is missing, or the
// runtime could not start.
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
// The runtime is there but could not start; each is followed by the browser's data folder.
constexpr char kDataFolderDeniedText[] =
    "无法创建浏览器数据文件夹（没有写入权限）。请把本程序安装到当前用户可以写入的文件夹，或以有权限的用户运行。\n数据文件夹：";
constexpr char kDiskFullText[] = "磁盘空间不足，无法创建浏览器数据。请释放磁盘空间后重新启动本程序。\n数据文件夹：";
constexpr char kDataFolderInUseText[] =
    "浏览器数据文件夹正被另一个以不同设置运行的程序使用。请关闭它后重新启动本程序。\n数据文件夹：";
constexpr char kEngineFailedText[] = "浏览器引擎无法启动，错误代码 ";
constexpr char kRuntimeRepairText[] =
    "请重新启动本程序；如果问题仍然存在，请从 https://go.microsoft.com/fwlink/p/?LinkId=2124703 重新安装 WebView2 运行时。";

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_RUNTIME_TEXTS_H_
