/*
 * Reads a picture's width and height from its header bytes through ByteSource, so the same PNG and
 * JPEG readers work on files (FileSource, which owns its FILE*) and on memory (MemorySource).
 * GetPicWidthHeight picks a reader by the path's ending, opens the file and maps the reader's
 * result onto its own codes. PictureSizeText and PictureSizeFailureText then turn that outcome
 * into the page's answer. Failures are reported as log lines that name the path.
 */
#include "picture_size.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base2/text_convert.h"
#include "common/plugin_identity.h"
#include "platform/logging.h"
#include "platform/system_text.h"

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  // The source owns the stream: it is closed when the source is destroyed, which happens at the
  // end of each Get...WidthHeight call.
  ~FileSource() override { std::fclose(file_); }
  bool Read(uint8_t* out, size_t count) override { return std::fread(out, 1, count, file_) == count; }
  bool Skip(long offset) override { return std::fseek(file_, offset, SEEK_CUR) == 0; }
  bool SeekTo(long offset) override { return std::fseek(file_, offset, SEEK_SET) == 0; }

 private:
  std::FILE* file_;
};

// Assembles `bytes` big-endian bytes, at most 4 (the buffer's size): 0x01 0x02 gives 258.
bool ReadBigEndian(ByteSource& source, size_t bytes, uint32_t* value) {
  uint8_t buffer[4] = {};
  if (!source.Read(buffer, bytes)) return false;
  *value = 0;
  for (size_t i = 0; i < bytes; ++i) *value = (*value << 8) | buffer[i];
  return true;
}

// Paths are narrow system text; log messages are UTF-8.
std::string PathForLog(const char* path) { return platform::SystemToUtf8(path); }

std::unique_ptr<FileSource> OpenFile(const char* path, const char* reader) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    LOG(INFO) << qor_plugin::kVersionTag << "[" << reader << "]:can't open file:" << PathForLog(path) << "\r\n";
    return nullptr;
  }
  return std::make_unique<FileSource>(file);
}

}  // namespace

bool MemorySource::Read(uint8_t* out, size_t count) {
  // Skip and SeekTo may leave position_ past size_, so that case is checked first, and the
  // subtraction only runs when it cannot wrap. A short read moves to the end, so later reads fail
  // too.
  if (position_ > size_ || size_ - position_ < count) {
    position_ = size_;
    return false;
  }
  std::memcpy(out, data_ + position_, count);
  position_ += count;
  return true;
}

bool MemorySource::Skip(long offset) {
  // A negative offset may not move before the start. The size_t cast then wraps, so adding it
  // subtracts: position 10 with offset -4 gives 6. Forward moves are unchecked and may pass the
  // end, where the next Read fails.
  if (offset < 0 && static_cast<size_t>(-offset) > position_) return false;
  position_ += static_cast<size_t>(offset);
  return true;
}

bool MemorySource::SeekTo(long offset) {
  if (offset < 0) return false;
  position_ = static_cast<size_t>(offset);
  return true;
}

