#ifndef QOR_PLATFORM_PROFILE_READER_H_
#define QOR_PLATFORM_PROFILE_READER_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Reads values of an INI file the way Windows' profile-string functions do:
// section and key names compared without regard to ASCII case, the first
// match wins, values trimmed and freed of one pair of surrounding quotes,
// at most 259 bytes of narrow system text (or `max_bytes`, for values of our
// own that are longer by nature). A missing file, section or key gives the
// default. Thread-compatible.
class ProfileReader {
 public:
  static constexpr size_t kMaxValueBytes = 259;
  static constexpr size_t kMaxLongValueBytes = 32767;

  explicit ProfileReader(const std::string& path);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;

  std::string Read(const char* section, const char* key, const char* default_value,
                   size_t max_bytes = kMaxValueBytes) const;
  // Every section and key pair the file holds, in its order.
  std::vector<std::pair<std::string, std::string>> Keys() const;
  // The file exists but is not text (every value is then its default).
  bool unreadable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // QOR_PLATFORM_PROFILE_READER_H_
