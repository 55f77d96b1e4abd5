/*
 * Lets the running copy take restore requests from a later start over a Unix stream socket with a
 * per-user abstract name. A failed bind or listen means the name is held, and a probe connection
 * checks whose it is. Clients are then accepted one at a time without blocking, other accounts'
 * are refused, and each client's text is checked against kRestoreRequest.
 */
#include "platform/restore_listener_posix.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/logging.h"
#include "platform/per_user_name.h"

namespace platform {

sockaddr_un RestoreSocketAddress() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string name = PerUserName("qor-shell-restore");
  // A leading NUL puts the name in the abstract namespace.
  std::memcpy(address.sun_path + 1, name.c_str(), std::min(name.size(), sizeof(address.sun_path) - 2));
  return address;
}

bool PeerIsThisUser(int fd) {
  ucred peer {};
  socklen_t size = sizeof(peer);
  // A failed query counts as another user.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

int ListenForRestoreRequests() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un address = RestoreSocketAddress();
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
    // An abstract name anyone may take: say so when another account took it.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        !PeerIsThisUser(probe)) {
      LOG(WARNING) << "【platform::RestoreListener】another account's process holds the restore name; a second "
                      "start cannot bring this window back";
    }
    if (probe >= 0) close(probe);
    close(fd);
    return -1;
  }
  return fd;
}

int AcceptRestoreClient(int listen_fd) {
  int client = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0 || PeerIsThisUser(client)) return client;
  LOG(WARNING) << "【platform::RestoreListener】a restore request from another account's process was refused";
  close(client);
  return -1;
}

bool ReadRestoreRequest(int client_fd) {
  char buffer[16] = {};
  ssize_t got = read(client_fd, buffer, sizeof(buffer) - 1);
  // At most 15 bytes are read into a zeroed buffer, so text that is longer, or arrives split over
  // reads, is not taken as a request.
  return got > 0 && std::strcmp(buffer, kRestoreRequest) == 0;
}

}  // namespace platform
