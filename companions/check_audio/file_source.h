/*
 * Serves a recording on disk through the ByteSource interface; Open must succeed before reads, and
 * the size is taken once, at Open.
 */
#ifndef QOR_COMPANIONS_CHECK_AUDIO_FILE_SOURCE_H_
#define QOR_COMPANIONS_CHECK_AUDIO_FILE_SOURCE_H_

#include <string>

#include "common/native_file.h"
#include "wav_reader.h"

namespace check_audio {

// A recording on disk (path in UTF-8).
class FileSource : public ByteSource {
 public:
  bool Open(const std::string& path) { return file_.OpenRead(path) && file_.Size(&size_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    size_t got = 0;
    // A short read counts as failure, keeping ByteSource's exactly-`length` promise.
    return file_.ReadAt(offset, buffer, length, &got) && got == length;
  }

 private:
  companion::File file_;
  uint64_t size_ = 0;
};

}  // namespace check_audio

#endif  // QOR_COMPANIONS_CHECK_AUDIO_FILE_SOURCE_H_
