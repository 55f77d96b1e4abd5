// A Qor Shell module in C++: plugins/template.pln.
//   "hello" answers "hello from the template";
//   "echo"  answers its arguments as given;
//   "push"  answers "pushing", then sends "pushed" to the page under the uid
//           the page put into its arguments as {"uid": "..."} (the module is
//           not told the request's uid).
#include <pln_interface.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<HostLogFunc> g_log{nullptr};
std::atomic<HostExecCallbackFunc> g_exec_callback{nullptr};

void Answer(const std::u16string& text, PlnChar* answer, int32_t* answer_bytes) {
  std::memcpy(answer, text.c_str(), (text.size() + 1) * sizeof(PlnChar));
  *answer_bytes = static_cast<int32_t>(text.size() * sizeof(PlnChar));
}

// The text of member "uid" in a flat JSON object (enough for a template;
// a real module uses a JSON library).
std::string UidOf(const std::u16string& args) {
  std::string narrow(args.begin(), args.end());
  size_t key = narrow.find("\"uid\"");
  size_t open = key == std::string::npos ? key : narrow.find('"', narrow.find(':', key));
  size_t close = open == std::string::npos ? open : narrow.find('"', open + 1);
  return close == std::string::npos ? "" : narrow.substr(open + 1, close - open - 1);
}

}  // namespace

PLN_EXPORT int PLN_CALL PlnInitiliaze() { return 0; }

PLN_EXPORT int PLN_CALL PlnSetParam(const char* key, intptr_t value) {
  if (std::strcmp(key, PLN_PARAM_LOG) == 0) g_log = reinterpret_cast<HostLogFunc>(value);
  if (std::strcmp(key, PLN_PARAM_EXEC_CALLBACK) == 0) g_exec_callback = reinterpret_cast<HostExecCallbackFunc>(value);
  return 0;
}

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char* action_key, const PlnChar* args, PlnChar* answer,
                                            int32_t* answer_bytes) {
  try {
    std::string action = action_key;
    if (HostLogFunc log = g_log) log(0, ("template: " + action).c_str());
    if (action == "hello") {
      Answer(u"hello from the template", answer, answer_bytes);
    } else if (action == "echo") {
      Answer(args, answer, answer_bytes);
    } else if (action == "push") {
      std::string uid = UidOf(args);
      Answer(u"pushing", answer, answer_bytes);
      // Later, from a thread of the module's own.
      std::thread([uid] {
        if (HostExecCallbackFunc push = g_exec_callback) push(uid.c_str(), u"pushed");
      }).detach();
    }
  } catch (...) {
    *answer_bytes = 0;  // nothing may leave the module
  }
  return 0;
}

PLN_EXPORT int PLN_CALL PlnUnInitialize() { return 0; }
