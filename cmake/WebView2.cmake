# The WebView2 SDK for the Windows build, restored from NuGet by
# scripts/restore-webview2.sh. Without it the program is built without a
# browser engine (QOR_HAVE_WEBVIEW2 OFF) and says so.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/webview2/version.txt QOR_WEBVIEW2_VERSION LIMIT_COUNT 1)
# Not a cache entry: a new pinned version takes effect in an existing build folder.
set(QOR_WEBVIEW2_SDK
  "${PROJECT_SOURCE_DIR}/build/nuget/packages/microsoft.web.webview2/${QOR_WEBVIEW2_VERSION}/build/native")
if(EXISTS "${QOR_WEBVIEW2_SDK}/include/WebView2.h" AND EXISTS "${QOR_WEBVIEW2_SDK}/x86/WebView2Loader.dll")
  set(QOR_HAVE_WEBVIEW2 ON)
  message(STATUS "WebView2 SDK ${QOR_WEBVIEW2_VERSION}: the Windows program shows pages")
else()
  set(QOR_HAVE_WEBVIEW2 OFF)
  message(WARNING "No WebView2 SDK at ${QOR_WEBVIEW2_SDK} (scripts/restore-webview2.sh restores it): "
    "the Windows program is built WITHOUT a browser engine, and its engine tests are skipped")
endif()
