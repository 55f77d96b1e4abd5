#include "platform/instance_counter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/logging.h"
#include "platform/per_user_name.h"

// Every running copy holds a write lock on one byte of a shared lock file;
// the count is the number of locked bytes. The kernel drops a process's locks
// when it ends, however it ends, so the count never goes stale. Locks on open
// file descriptions (OFD) let the probing descriptor see this process's own
// locks as well.
namespace platform {
namespace {

constexpr off_t kSlots = 4096;

class LockFileCounter {
 public:
  LockFileCounter() {
    std::string path = RuntimeDir() + "/" + PerUserName("qor-shell") + ".instances";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    if (fd_ >= 0 && (fstat(fd_, &info) != 0 || info.st_uid != getuid())) {
      // Whoever holds locks on another account's file decides who is first.
      LOG(WARNING) << "【platform::InstanceCount】" << path << " belongs to another account; not used";
      close(fd_);
      fd_ = -1;
    }
    probe_fd_ = fd_ < 0 ? -1 : open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  }

  int Count() {
    std::lock_guard<std::mutex> hold(lock_);
    return probe_fd_ < 0 ? 0 : CountIn(0, kSlots);
  }

  // The first-copy lock sits past the slots, on the same file.
  bool ClaimFirst() {
    std::lock_guard<std::mutex> hold(lock_);
    // Without a lock file of its own this copy cannot know; it runs rather
    // than hand over to a copy that may not be there.
    if (fd_ < 0) return true;
    struct flock take = Range(F_WRLCK, kSlots, 1);
    return fcntl(fd_, F_OFD_SETLK, &take) == 0;
  }

  void Raise() {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ < 0) return;
    for (off_t slot = 0; slot < kSlots; ++slot) {
      struct flock take = Range(F_WRLCK, slot, 1);
      if (fcntl(fd_, F_OFD_SETLK, &take) == 0) {
        held_.push_back(slot);
        return;
      }
    }
  }

  void Lower() {
    std::lock_guard<std::mutex> hold(lock_);
    if (held_.empty()) return;
    struct flock release = Range(F_UNLCK, held_.back(), 1);
    fcntl(fd_, F_OFD_SETLK, &release);
    held_.pop_back();
  }

 private:
  static struct flock Range(short type, off_t start, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
  }

  // Locked slots in [start, end). A probe reports some conflicting lock in
  // its range, not necessarily the lowest: count it and look on both sides.
  int CountIn(off_t start, off_t end) {
    if (start >= end) return 0;
    struct flock probe = Range(F_WRLCK, start, end - start);
    if (fcntl(probe_fd_, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
    off_t found = probe.l_start;
    return 1 + CountIn(start, found) + CountIn(found + 1, end);
  }

  std::mutex lock_;
  int fd_ = -1;
  int probe_fd_ = -1;
  std::vector<off_t> held_;
};

LockFileCounter& Counter() {
  static auto* counter = new LockFileCounter;
  return *counter;
}

}  // namespace

int InstanceCount() { return Counter().Count(); }
void RaiseInstanceCount() { Counter().Raise(); }
void LowerInstanceCount() { Counter().Lower(); }

bool ClaimFirstCopy() {
  static const bool first = Counter().ClaimFirst();
  return first;
}

}  // namespace platform
