#include "core/qor_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "core/core_test_util.h"
#include "core/module_gate.h"
#include "platform/paths.h"
#include "platform/system_text.h"
#include "support/child_process.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace Qor {
namespace Core {
namespace {

using testsupport::CoreTest;
using testsupport::ResponseCollector;

const std::u16string kInternalError = u"OnTaskAction InteralErr。";
const std::u16string kOtherError = u"OnTaskAction other Err。";

TEST_F(CoreTest, AnswersComeBackUnderTheirUid) {
  EXPECT_EQ(Ask("rt-1", "echo", "echo", u"{\"res\":\"考试 😀\"}"), u"{\"res\":\"考试 😀\"}");
  EXPECT_EQ(Ask("rt-2", "echo", "empty"), u"");
  // "setplayvol" under another key, and "waveform" with another action, are ordinary requests.
  EXPECT_EQ(Ask("rt-3", "echo", "setplayvol", u"v"), u"v");
}

TEST_F(CoreTest, AnswerBufferEdges) {
  std::u16string full = Ask("buf-full", "bigans", "any");
  ASSERT_EQ(full.size(), kMaxAnswerUnits);
  EXPECT_EQ(full.front(), u'a');
  EXPECT_EQ(full.back(), static_cast<char16_t>(u'a' + (kMaxAnswerUnits - 1) % 26));
  EXPECT_EQ(Ask("buf-zero", "zerolen", "any"), u"");  // written, but its length left at 0
  EXPECT_EQ(Ask("buf-nul", "zerolen", "inner"), u"ab");  // a zero unit ends it first
  // Buffers are used again, but read as new ones: a module that reports
  // more than it wrote never answers with what an earlier call answered.
  EXPECT_EQ(Ask("buf-earlier", "echo", "echo", u"an earlier answer"), u"an earlier answer");
  EXPECT_EQ(Ask("buf-over", "zerolen", "over"), u"");
}

TEST_F(CoreTest, MissingModuleIsAnsweredThenFoundOnceInstalled) {
  std::filesystem::remove(PluginPath("late"));
  EXPECT_EQ(Ask("late-1", "late", "echo", u"x"), kInternalError);
  EXPECT_TRUE(log_.Contains("QorCore::OnTaskAction interalErr:Could not load dynamic library "));
  InstallEchoAs("late");
  EXPECT_EQ(Ask("late-2", "late", "echo", u"x"), u"x");
}

TEST_F(CoreTest, FailureTextIsCutAt128Bytes) {
  EXPECT_EQ(Ask("long-1", std::string(150, 'k'), "any"), kInternalError);
  std::string log = log_.Contents();
  const std::string marker = "interalErr:";
  size_t start = log.find(marker);
  ASSERT_NE(start, std::string::npos) << log;
  start += marker.size();
  std::string text = log.substr(start, log.find('\n', start) - start);
  EXPECT_EQ(text.size(), 128u) << text;
  EXPECT_EQ(text.rfind("Could not load dynamic library ", 0), 0u) << text;
}

// A module that does not load says why in words: no such file, a name that
// differs in case only (Linux), or a module made for the other platform.
TEST_F(CoreTest, AModuleThatDoesNotLoadIsNamedForWhatItIs) {
  const std::string plugins = platform::ExecutableDir() + platform::kPathSeparator + "plugins";
  const std::string foreign = plugins + platform::kPathSeparator + "foreign.pln";
#ifdef _WIN32
  testsupport::WriteFile(foreign, std::string("\x7f" "ELF\x02", 5) + std::string(200, '\0'));
  const std::string kind = "foreign.pln is a Linux module (64-bit), and this program is Windows 32-bit";
#else
  testsupport::WriteFile(foreign, "MZ" + std::string(200, '\0'));
  const std::string kind = "foreign.pln is a Windows module, and this program is Linux x86_64";
  EXPECT_EQ(Ask("case-1", "Echo", "echo", u"x"), kInternalError);
  EXPECT_TRUE(log_.Contains("there is no Echo.pln, but there is echo.pln")) << log_.Contents();
#endif
  EXPECT_EQ(Ask("foreign-1", "foreign", "any"), kInternalError);
  EXPECT_TRUE(log_.Contains(kind)) << log_.Contents();
  EXPECT_EQ(Ask("absent-1", "absent", "any"), kInternalError);
  EXPECT_TRUE(log_.Contains("there is no module file")) << log_.Contents();
  std::remove(foreign.c_str());
}

TEST_F(CoreTest, MissingExportsFailEveryTime) {
  struct Case {
    const char* key;
    const char* line;
    const char* exception;
  } cases[] = {
      {"noinit", "SYMBOL_INIT Fail:", "interalErr:SYMBOL_INIT 未找到."},
      {"nosetparam", "SYMBOL_SETPARAM Fail:", "interalErr:SYMBOL_SETPARAM 未找到."},
      {"noproc", "SYMBOL_PROCMESSAGE Fail:", "interalErr:SYMBOL_PROCMESSAGE 未找到."},
  };
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string uid = std::string(c.key) + "-" + std::to_string(attempt);
      EXPECT_EQ(Ask(uid, c.key, "any"), kInternalError) << uid;
    }
    EXPECT_TRUE(log_.Contains(c.line)) << c.key;
    EXPECT_TRUE(log_.Contains(c.exception)) << c.key;
    // The system's own reason, taken when the lookup failed.
#ifdef _WIN32
    EXPECT_TRUE(log_.Contains(std::string(c.line) + "127 (")) << log_.Contents();
#else
    EXPECT_TRUE(log_.Contains("undefined symbol: Pln")) << log_.Contents();
#endif
  }
  EXPECT_EQ(Ask("after-missing", "echo", "echo", u"still works"), u"still works");
}

