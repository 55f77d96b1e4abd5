/*
 * Helpers for the WebView2 engine. They cover copying COM strings and applying view settings. They
 * include the environment options object the runtime queries for arguments, language, version and
 * custom schemes, and the browser command line built from EngineSettings. Other helpers turn
 * process failures, navigation errors and start-up HRESULTs into texts. Most functions query for
 * newer SDK interfaces and report less detail when the runtime lacks them. NavigationFailure sorts
 * a failed load into aborted, possible download, server error page or plain failure.
 */
#include "adapter/webview2/engine_parts_win.h"
#include "adapter/webview2/com_object_win.h"
#include "adapter/webview2/runtime_texts.h"

#include <cstdio>
#include <iterator>

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/program_texts.h"
#include "platform/wide_text_win.h"

namespace Qor {
namespace Adapter {

// Copies the text and its terminator into CoTaskMemAlloc memory, the allocator COM callers free
// out-strings with; an empty string still gets a one-character buffer.
HRESULT CopyOut(const std::wstring& text, LPWSTR* value) {
  if (!value) return E_POINTER;
  *value = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*value) return E_OUTOFMEMORY;
  wcscpy(*value, text.c_str());
  return S_OK;
}

// A null pointer gives an empty string rather than a conversion.
std::string Utf8(const wchar_t* text) { return text ? platform::WideToUtf8(text) : std::string(); }

std::string HresultText(HRESULT result) {
  char code[16];
  // Eight uppercase hex digits; for example, E_FAIL gives "0x80004005". The 16 bytes hold those 10
  // characters and the terminator.
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
  return code;
}

void ApplyViewSettings(ICoreWebView2* view, bool dev_tools) {
  ComPtr<ICoreWebView2Settings> settings;
  // If the settings cannot be fetched, the view keeps its defaults.
  if (FAILED(view->get_Settings(settings.GetAddressOf())) || !settings) return;
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreDefaultContextMenusEnabled(FALSE);  // no context menu, ever
  // Dev tools follow the caller's flag; the other switches here are fixed.
  settings->put_AreDevToolsEnabled(dev_tools);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsBuiltInErrorPageEnabled(FALSE);
  // Ctrl+wheel and Ctrl+plus do not zoom the page, as on Linux.
  settings->put_IsZoomControlEnabled(FALSE);
  // F5, Ctrl+R and the like: the page keeps its keys, the browser none.
  ComPtr<ICoreWebView2Settings3> more;
  // Settings3 is optional: on runtimes without it the browser's accelerator keys stay as they
  // were.
  if (SUCCEEDED(QOR_WV2_QUERY(ICoreWebView2Settings3, settings, more))) more->put_AreBrowserAcceleratorKeysEnabled(FALSE);
}

ULONG EnvironmentOptions::Release() {
  // The count is taken into a local before deletion, so nothing of the deleted object is read
  // afterwards.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT EnvironmentOptions::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown and the base options interface share one pointer; Options4 gets its own static_cast,
  // so the caller receives the matching subobject.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions)) {
    *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions4)) {
    *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Each successful query adds a reference the caller must release.
  AddRef();
  return S_OK;
}

// Each registration with a reference of its own, in an array the caller frees.
HRESULT EnvironmentOptions::GetCustomSchemeRegistrations(UINT32* count,
                                                         ICoreWebView2CustomSchemeRegistration*** registrations) {
  // Even with no schemes, one slot is allocated, so the array is non-null while count stays zero.
  if (!count || !registrations) return E_POINTER;
  *count = 0;
  *registrations = static_cast<ICoreWebView2CustomSchemeRegistration**>(
      CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*) * (schemes_.empty() ? 1 : schemes_.size())));
  if (!*registrations) return E_OUTOFMEMORY;
  // count advances with each stored pointer, so it always matches the filled entries.
  for (const auto& scheme : schemes_) {
    scheme->AddRef();
    (*registrations)[(*count)++] = scheme.Get();
  }
  return S_OK;
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) { return CopyOut(arguments_, value); }
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  // A null value is stored as an empty string, so the getter always has text to copy out.
  arguments_ = value ? value : L"";
  return S_OK;
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return CopyOut(language_, value); }
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) {
  language_ = value ? value : L"";
  return S_OK;
}
// Any runtime that has the interfaces the engine uses.
// The runtime compares it with its own version: the SDK's, as its own options class gives.
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return CopyOut(QOR_WEBVIEW2_TARGET_VERSION, value);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  // Single sign-on with the OS primary account is always reported off.
  if (!allow) return E_POINTER;
  *allow = FALSE;
  return S_OK;
}

