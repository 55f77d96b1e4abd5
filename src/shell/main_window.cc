/*
 * Platform-neutral arithmetic for placing the main window and choosing how it is first shown.
 */
#include "shell/main_window.h"

namespace shell {

Point CenteredPosition(const Rect& reference, int width, int height, const Rect& screen) {
  Point position{reference.left + (reference.width() - width) / 2, reference.top + (reference.height() - height) / 2};
  if (position.x < screen.left) position.x = screen.left;
  if (position.y < screen.top) position.y = screen.top;
  // Example: reference 0..1920, width 2000 gives x = -40, raised to 0 by the left check, then 1920
  // - 2000 = -80 here.
  if (position.x + width > screen.right) position.x = screen.right - width;
  if (position.y + height > screen.bottom) position.y = screen.bottom - height;
  return position;
}

ShowMode ChooseShowMode(const std::string& full_screen, const std::string& window_maximize) {
  // FullScreen "0" takes precedence over WindowMaximize; other values centre the window.
  if (full_screen == "0") return ShowMode::kFullScreen;
  if (window_maximize == "1") return ShowMode::kMaximized;
  return ShowMode::kCentered;
}

}  // namespace shell
