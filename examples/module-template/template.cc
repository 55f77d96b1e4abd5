// A Qor Shell module in C++: plugins/template.pln, written with the kit's
// helpers (qorshell_module.h).
//   "hello" answers "hello from the template";
//   "echo"  answers its arguments as given;
//   "push"  answers "pushing", then sends "pushed" to the page under the uid
//           the page put into its arguments as {"uid": "..."} (the module is
//           not told the request's uid).
#include <pln_interface.h>
#include <qorshell_module.h>

#include <string>
#include <thread>

PLN_EXPORT int PLN_CALL PlnInitiliaze() { return 0; }

PLN_EXPORT int PLN_CALL PlnSetParam(const char* key, intptr_t value) {
  qorshell::KeepHostCallback(key, value);
  return 0;
}

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char* action_key, const PlnChar* args, PlnChar* answer,
                                            int32_t* answer_bytes) {
  try {
    std::string action = action_key;
    qorshell::Log(qorshell::Level::kInfo, "[template]", action);
    if (action == "hello") {
      qorshell::WriteAnswer(u"hello from the template", answer, answer_bytes);
    } else if (action == "echo") {
      qorshell::WriteAnswer(args, answer, answer_bytes);
    } else if (action == "push") {
      std::string uid = qorshell::ArgsMember(args, "uid").value_or("");
      qorshell::WriteAnswer(u"pushing", answer, answer_bytes);
      // Later, from a thread of the module's own.
      std::thread([uid] { qorshell::Push(uid, u"pushed"); }).detach();
    } else {
      // An error the promise API (qor-shell.js) turns into a rejection.
      qorshell::WriteError("the template has no action \"" + action + "\"", answer, answer_bytes);
    }
  } catch (...) {
    *answer_bytes = 0;  // nothing may leave the module
  }
  return 0;
}

PLN_EXPORT int PLN_CALL PlnUnInitialize() { return 0; }