// Exit code 0 when the thrower's answer is the "other" error text.
QOR_CHILD_MAIN(thrower_request) {
  StartCore();
  SetResponseHook(&ResponseCollector::Hook);
  HandleRequest("throw-1", "thrower", "boom", u"");
  return ResponseCollector::Get().WaitFor("throw-1") == u"OnTaskAction other Err。" ? 0 : 1;
}

TEST_F(CoreTest, ExceptionEscapingAModuleIsOtherError) {
  if (!testsupport::ExceptionsCrossModuleBoundaries()) {
    // Nothing the host can catch: the process ends, and the crash handler
    // takes over. Only a broken module does this; ours catch everything.
    auto child = testsupport::ChildProcess::Start("thrower_request", {});
    ASSERT_TRUE(child);
    EXPECT_NE(child->Wait(), 0);
    return;
  }
  EXPECT_EQ(Ask("throw-1", "thrower", "boom"), kOtherError);
  std::string path = platform::SystemToUtf8(QorCore::GetInstance().ModulePath("thrower"));
  EXPECT_TRUE(log_.Contains("QorCore::OnTaskAction other Err。msgId:throw-1, pluginkey: " + path + ", actionKeyboom"))
      << log_.Contents();
}

TEST_F(CoreTest, FastAnswerOvertakesSlowOne) {
  HandleRequest("slow-1", "slow", "wait", u"600");
  HandleRequest("fast-1", "echo", "echo", u"fast");
  ASSERT_TRUE(ResponseCollector::Get().WaitForCount(2));
  auto responses = ResponseCollector::Get().Snapshot();
  EXPECT_EQ(responses[0], ResponseCollector::Response("fast-1", u"fast"));
  EXPECT_EQ(responses[1], ResponseCollector::Response("slow-1", u"slow"));
}

