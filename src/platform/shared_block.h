#ifndef QOR_PLATFORM_SHARED_BLOCK_H_
#define QOR_PLATFORM_SHARED_BLOCK_H_

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A named block of memory shared by the processes of this executable
// ("Shell_Share_Memory"). It lives while one process holds it; a process
// holds the block it opened or created until it ends, and the creator's
// name for it goes with it. Only the user's own blocks are opened (POSIX:
// owned by the user, private to them); a block another account made is
// ignored with a log line, and no wait for it is without a time limit.
// Thread-compatible.
class SharedBlock {
 public:
  static constexpr size_t kSize = 4096;

  // The block if some live process made it; null otherwise.
  static std::unique_ptr<SharedBlock> OpenExisting(const std::string& name);
  // A new block of kSize bytes; null when it cannot be made.
  static std::unique_ptr<SharedBlock> Create(const std::string& name);

  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  char* data() { return data_; }
  // Tells readers that the creator has written its text (they wait for it).
  void Publish();

 private:
  SharedBlock(intptr_t handle, char* data, std::string created_name = std::string())
      : handle_(handle), data_(data), created_name_(std::move(created_name)) {}
  static std::unique_ptr<SharedBlock> MapWhole(intptr_t handle);  // Windows
  intptr_t handle_;
  char* data_;
  std::string created_name_;  // POSIX: the name this process made, removed with it
};

}  // namespace platform

#endif  // QOR_PLATFORM_SHARED_BLOCK_H_
