#include "platform/program_texts.h"

#include <gtest/gtest.h>

#include "platform/process_environment.h"

namespace platform {
namespace {

TEST(ProgramTextsTest, LanguageChoosesTheTexts) {
  struct Case {
    const char* setting;
    const char* user_language;
    std::optional<TextLanguage> chosen;
  } cases[] = {
      {"", "en_US.UTF-8", TextLanguage::kDesign},  // no key: the design's, whatever the system
      {"en", "zh_CN.UTF-8", TextLanguage::kEnglish},
      {"auto", "zh_CN.UTF-8", TextLanguage::kDesign},
      {"auto", "zh-TW", TextLanguage::kDesign},
      {"auto", "en-US", TextLanguage::kEnglish},
      {"auto", "de_DE.UTF-8", TextLanguage::kEnglish},  // no translation: English
      {"auto", "", TextLanguage::kEnglish},             // the C locale
      {"fr", "fr_FR.UTF-8", std::nullopt},
      {"EN", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseTextLanguage(c.setting, c.user_language), c.chosen) << c.setting << " " << c.user_language;
  }
}

// Every English text is there and needs no CJK font (no empty boxes).
TEST(ProgramTextsTest, EveryEnglishTextIsWholeAndPlain) {
  static_assert(sizeof(ProgramTexts) % sizeof(const char*) == 0, "texts only");
  const auto* english = reinterpret_cast<const char* const*>(&TextsIn(TextLanguage::kEnglish));
  const auto* design = reinterpret_cast<const char* const*>(&TextsIn(TextLanguage::kDesign));
  for (size_t i = 0; i < sizeof(ProgramTexts) / sizeof(const char*); ++i) {
    ASSERT_NE(english[i], nullptr) << i;
    EXPECT_NE(std::string(english[i]), "") << i;
    EXPECT_NE(std::string(english[i]), design[i]) << i;
    for (const char* c = english[i]; *c; ++c) EXPECT_GT(static_cast<signed char>(*c), 0) << english[i];
  }
}

// Modules, each with its own copy of the texts, find the choice in the environment.
TEST(ProgramTextsTest, TheChoiceReachesModulesThroughTheEnvironment) {
  UseTextLanguage(TextLanguage::kEnglish);
  EXPECT_EQ(platform::ProcessValue("QOR_LANGUAGE"), "en");
  EXPECT_STREQ(Texts().close_caption, "Close");
  UseTextLanguage(TextLanguage::kDesign);
  EXPECT_EQ(platform::ProcessValue("QOR_LANGUAGE"), "zh");
  EXPECT_STREQ(Texts().close_caption, "提示");
}

}  // namespace
}  // namespace platform