TEST_F(CoreTest, SynchronousRouteAnswersNothing) {
  std::filesystem::remove(PluginPath("waveform"));
  HandleRequest("sync-1", "waveform", "setplayvol", u"50");
  EXPECT_TRUE(log_.Contains("QorCore::SynNotify 调用出错。"));

  InstallEchoAs("waveform");
  HandleRequest("sync-2", "waveform", "setplayvol", u"50");
  // The call ran before HandleRequest returned: the module is loaded already.
  // Synchronous calls end before HandleRequest returns: anything they sent
  // would have come before this answer.
  EXPECT_EQ(Ask("sync-3", "waveform", "stats"), u"init=1;params=LOG,WLOG,EXEC_CALLBACK");
  for (const auto& response : ResponseCollector::Get().Snapshot()) {
    EXPECT_TRUE(response.first != "sync-1" && response.first != "sync-2") << response.first;
  }
}

TEST_F(CoreTest, ModuleMessagesReachTheirUid) {
  EXPECT_EQ(Ask("push-1", "pusher", "push", u"push-target"), u"pushed");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("push-target"), u"from a thread");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("pushed-while-loading"), u"from PlnSetParam");
}

TEST_F(CoreTest, ModuleLogLinesTakeTheirLevel) {
  Ask("log-1", "echo", "log", u"7|level seven");
  Ask("log-2", "echo", "log", u"2|level two");
  Ask("log-3", "echo", "wlog", u"1|宽字符");
  std::string log = log_.Contents();
  EXPECT_NE(log.find(":INFO:qor_core_pln_manager("), std::string::npos) << log;
  EXPECT_NE(log.find(")] level seven\n"), std::string::npos) << log;
  EXPECT_NE(log.find(":ERROR:qor_core_pln_manager("), std::string::npos) << log;
  EXPECT_NE(log.find(":WARNING:qor_core_pln_manager("), std::string::npos) << log;
  EXPECT_NE(log.find(")] 宽字符\n"), std::string::npos) << log;
}

TEST_F(CoreTest, KeysThatAreNotPlainFileNamesAreRefused) {
  const char* refused[] = {"", "../echo", "..", "plugins/echo", "sub\\echo", "C:echo", "ec\nho", "\x7F"};
  int n = 0;
  for (const char* key : refused) {
    EXPECT_EQ(Ask("refused-" + std::to_string(n++), key, "echo", u"x"), kInternalError) << key;
  }
  EXPECT_TRUE(log_.Contains("interalErr:Refused plug-in key: ../echo\n"));
  EXPECT_TRUE(log_.Contains("interalErr:Refused plug-in key: ec\\x0Aho\n"));
  EXPECT_FALSE(log_.Contains("Could not load dynamic library"));
  EXPECT_EQ(Ask("accepted", "echo", "echo", u"x"), u"x");
  EXPECT_TRUE(IsAcceptablePluginKey("caddo"));
  EXPECT_TRUE(IsAcceptablePluginKey("v1.2"));
}

TEST_F(CoreTest, EveryUidOfAStressGetsExactlyOneAnswer) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2500;
  const char* keys[] = {"echo", "stress_a", "stress_b", "slow"};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&keys, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::string uid = "s" + std::to_string(t) + "-" + std::to_string(i);
        const char* key = keys[(t + i) % 4];
        std::u16string args = key == std::string("slow") ? u"0" : base2::Utf8ToUtf16(uid);
        HandleRequest(uid.c_str(), key, "echo", args.c_str());
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  ASSERT_TRUE(ResponseCollector::Get().WaitForCount(kThreads * kPerThread, std::chrono::seconds(120)));
  // A marker answered by each module after all of it: a second answer to
  // any request would have been under way by then.
  for (const char* key : keys) {
    std::string marker = std::string("marker-") + key;
    EXPECT_NE(Ask(marker, key, "echo", key == std::string("slow") ? u"0" : base2::Utf8ToUtf16(marker)), u"<no answer>");
  }
  std::map<std::string, int> count;
  for (const auto& [uid, answer] : ResponseCollector::Get().Snapshot()) {
    if (uid.rfind("marker-", 0) == 0) continue;
    ++count[uid];
    EXPECT_TRUE(answer == u"slow" || answer == base2::Utf8ToUtf16(uid)) << uid << ": " << base2::Utf16ToUtf8(answer);
  }
  EXPECT_EQ(count.size(), static_cast<size_t>(kThreads * kPerThread));
  for (const auto& [uid, n] : count) ASSERT_EQ(n, 1) << uid;
}