// Joins the wanted switches with single spaces; for example, use_proxy false and automation true
// give "--no-proxy-server --remote-debugging-port=9222".
std::wstring BrowserArguments(const EngineSettings& settings) {
  std::wstring arguments;
  auto add = [&](bool wanted, const wchar_t* argument) {
    if (!wanted) return;
    if (!arguments.empty()) arguments += L" ";
    arguments += argument;
  };
  add(settings.ignore_certificate_errors, L"--ignore-certificate-errors");
  add(!settings.use_proxy, L"--no-proxy-server");
  // Either file-URL access setting turns on the same single switch.
  add(settings.file_access_from_file_urls || settings.universal_access_from_file_urls,
      L"--allow-file-access-from-files");
  // --automation: the DevTools protocol on the loopback, for msedgedriver.
  add(settings.automation, L"--remote-debugging-port=9222");
  return arguments;
}

std::string DocumentsFolder() {
  PWSTR path = nullptr;
  std::string folder;
  // On failure the folder stays empty; the path is freed either way, and CoTaskMemFree accepts
  // null.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = Utf8(path);
  CoTaskMemFree(path);
  return folder;
}

std::string ProcessExitText(ICoreWebView2ProcessFailedEventArgs* args) {
  // Reason names indexed by the runtime's reason value; a value outside the table prints "for
  // another reason" instead.
  static const char* const kReasons[] = {"unexpectedly", "unresponsive", "terminated", "crashed",
                                         "failed to launch", "out of memory", "profile deleted"};
  std::string text = "ended";
  ComPtr<ICoreWebView2ProcessFailedEventArgs2> more;
  // Without ProcessFailedEventArgs2, the text is just "ended".
  if (FAILED(QOR_WV2_QUERY(ICoreWebView2ProcessFailedEventArgs2, args, more))) return text;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  int exit_code = 0;
  more->get_Reason(&reason);
  more->get_ExitCode(&exit_code);
  char details[96];
  // For example, index 3 with exit code 5 gives "ended (crashed, exit code 0x00000005"; the
  // closing parenthesis is added last, after any module path.
  std::snprintf(details, sizeof(details), " (%s, exit code 0x%08X",
                reason >= 0 && reason < static_cast<int>(std::size(kReasons)) ? kReasons[reason] : "for another reason",
                static_cast<unsigned>(exit_code));
  text += details;
  ComPtr<ICoreWebView2ProcessFailedEventArgs3> module;
  SdkString path;
  // The module path is added only when Args3 exists and returns a non-empty path.
  if (SUCCEEDED(QOR_WV2_QUERY(ICoreWebView2ProcessFailedEventArgs3, args, module)) &&
      SUCCEEDED(module->get_FailureSourceModulePath(path.out())) && path.get() && *path.get()) {
    text += ", module " + path.utf8();
  }
  return text + ")";
}

std::string WebErrorText(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  // Known statuses map to their enum names; anything else, including the authentication statuses,
  // gives "UNKNOWN".
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT: return "CERTIFICATE_COMMON_NAME_IS_INCORRECT";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED: return "CERTIFICATE_EXPIRED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS: return "CLIENT_CERTIFICATE_CONTAINS_ERRORS";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED: return "CERTIFICATE_REVOKED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID: return "CERTIFICATE_IS_INVALID";
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE: return "SERVER_UNREACHABLE";
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT: return "TIMEOUT";
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE: return "ERROR_HTTP_INVALID_SERVER_RESPONSE";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED: return "CONNECTION_ABORTED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET: return "CONNECTION_RESET";
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED: return "DISCONNECTED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return "CANNOT_CONNECT";
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED: return "HOST_NAME_NOT_RESOLVED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: return "OPERATION_CANCELED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED: return "REDIRECT_FAILED";
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR: return "UNEXPECTED_ERROR";
    default: return "UNKNOWN";
  }
}


