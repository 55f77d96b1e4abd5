#ifndef QOR_SHELL_WINDOW_CLASS_POSIX_H_
#define QOR_SHELL_WINDOW_CLASS_POSIX_H_

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace shell {

// WM_CLASS of every window: the class "SHELL", which a second copy and the
// tests look for, and as the instance name the app's own id where its
// launcher gives one (QOR_APP_ID, a Debian package name), which its desktop
// entry's StartupWMClass names: the desktop then shows the app's name and
// icon for the window, not one shared by every app. Set before the display
// opens (whoever opens it first).
inline void SetWindowClassNames() {
  const char* id = std::getenv("QOR_APP_ID");
  bool usable = id && *id && std::strlen(id) <= 64 &&
                std::strspn(id, "abcdefghijklmnopqrstuvwxyz0123456789+.-") == std::strlen(id);
  g_set_prgname(usable ? id : "SHELL");
  gdk_set_program_class("SHELL");
}

}  // namespace shell

#endif  // QOR_SHELL_WINDOW_CLASS_POSIX_H_
