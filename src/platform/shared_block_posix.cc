#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ios>

#include "platform/logging.h"

#include "platform/per_user_name.h"

// POSIX shared memory outlives its processes, so liveness comes from locks:
// every process that holds the block keeps a read lock on its first byte
// (the creator a write lock until it has written). A block nobody locks
// belongs to a copy that died; it is treated as absent and made anew. The
// locks are open-file-description record locks: turning the creator's write
// lock into a read lock is one atomic step (flock's is not, and a reader in
// between took the live block for a dead one).
namespace platform {
namespace {

std::string ShmName(const std::string& name) { return "/" + PerUserName(name); }

// How long a reader waits for the creator to finish writing: a creator
// writes a few kilobytes, and a lock held longer is not a creator's.
constexpr int kLockWaitMs = 3000;

// F_WRLCK, F_RDLCK; `wait`: tries again until the lock is granted or the
// wait is over.
bool Lock(int fd, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  for (int waited = 0;; waited += 5) {
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (!wait || waited >= kLockWaitMs || (errno != EAGAIN && errno != EACCES)) return false;
    usleep(5000);
  }
}

// A block this user made and keeps private: anything else may be another
// account's, made to feed this program its options.
bool IsOwnPrivate(int fd, const std::string& name) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (info.st_uid == getuid() && (info.st_mode & 077) == 0) return true;
  LOG(WARNING) << "【platform::SharedBlock】" << name << " belongs to another account or is open to others (owner "
               << info.st_uid << ", mode " << std::oct << (info.st_mode & 0777) << std::dec << "); ignored";
  return false;
}

char* MapBlock(int fd) {
  void* view = mmap(nullptr, SharedBlock::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<char*>(view);
}

}  // namespace

std::unique_ptr<SharedBlock> SharedBlock::OpenExisting(const std::string& name) {
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fd = shm_open(ShmName(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (!IsOwnPrivate(fd, ShmName(name))) {
      close(fd);
      return nullptr;
    }
    if (!Lock(fd, F_WRLCK, false)) break;  // held by a live process
    struct stat info {};
    bool sized = fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(kSize);
    if (sized) {
      // Nobody holds a finished block: its creator died.
      shm_unlink(ShmName(name).c_str());
      close(fd);
      return nullptr;
    }
    // Just created, and its creator has not locked it yet: look again.
    close(fd);
    fd = -1;
    usleep(1000);
  }
  if (fd < 0) return nullptr;
  // Waits while the creator is still writing, not longer.
  char* data = nullptr;
  struct stat info {};
  if (!Lock(fd, F_RDLCK, true) || fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kSize) ||
      !(data = MapBlock(fd))) {
    LOG(WARNING) << "【platform::SharedBlock】" << ShmName(name) << " could not be read in time; not used";
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SharedBlock>(new SharedBlock(fd, data));
}

std::unique_ptr<SharedBlock> SharedBlock::Create(const std::string& name) {
  int fd = shm_open(ShmName(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) {
      // Taken by a block OpenExisting did not use: a live one, or another account's.
      int existing = shm_open(ShmName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (existing >= 0) IsOwnPrivate(existing, ShmName(name));
      if (existing >= 0) close(existing);
    }
    return nullptr;
  }
  char* data = nullptr;
  if (!Lock(fd, F_WRLCK, true) || ftruncate(fd, kSize) != 0 || !(data = MapBlock(fd))) {
    shm_unlink(ShmName(name).c_str());
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SharedBlock>(new SharedBlock(fd, data, ShmName(name)));
}

SharedBlock::~SharedBlock() {
  // Readers that mapped it keep their copy; later starts make a new one.
  if (!created_name_.empty()) shm_unlink(created_name_.c_str());
  munmap(data_, kSize);
  close(static_cast<int>(handle_));
}

void SharedBlock::Publish() { Lock(static_cast<int>(handle_), F_RDLCK, false); }

}  // namespace platform
