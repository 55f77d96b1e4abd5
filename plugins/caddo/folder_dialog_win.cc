#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>

#include "folder_dialog.h"
#include "platform/program_texts.h"
#include "platform/wide_text_win.h"

namespace caddo {

std::optional<std::u16string> ChooseFolder(const std::u16string& owner_title) {
  HWND owner = FindWindowW(L"SHELL", reinterpret_cast<const wchar_t*>(owner_title.c_str()));
  // The pool thread may have chosen its apartment already; the chooser works in either.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t display_name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = display_name;
  std::wstring instruction = platform::Utf8ToWide(platform::Texts().choose_folder);
  info.lpszTitle = instruction.c_str();
  info.ulFlags = BIF_RETURNFSANCESTORS;
  std::optional<std::u16string> chosen;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH] = {};
    // A virtual item without a file-system path counts as no choice.
    if (SHGetPathFromIDListW(item, path)) chosen = std::u16string(reinterpret_cast<const char16_t*>(path));
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

}  // namespace caddo
