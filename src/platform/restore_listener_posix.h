#ifndef QOR_PLATFORM_RESTORE_LISTENER_POSIX_H_
#define QOR_PLATFORM_RESTORE_LISTENER_POSIX_H_

// Linux only. The running copy listens on an abstract Unix socket named for
// this user and executable; the kernel removes the name when the process
// ends, however it ends, so no stale name can mislead a later start. Any
// account may bind an abstract name, so both ends check that the other is a
// process of this user (SO_PEERCRED) and log one that is not.
#include <sys/un.h>

namespace platform {

constexpr char kRestoreRequest[] = "restore";

sockaddr_un RestoreSocketAddress();

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool PeerIsThisUser(int fd);

// A listening socket, or -1 when another copy listens already.
int ListenForRestoreRequests();

// Accepts one connection on `listen_fd` without waiting: the client's
// socket (non-blocking), or -1 (also for another account's process).
int AcceptRestoreClient(int listen_fd);
// Reads what a client sent, without waiting; true when it asked to restore.
bool ReadRestoreRequest(int client_fd);

}  // namespace platform

#endif  // QOR_PLATFORM_RESTORE_LISTENER_POSIX_H_
