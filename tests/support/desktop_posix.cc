/*
 * Drives a GTK window named and classed "SHELL" for the shell's restore watch, and opens silent
 * connections to the restore listener. The window is shown while the watch attaches, then hidden
 * before ready is called. A main loop then runs until the window's "show" signal or the timeout,
 * and the window's visibility gives the result.
 */
#include <gtk/gtk.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/restore_listener_posix.h"
#include "shell/restore_watch_posix.h"
#include "support/desktop.h"

namespace testsupport {
namespace {

gboolean StopLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

bool ShowShellWindowUntilRestored(const std::function<void()>& ready, int timeout_ms) {
  g_set_prgname("SHELL");
  gdk_set_program_class("SHELL");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "test window");
  gtk_widget_show(window);
  if (!shell::WatchRestoreRequests(GTK_WINDOW(window))) return false;
  gtk_widget_hide(window);
  ready();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(window, "show", G_CALLBACK(StopLoop), loop);
  // The "show" signal and this timeout both call StopLoop, and whichever fires first quits the
  // loop. G_SOURCE_REMOVE stops the timeout from firing again.
  g_timeout_add(static_cast<guint>(timeout_ms), &StopLoop, loop);
  g_main_loop_run(loop);
  bool restored = gtk_widget_get_visible(window);
  gtk_widget_destroy(window);
  return restored;
}

bool DismissMessageBox(const std::string& caption, int timeout_ms) {
  // The limit is whole seconds plus one, so 2500 ms gives "timeout 3". The --sync search then
  // cannot outlast the caller's limit by more than a second.
  std::string command = "timeout " + std::to_string(timeout_ms / 1000 + 1) + " xdotool search --sync --name '" +
                        caption + "' windowfocus --sync key --clearmodifiers Return >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

int ConnectSilentlyToRestoreListener() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = platform::RestoreSocketAddress();
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void CloseConnection(int connection) {
  if (connection >= 0) close(connection);
}

}  // namespace testsupport