std::string StartFailureText(HRESULT result, const std::string& data_folder) {
  // The codes CreateCoreWebView2EnvironmentWithOptions and
  // CreateCoreWebView2Controller document.
  const platform::ProgramTexts& texts = platform::Texts();
  // E_ABORT gives an empty text; the data-folder codes append the folder path, and any other code
  // gets the generic text, its hex code and the repair hint on a new line.
  switch (result) {
    case E_ABORT:
      return std::string();
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
      return texts.runtime_missing;
    case E_ACCESSDENIED:
      return std::string(texts.data_folder_denied) + data_folder;
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      return std::string(texts.too_many_runtimes) + data_folder;
    case HRESULT_FROM_WIN32(ERROR_INVALID_STATE):
      return std::string(texts.data_folder_in_use) + data_folder;
    default:
      return std::string(texts.engine_failed) + HresultText(result) + "\n" + texts.runtime_repair;
  }
}

std::optional<LoadFailure> NavigationFailure(ICoreWebView2NavigationCompletedEventArgs* args, const std::string& uri) {
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // success starts as TRUE, so a failed IsSuccess call counts as a successful navigation.
  args->get_IsSuccess(&success);
  args->get_WebErrorStatus(&status);
  if (success) return std::nullopt;
  int http_status = 0;
  ComPtr<ICoreWebView2NavigationCompletedEventArgs2> args2;
  // http_status stays 0 when Args2 is missing or no response arrived.
  if (SUCCEEDED(QOR_WV2_QUERY(ICoreWebView2NavigationCompletedEventArgs2, args, args2))) {
    args2->get_HttpStatusCode(&http_status);
  }
  // Starts as kFailed with the status number and name; the branches below only reclassify it.
  LoadFailure failure{LoadFailure::Kind::kFailed, static_cast<int>(status), WebErrorText(status), uri};
  // CONNECTION_ABORTED after a response came (HTTP 200: window.stop() during
  // the load): the page stays; without one, it may have become a download.
  bool answered = http_status >= 200 && http_status < 400;
  bool aborted = status == COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
  // For example, CONNECTION_ABORTED with HTTP 200 becomes kAborted, with HTTP 0 kMaybeDownload;
  // HTTP 404 with any status but OPERATION_CANCELED becomes kServerPage.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED || (aborted && answered)) {
    failure.kind = LoadFailure::Kind::kAborted;
  } else if (aborted && http_status == 0) {
    failure.kind = LoadFailure::Kind::kMaybeDownload;
  } else if (http_status >= 400 ||
             status == COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED ||
             status == COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED) {
    failure.kind = LoadFailure::Kind::kServerPage;
  }
  return failure;
}

std::optional<std::string> ChooseZipFile(HWND owner) {
  // The buffer for the chosen path; its length in wide characters is passed as nMaxFile.
  wchar_t path[32768] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  // A display name and pattern pair; the literal's own terminator supplies the second NUL that
  // ends the list.
  dialog.lpstrFilter = L".zip\0*.zip\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(std::size(path));
  dialog.lpstrTitle = L"Open";
  // The current folder stays: pool threads resolve relative paths against it.
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  // Cancel and a dialog error both return nullopt.
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return Utf8(path);
}

// Collects the source URL of each frame in the failed process; the list is empty when Args2 is
// missing or getting the collection or its iterator fails.
std::vector<std::string> FailedFrameSources(ICoreWebView2ProcessFailedEventArgs* args) {
  std::vector<std::string> sources;
  ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
  ComPtr<ICoreWebView2FrameInfoCollection> infos;
  ComPtr<ICoreWebView2FrameInfoCollectionIterator> at;
  if (FAILED(QOR_WV2_QUERY(ICoreWebView2ProcessFailedEventArgs2, args, args2)) ||
      FAILED(args2->get_FrameInfosForFailedProcess(infos.GetAddressOf())) || !infos ||
      FAILED(infos->GetIterator(at.GetAddressOf())) || !at)
    return sources;
  BOOL more = FALSE;
  // get_HasCurrent primes the loop and MoveNext updates more; a frame whose info or source cannot
  // be read is skipped.
  for (at->get_HasCurrent(&more); more; at->MoveNext(&more)) {
    ComPtr<ICoreWebView2FrameInfo> info;
    SdkString source;
    if (SUCCEEDED(at->GetCurrent(info.GetAddressOf())) && info && SUCCEEDED(info->get_Source(source.out())))
      sources.push_back(source.utf8());
  }
  return sources;
}

}  // namespace Adapter
}  // namespace Qor
