/*
 * Asks a running copy to restore its window: connects to the restore socket and writes the request
 * once, without waiting for an answer.
 */
#include "platform/window_restore.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/logging.h"
#include "platform/restore_listener_posix.h"

namespace platform {

void SendRestoreRequest() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address = RestoreSocketAddress();
  // When connect fails nothing is sent, but the socket is still closed below.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    if (PeerIsThisUser(fd)) {
      ssize_t ignored = write(fd, kRestoreRequest, std::strlen(kRestoreRequest));
      (void)ignored;
    } else {
      LOG(WARNING) << "【platform::SendRestoreRequest】the restore name is held by another account's process; "
                      "nothing was sent";
    }
  }
  close(fd);
}

}  // namespace platform