// Exit code 0 when nothing arrives and nothing is logged after StopCore.
QOR_CHILD_MAIN(stopped_core) {
  testsupport::LogCapture log;
  StartCore();
  SetResponseHook(&ResponseCollector::Hook);
  HandleRequest("before-stop", "slow", "wait", u"300");
  StopCore();
  HandleRequest("after-stop", "pusher", "push", u"pushed-after-stop");
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  if (!ResponseCollector::Get().Snapshot().empty()) return 1;
  if (log.Contains("OnTaskAction")) return 2;
  return 0;
}

// Modules that never return: their calls hold only their own share of the
// pool, and a start that never ends holds up only its own callers.
class HangingModuleTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    release_ = dir_.Child("release");
#ifdef _WIN32
    _putenv_s("QOR_TEST_RELEASE", release_.c_str());
#else
    setenv("QOR_TEST_RELEASE", release_.c_str(), 1);
#endif
  }
  void TearDown() override { testsupport::WriteFile(release_, "go"); }
  testsupport::TempDir dir_;
  std::string release_;
};

TEST_F(HangingModuleTest, AModuleThatNeverStartsHoldsUpOnlyItsOwnCallers) {
  Qor::Core::HandleRequest("stuck", "hanginit", "x", u"");
  ASSERT_TRUE(testsupport::WaitForFile(release_ + ".waiting"));  // its start is held
  EXPECT_EQ(Ask("other", "echo", "echo", u"served"), u"served");
  EXPECT_EQ(Ask("fresh", "counter", "echo", u"first start"), u"first start");  // another module's start too
  testsupport::WriteFile(release_, "go");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("stuck").value_or(u"<no answer>"), u"released");
}

TEST_F(HangingModuleTest, CallsThatNeverReturnLeaveThePoolToOtherModules) {
  const int kStuck = 300;  // more than the whole pool on Linux
  for (int i = 0; i < kStuck; ++i) {
    std::string uid = "hung" + std::to_string(i);
    Qor::Core::HandleRequest(uid.c_str(), "hang", "x", u"");
  }
  // The module's share is taken: its calls wait, the pool is not.
  const std::string taken = "hang.pln has 32 calls running; further calls wait for one to end";
  testsupport::WaitUntil([&] { return log_.Contains(taken); }, 20000);
  for (int i = 0; i < 20; ++i) {
    std::string uid = "meanwhile" + std::to_string(i);
    EXPECT_EQ(Ask(uid, "echo", "echo", u"served"), u"served");
  }
  EXPECT_TRUE(log_.Contains("hang.pln has 32 calls running; further calls wait for one to end")) << log_.Contents();
  testsupport::WriteFile(release_, "go");
  for (int i = 0; i < kStuck; ++i) {
    std::string uid = "hung" + std::to_string(i);
    EXPECT_EQ(ResponseCollector::Get().WaitFor(uid).value_or(u"<no answer>"), u"released") << uid;
  }
}

#ifdef _WIN32
// Keys that name one module file in other letters share its calls: a page
// cannot take a module's share again with every spelling of its key.
TEST_F(HangingModuleTest, EverySpellingOfAKeyCountsForItsOneFile) {
  for (int i = 0; i < 14; ++i) {
    for (const char* key : {"hang", "HANG", "Hang"}) {
      std::string uid = std::string(key) + std::to_string(i);
      Qor::Core::HandleRequest(uid.c_str(), key, "x", u"");
    }
  }
  EXPECT_TRUE(testsupport::WaitUntil([&] { return log_.Contains("hang.pln has 32 calls running"); }, 20000))
      << log_.Contents();
  testsupport::WriteFile(release_, "go");
  for (int i = 0; i < 14; ++i) {
    for (const char* key : {"hang", "HANG", "Hang"}) {
      std::string uid = std::string(key) + std::to_string(i);
      EXPECT_EQ(ResponseCollector::Get().WaitFor(uid).value_or(u"<no answer>"), u"released") << uid;
    }
  }
}
#endif

