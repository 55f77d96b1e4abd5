// The module template (examples/module-template), built out of tree against
// the installed kit in C++ and in C, loaded through the real core.
#include <gtest/gtest.h>

#include "core/qor_core.h"
#include "support/response_collector.h"

namespace {

using testsupport::ResponseCollector;

std::u16string Ask(const char* uid, const char* module, const char* action, const std::u16string& args) {
  Qor::Core::HandleRequest(uid, module, action, args.c_str());
  return ResponseCollector::Get().WaitFor(uid).value_or(u"<no answer>");
}

TEST(TemplateModuleTest, BuiltOutOfTreeInCAndCppAndLoaded) {
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&ResponseCollector::Hook);
  ResponseCollector::Get().Clear();
  EXPECT_EQ(Ask("t1", "template", "hello", u"{}"), u"hello from the template");
  EXPECT_EQ(Ask("t2", "template", "echo", u"{\"a\":\"中文\"}"), u"{\"a\":\"中文\"}");
  EXPECT_EQ(Ask("t3", "template_c", "hello", u"{}"), u"hello from C");
  EXPECT_EQ(Ask("t4", "template_c", "other", u"{}"), u"");
  // The kit's error answer, which the promise API rejects with.
  EXPECT_EQ(Ask("t4e", "template", "other", u"{}"), u"{\"qorError\":\"the template has no action \\\"other\\\"\"}");
  // The uid of a push travels inside the arguments.
  EXPECT_EQ(Ask("t5", "template", "push", u"{\"uid\":\"pushed-here\"}"), u"pushing");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("pushed-here"), u"pushed");
  // Read by the kit's helpers as JSON: escapes, order and other members.
  EXPECT_EQ(Ask("t6", "template", "push", u"{\"n\":{\"uid\":\"no\"},\"uid\":\"\u4e2d\\\"q\"}"), u"pushing");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("中\"q"), u"pushed");
}

}  // namespace