int ReadPngSize(ByteSource& source, const char* path, int* width, int* height) {
  *width = 0;
  *height = 0;
  // A wrong signature is only reported: the size fields are read regardless.
  const uint32_t expected[] = {0x89504E47, 0x0D0A1A0A};
  for (uint32_t signature : expected) {
    uint32_t value = 0;
    if (!ReadBigEndian(source, 4, &value) || value != signature) {
      LOG(INFO) << qor_plugin::kVersionTag << "[GetPNGWidthHeight]:png format error\n" << PathForLog(path) << "\r\n";
    }
  }
  uint32_t w = 0;
  uint32_t h = 0;
  // Width and height are the first two fields of the IHDR chunk, at bytes 16 and 20, after the
  // 8-byte signature, the chunk length and the chunk type. Values above 2^31-1 turn negative in
  // the int conversion below.
  if (!source.SeekTo(16) || !ReadBigEndian(source, 4, &w) || !ReadBigEndian(source, 4, &h)) {
    LOG(INFO) << qor_plugin::kVersionTag << "[GetPNGWidthHeight]:file too short for a size\n" << PathForLog(path)
              << "\r\n";
    return -1;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return 0;
}

int ReadJpegSize(ByteSource& source, int* width, int* height) {
  *width = 0;
  *height = 0;
  // Walks the marker segments from the start; each round reads a 0xFF and a marker byte.
  for (;;) {
    uint8_t prefix = 0;
    uint8_t marker = 0;
    if (!source.Read(&prefix, 1) || prefix != 0xFF || !source.Read(&marker, 1)) break;
    // The start-of-image marker has no length field.
    if (marker == 0xD8) continue;
    if (marker == 0xC0) {
      uint32_t h = 0;
      uint32_t w = 0;
      // In SOF0 the two length bytes and the precision byte come before the height and the width.
      if (!source.Skip(3) || !ReadBigEndian(source, 2, &h) || !ReadBigEndian(source, 2, &w)) break;
      *height = static_cast<int>(h);
      *width = static_cast<int>(w);
      return 0;
    }
    // A stuffed zero, end of image or start of scan ends the search. Only a baseline SOF0 header
    // yields a size; other frame markers are skipped as unknown ones.
    if (marker == 0x00 || marker == 0xD9 || marker == 0xDA) {
      LOG(INFO) << qor_plugin::kVersionTag << "[GetJPEGWidthHeight]:can't find SOF0!\r\n";
      return -1;
    }
    uint32_t length = 0;
    // A length below 2 moves back onto the length bytes, which are no 0xFF:
    // the next round ends in the format error, so the search always ends.
    if (!ReadBigEndian(source, 2, &length)) break;
    // APPn, DHT, DQT, DNL, DRI and COM segments are skipped without a log line; the length counts
    // its own two bytes, hence the minus 2.
    bool known = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xC4 || marker == 0xDB || marker == 0xDC ||
                 marker == 0xDD || marker == 0xFE;
    if (known) {
      source.Skip(static_cast<long>(length) - 2);
      continue;
    }
    // A byte prints as at most two hex digits, well within the buffer.
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%x", marker);
    LOG(INFO) << qor_plugin::kVersionTag << "[GetJPEGWidthHeight]:unknown id: 0x" << hex << ";"
              << " length=" << length << "\r\n";
    if (!source.Skip(static_cast<long>(length) - 2)) break;
  }
  LOG(INFO) << qor_plugin::kVersionTag << "[GetJPEGWidthHeight]:jpeg format error!\r\n";
  return -1;
}

int GetPNGWidthHeight(const char* path, int* width, int* height) {
  *width = 0;
  *height = 0;
  std::unique_ptr<FileSource> file = OpenFile(path, "GetPNGWidthHeight");
  return file ? ReadPngSize(*file, path, width, height) : -1;
}

int GetJPEGWidthHeight(const char* path, int* width, int* height) {
  *width = 0;
  *height = 0;
  std::unique_ptr<FileSource> file = OpenFile(path, "GetJPEGWidthHeight");
  return file ? ReadJpegSize(*file, width, height) : -1;
}

int GetPicWidthHeight(const char* path, int* width, int* height) {
  size_t length = std::strlen(path);
  // Paths of four bytes or fewer, such as "xpng", give -1. The ending is compared case-sensitively
  // and no dot is looked for: "a.PNG" and "a.jpeg" give -3, while "abpng" is read as a PNG.
  if (length <= 4) return -1;
  const char* ending = path + length - 3;
  // Any reader failure, a file that cannot be opened included, becomes -2.
  if (std::strcmp(ending, "jpg") == 0) return GetJPEGWidthHeight(path, width, height) == 0 ? 0 : -2;
  if (std::strcmp(ending, "png") == 0) return GetPNGWidthHeight(path, width, height) == 0 ? 0 : -2;
  LOG(INFO) << qor_plugin::kVersionTag << "[GetPicWidthHeight]:only support jpg and png\r\n";
  return -3;
}

std::u16string PictureSizeText(int width, int height, Sign sign) {
  // Example: width -1 and height 5 give "-1*5" when signed and "4294967295*5" when unsigned.
  std::string text = sign == Sign::kSigned
                         ? std::to_string(width) + "*" + std::to_string(height)
                         : std::to_string(static_cast<uint32_t>(width)) + "*" + std::to_string(static_cast<uint32_t>(height));
  // The text holds only digits, '*' and '-', so widening each byte to one UTF-16 unit is exact.
  return std::u16string(text.begin(), text.end());
}

std::u16string PictureSizeFailureText(int result) {
  if (result == -1) return u"文件名过短";
  if (result == -2) return u"读取图片宽高失败";
  // Every other result, not only -3, gets the jpg/png text.
  return u"只支持jpg png";
}