// A page that sends without end cannot make the host queue without end:
// calls beyond a module's queue get the core's error answer at once.
TEST_F(HangingModuleTest, CallsBeyondAModulesQueueAreAnsweredWithAnErrorAtOnce) {
  const int kAccepted = ModuleGate::kMaxCallsPerModule + ModuleGate::kMaxWaitingPerModule;
  for (int i = 0; i < kAccepted + 5; ++i) {
    std::string uid = "queued" + std::to_string(i);
    Qor::Core::HandleRequest(uid.c_str(), "hang", "x", u"");
  }
  for (int i = kAccepted; i < kAccepted + 5; ++i) {
    std::string uid = "queued" + std::to_string(i);
    EXPECT_EQ(ResponseCollector::Get().WaitFor(uid).value_or(u"<no answer>"), u"OnTaskAction InteralErr。") << uid;
  }
  EXPECT_EQ(log_.Contents().find("calls waiting; further calls are refused"),
            log_.Contents().rfind("calls waiting; further calls are refused"))
      << "one warning line for the whole burst";
  EXPECT_TRUE(log_.Contains("hang.pln has " + std::to_string(ModuleGate::kMaxWaitingPerModule) +
                            " calls waiting; further calls are refused"))
      << log_.Contents();
  testsupport::WriteFile(release_, "go");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("queued0").value_or(u"<no answer>"), u"released");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("queued" + std::to_string(kAccepted - 1)).value_or(u"<no answer>"),
            u"released");
}

// Large arguments that pile up behind a module that does not answer are
// bounded in bytes, whatever their number: past the bound a request gets the
// core's error answer at once, and the waiting ones are still served.
TEST_F(HangingModuleTest, ArgumentsWaitingAreBoundedInBytes) {
  const std::u16string large((8u << 20) / sizeof(char16_t), u'p');  // 8 MiB each
  const int kSent = static_cast<int>(kMaxPendingArgumentBytes / (8u << 20)) + 8;
  for (int i = 0; i < kSent; ++i) {
    std::string uid = "large" + std::to_string(i);
    Qor::Core::HandleRequest(uid.c_str(), "hang", "x", large);
  }
  int refused = 0;
  for (int i = kSent - 8; i < kSent; ++i) {
    std::string uid = "large" + std::to_string(i);
    refused += ResponseCollector::Get().WaitFor(uid).value_or(u"<no answer>") == u"OnTaskAction InteralErr。";
  }
  EXPECT_EQ(refused, 8);
  EXPECT_TRUE(log_.Contains("MiB of arguments; a request of")) << log_.Contents().substr(0, 2000);
  EXPECT_EQ(Ask("small", "echo", "echo", u"still served"), u"still served");
  testsupport::WriteFile(release_, "go");
  for (int i = 0; i < kSent - 8; ++i) ResponseCollector::Get().WaitFor("large" + std::to_string(i));
  EXPECT_EQ(ResponseCollector::Get().WaitFor("large0").value_or(u"<no answer>"), u"released");
  // Their bytes are given back: a large request is accepted again.
  EXPECT_EQ(Ask("after", "echo", "echo", large), large);
}

TEST(CoreStopTest, AnswersAfterStopCoreAreDroppedSilently) {
  auto child = testsupport::ChildProcess::Start("stopped_core", {});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 0);
}

}  // namespace
}  // namespace Core
}  // namespace Qor
