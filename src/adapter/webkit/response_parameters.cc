#include "adapter/webkit/response_parameters.h"

#include <cstring>

#include "adapter/webkit/user_messages.h"

namespace Qor {
namespace Adapter {
namespace {

// GVariant's framing offsets: the smallest of 1, 2, 4 or 8 bytes in which
// the whole serialized value, offsets included, can be addressed.
size_t OffsetSize(size_t body, size_t offsets) {
  for (size_t size : {1, 2, 4}) {
    if (body + offsets * size <= (uint64_t{1} << (8 * size)) - 1) return size;
  }
  return 8;
}

void WriteLittleEndian(char* to, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) to[i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

GVariant* NewResponseParameters(const std::string& uid, std::string_view text, uint64_t document) {
  if (!g_utf8_validate(uid.data(), static_cast<gssize>(uid.size()), nullptr)) return nullptr;
  const void* zero = std::memchr(text.data(), 0, text.size());
  if (zero) text = text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
  // "(sst)": two strings with their zero bytes, the number aligned to 8, then
  // the end offsets of the two strings, the first string's last.
  const size_t uid_end = uid.size() + 1;
  const size_t text_end = uid_end + text.size() + 1;
  const size_t number_at = (text_end + 7) / 8 * 8;
  const size_t body = number_at + sizeof document;
  const size_t offset_size = OffsetSize(body, 2);
  const size_t total = body + 2 * offset_size;
  char* bytes = static_cast<char*>(g_malloc(total));  // aligned for the number
  std::memcpy(bytes, uid.c_str(), uid_end);
  std::memcpy(bytes + uid_end, text.data(), text.size());
  std::memset(bytes + text_end - 1, 0, number_at - text_end + 1);
  std::memcpy(bytes + number_at, &document, sizeof document);  // the machine's byte order, as GLib's own
  WriteLittleEndian(bytes + body, text_end, offset_size);
  WriteLittleEndian(bytes + body + offset_size, uid_end, offset_size);
  return g_variant_new_from_data(G_VARIANT_TYPE(kResponseParameters), bytes, total, TRUE, g_free, bytes);
}

}  // namespace Adapter
}  // namespace Qor
