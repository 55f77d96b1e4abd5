#include "base2/text_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/system_text.h"

namespace base2 {
namespace {

TEST(TextConvertTest, RoundTripsChineseAndCharactersOutsideTheBasicPlane) {
  const std::string utf8 = "abc \xE8\x80\x83\xE8\xAF\x95 \xF0\x9F\x98\x80";  // "abc 考试 😀"
  const std::u16string utf16 = u"abc \u8003\u8BD5 \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_TRUE(IsValidUtf8(utf8));
}

// Long ASCII runs take a faster road: characters between and at their ends
// must come through the same.
TEST(TextConvertTest, LongAsciiRunsWithOtherCharactersBetweenThem) {
  const std::string run(5000, 'x');
  const std::string utf8 = "\xE8\x80\x83" + run + "\xF0\x9F\x98\x80" + run + "\xFF" + run + "\xC3\xA9";
  const std::u16string run16(5000, u'x');
  const std::u16string utf16 = u"\u8003" + run16 + u"\U0001F600" + run16 + u"\uFFFD" + run16 + u"\u00E9";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), "\xE8\x80\x83" + run + "\xF0\x9F\x98\x80" + run + "\xEF\xBF\xBD" + run + "\xC3\xA9");
  EXPECT_EQ(Utf16ToUtf8(run16 + std::u16string(1, u'\xDC00') + run16), run + "\xEF\xBF\xBD" + run);
}

// The fast roads work on blocks: a character that is not ASCII at any
// place of a block, and texts ending anywhere in one.
TEST(TextConvertTest, OtherCharactersAtEveryPlaceOfABlock) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      std::string utf8(size, 'a');
      std::u16string utf16(size, u'a');
      utf8.insert(at, "\xC3\xA9");
      utf16.insert(at, u"\u00E9");
      ASSERT_EQ(Utf8ToUtf16(utf8), utf16) << size << " " << at;
      ASSERT_EQ(Utf16ToUtf8(utf16), utf8) << size << " " << at;
    }
  }
}

// Lengths are read a word at a time from aligned addresses: every start
// within a word, every length around a few words, a zero unit wherever.
TEST(TextConvertTest, LengthsOfTextsAtEveryAlignment) {
  alignas(16) char16_t buffer[64];
  for (size_t start = 0; start < 8; ++start) {
    for (size_t length = 0; length < 40; ++length) {
      std::fill(std::begin(buffer), std::end(buffer), u'\xFFFF');
      char16_t* text = buffer + start;
      std::fill(text, text + length, u'\x0100');  // zero low bytes must not count
      text[length] = 0;
      ASSERT_EQ(Utf16Length(text), length) << start << " " << length;
      ASSERT_EQ(Utf16LengthWithin(text, length + 1), length);
      ASSERT_EQ(Utf16LengthWithin(text, length), length);
      if (length > 0) {
        ASSERT_EQ(Utf16LengthWithin(text, length - 1), length - 1);
      }
    }
  }
}

TEST(TextConvertTest, InvalidInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE8\x80"), u"\uFFFD\uFFFD");     // cut short
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");     // over-long
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate
  EXPECT_FALSE(IsValidUtf8("\xBF\xBC"));  // GBK bytes
}

// A buffer used again holds exactly the new text, whatever it held before,
// and keeps its memory; only large buffers are kept, a few of them.
TEST(TextConvertTest, ConversionIntoReusedMemory) {
  std::u16string buffer;
  base2::Utf8ToUtf16Into(std::string(100000, 'a') + "\xe9\xa1\xb5", buffer);
  EXPECT_EQ(buffer.size(), 100001u);
  const char16_t* memory = buffer.data();
  for (const std::string& text : {std::string("xy"), std::string("\xf0\x9f\x98\x80z"), std::string(), std::string(99999, 'b')}) {
    base2::Utf8ToUtf16Into(text, buffer);
    EXPECT_EQ(buffer, base2::Utf8ToUtf16(text)) << text.size();
  }
  EXPECT_EQ(buffer.data(), memory) << "the memory is used again";

  for (size_t i = 0; i < base2::Utf16Buffers::kKept; ++i) base2::Utf16Buffers::Take();  // none kept
  base2::Utf16Buffers::Give(u"small");
  EXPECT_EQ(base2::Utf16Buffers::Take().capacity() >= base2::Utf16Buffers::kLargeUnits, false);
  for (size_t i = 0; i < base2::Utf16Buffers::kKept + 1; ++i) {
    base2::Utf16Buffers::Give(std::u16string(base2::Utf16Buffers::kLargeUnits, u'x'));
  }
  for (size_t i = 0; i < base2::Utf16Buffers::kKept; ++i) {
    EXPECT_GE(base2::Utf16Buffers::Take().capacity(), base2::Utf16Buffers::kLargeUnits);
  }
  EXPECT_EQ(base2::Utf16Buffers::Take().capacity() >= base2::Utf16Buffers::kLargeUnits, false) << "a few at most";
}

TEST(TextConvertTest, CutNeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8("abcdef", 4), "abcd");
  EXPECT_EQ(CutUtf8("ab\xE8\x80\x83", 4), "ab");
  EXPECT_EQ(CutUtf8("ab", 4), "ab");
}

TEST(TextConvertTest, AsciiPassesThroughTheSystemText) {
  EXPECT_EQ(platform::Utf8ToSystem("plain ascii"), "plain ascii");
  EXPECT_EQ(platform::SystemToUtf8("plain ascii"), "plain ascii");
  EXPECT_EQ(platform::Utf8ToSystem(""), "");
}

}  // namespace
}  // namespace base2
