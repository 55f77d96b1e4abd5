/*
 * Lists and changes the primary display's resolution through the Win32 display settings calls.
 */
#include <windows.h>

#include <algorithm>

#include "machine.h"

namespace setting {

Resolution CurrentResolution() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

std::vector<Resolution> DisplayModes() {
  std::vector<Resolution> modes;
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  // Mode indices are counted up until the call fails. Sizes that repeat across colour depths or
  // frequencies are kept once.
  for (DWORD number = 0; EnumDisplaySettingsA(nullptr, number, &mode); ++number) {
    Resolution size{static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight)};
    if (std::find(modes.begin(), modes.end(), size) == modes.end()) modes.push_back(size);
  }
  return modes;
}

void ChangeResolution(int width, int height) {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  // Starting from the current settings keeps the other fields as they are. dmFields limits the
  // change to the size, and flag 0 makes it dynamic. The result is not checked.
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  ChangeDisplaySettingsA(&mode, 0);
}

}  // namespace setting
