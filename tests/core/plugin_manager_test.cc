/*
 * Checks three things in the core: exception texts are cut to 128 bytes without splitting a UTF-8
 * character, two requests for a module not yet loaded start it once, and byte requests reach only
 * modules that export PlnOnProcessBytes. Byte answers arrive on other threads through a hook that
 * stores them in the BytesAnswers singleton by request name, so each check waits for its own. The
 * hook is set before the first byte request and cleared at the end.
 */
#include "core/qor_core_pln_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "core/core_test_util.h"
#include "core/exception.h"

namespace Qor {
namespace Core {
namespace {

using testsupport::CoreTest;
using testsupport::ResponseCollector;

TEST(ExceptionTest, MessageIsCutAt128Bytes) {
  EXPECT_EQ(std::string(base::InternalErrorException(std::string(300, 'x')).what()), std::string(128, 'x'));
  // Never half a character: 42 three-byte characters fill 126 bytes.
  std::string chinese;
  // Fifty copies make 150 bytes, well past the 128-byte cut.
  for (int i = 0; i < 50; ++i) chinese += "未";
  EXPECT_EQ(std::string(base::Exception(chinese).what()).size(), 126u);
  // The copy must carry its own readable text.
  base::InternalErrorException original("copied");
  base::InternalErrorException copy = original;
  EXPECT_STREQ(copy.what(), "copied");
}

TEST_F(CoreTest, TwoThreadsAskingForANewModuleLoadItOnce) {
  HandleRequest("once-1", "counter", "stats", u"");
  HandleRequest("once-2", "counter", "stats", u"");
  // init=1 shows that both requests shared a single start.
  const std::u16string expected = u"init=1;params=LOG,WLOG,EXEC_CALLBACK";
  EXPECT_EQ(ResponseCollector::Get().WaitFor("once-1"), expected);
  EXPECT_EQ(ResponseCollector::Get().WaitFor("once-2"), expected);
}

// The byte calls' answers, as the browser side's hook gets them.
struct BytesAnswers {
  std::mutex lock;
  std::condition_variable came;
  std::map<std::string, std::pair<bool, std::vector<uint8_t>>> by_name;

  static BytesAnswers& Get() {
    static BytesAnswers answers;
    return answers;
  }
  // A later answer under the same name replaces the earlier one. notify_all wakes every waiter,
  // and each one checks for its own name again.
  static void Hook(const std::string& name, bool ok, std::vector<uint8_t> answer) {
    BytesAnswers& answers = Get();
    std::lock_guard<std::mutex> hold(answers.lock);
    answers.by_name[name] = {ok, std::move(answer)};
    answers.came.notify_all();
  }
  std::pair<bool, std::vector<uint8_t>> WaitFor(const std::string& name) {
    std::unique_lock<std::mutex> hold(lock);
    came.wait_for(hold, std::chrono::seconds(20), [&] { return by_name.count(name) > 0; });
    // After 20 seconds without an answer this gives false with the single byte '?', so the checks
    // fail instead of hanging.
    return by_name.count(name) ? by_name[name] : std::make_pair(false, std::vector<uint8_t>{'?'});
  }
};

std::string TextOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(CoreTest, BytesGoToModulesThatTakeThemAndOthersKeepTheirTextCalls) {
  SetBytesHook(&BytesAnswers::Hook);
  std::vector<uint8_t> sixteen_mib(16u << 20);
  // Adding i >> 13 shifts the pattern every 8 KiB, so a chunk that comes back in the wrong place
  // differs from the original.
  for (size_t i = 0; i < sixteen_mib.size(); ++i) sixteen_mib[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  // The echo action writes the data in two halves, so the answer must be joined from both writes.
  HandleBytesRequest("b-echo", "echo", "echo", sixteen_mib);
  HandleBytesRequest("b-fail", "echo", "fail", {1});
  HandleBytesRequest("b-none", "slow", "any", {1});
  HandleBytesRequest("b-key", "../echo", "echo", {1});
  auto echoed = BytesAnswers::Get().WaitFor("b-echo");
  EXPECT_TRUE(echoed.first);
  EXPECT_TRUE(echoed.second == sixteen_mib) << "16 MiB came back as " << echoed.second.size() << " other bytes";
  auto failed = BytesAnswers::Get().WaitFor("b-fail");
  EXPECT_FALSE(failed.first);
  EXPECT_EQ(TextOf(failed.second), "refused on purpose");
  auto none = BytesAnswers::Get().WaitFor("b-none");
  EXPECT_FALSE(none.first);
  EXPECT_EQ(TextOf(none.second), "the module takes no bytes (it has no PlnOnProcessBytes export)");
  EXPECT_EQ(Ask("t-none", "slow", "wait", u"0"), u"slow") << "a module without the export answers as before";
  HandleBytesRequest("b-flood", "echo", "flood", {});
  // Flood writes 1 MiB at a time until a write fails, so the answer must stop exactly at its
  // bound.
  EXPECT_EQ(BytesAnswers::Get().WaitFor("b-flood").second.size(), size_t{PLN_MAX_BYTES_ANSWER})
      << "an answer stops at its bound";
  auto key = BytesAnswers::Get().WaitFor("b-key");
  EXPECT_FALSE(key.first);
  EXPECT_NE(TextOf(key.second).find("is not a module key"), std::string::npos);
  // Clearing the hook stops later tests from adding to BytesAnswers.
  SetBytesHook(nullptr);
}

}  // namespace
}  // namespace Core
}  // namespace Qor
