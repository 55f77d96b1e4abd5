#include "adapter/webkit/response_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "adapter/webkit/user_messages.h"

namespace Qor {
namespace Adapter {
namespace {

std::string Serialized(GVariant* value) {
  g_variant_ref_sink(value);
  std::string bytes(static_cast<const char*>(g_variant_get_data(value)), g_variant_get_size(value));
  g_variant_unref(value);
  return bytes;
}

// Byte for byte what GLib makes of the same three values, across the sizes
// where the framing offsets grow from one byte to two and to four.
TEST(ResponseParametersTest, SerializesAsGLibDoes) {
  for (size_t size : {0, 1, 7, 8, 200, 236, 237, 238, 250, 255, 256, 65500, 65512, 65513, 65535, 70000, 4 << 20}) {
    for (const std::string uid : {"", "uid-1", "用户"}) {
      SCOPED_TRACE(std::to_string(size) + " " + uid);
      std::string text(size, 'x');
      if (size > 2) text.replace(1, 2, "\xC3\xA9");  // é
      uint64_t document = 0x0102030405060708u + size;
      GVariant* ours = NewResponseParameters(uid, text, document);
      ASSERT_NE(ours, nullptr);
      EXPECT_EQ(Serialized(ours), Serialized(g_variant_new(kResponseParameters, uid.c_str(), text.c_str(), document)));
    }
  }
}

TEST(ResponseParametersTest, TextEndsAtItsFirstZeroAndBadUidsAreLeftToGLib) {
  std::string text("ab\0cd", 5);
  EXPECT_EQ(Serialized(NewResponseParameters("u", text, 3)), Serialized(g_variant_new(kResponseParameters, "u", "ab", guint64{3})));
  EXPECT_EQ(NewResponseParameters("\xFF", "text", 1), nullptr);
  EXPECT_EQ(NewResponseParameters(std::string("a\0b", 3), "text", 1), nullptr);
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor
