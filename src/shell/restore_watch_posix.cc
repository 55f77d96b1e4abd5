#include "shell/restore_watch_posix.h"

#include <glib-unix.h>
#include <unistd.h>

#include "platform/restore_listener_posix.h"

namespace shell {
namespace {

// A connected client: heard when it writes, dropped after a second of
// silence. The main loop never waits for it: any local process can connect.
struct Client {
  int fd;
  GtkWindow* window;
  guint reader = 0;
  guint timer = 0;
};

void Drop(Client* client) {
  if (client->reader) g_source_remove(client->reader);
  if (client->timer) g_source_remove(client->timer);
  close(client->fd);
  delete client;
}

gboolean OnClientReadable(gint, GIOCondition, gpointer data) {
  auto* client = static_cast<Client*>(data);
  if (platform::ReadRestoreRequest(client->fd)) {
    gtk_window_deiconify(client->window);
    gtk_window_present(client->window);
  }
  client->reader = 0;  // this source ends by returning G_SOURCE_REMOVE
  Drop(client);
  return G_SOURCE_REMOVE;
}

gboolean OnClientSilent(gpointer data) {
  auto* client = static_cast<Client*>(data);
  client->timer = 0;
  Drop(client);
  return G_SOURCE_REMOVE;
}

gboolean OnRestoreRequest(gint fd, GIOCondition, gpointer data) {
  int accepted = platform::AcceptRestoreClient(fd);
  if (accepted < 0) return G_SOURCE_CONTINUE;
  auto* client = new Client{accepted, GTK_WINDOW(data)};
  client->reader = g_unix_fd_add(accepted, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &OnClientReadable,
                                 client);
  client->timer = g_timeout_add(1000, &OnClientSilent, client);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool WatchRestoreRequests(GtkWindow* window) {
  int fd = platform::ListenForRestoreRequests();
  if (fd < 0) return false;
  g_unix_fd_add(fd, G_IO_IN, &OnRestoreRequest, window);
  return true;
}

}  // namespace shell
