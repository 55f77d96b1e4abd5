/* A Qor Shell module in plain C (C99): plugins/template_c.pln.
 * "hello" answers "hello from C"; every other action answers the empty text. */
#include <pln_interface.h>
#include <string.h>

static HostLogFunc g_log = NULL;

PLN_EXPORT int PLN_CALL PlnInitiliaze(void) { return 0; }

PLN_EXPORT int PLN_CALL PlnSetParam(const char* key, intptr_t value) {
  if (strcmp(key, PLN_PARAM_LOG) == 0) g_log = (HostLogFunc)value;
  return 0;
}

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char* action_key, const PlnChar* args, PlnChar* answer,
                                            int32_t* answer_bytes) {
  static const char kHello[] = "hello from C";
  size_t i;
  (void)args;
  if (g_log) g_log(0, action_key);
  if (strcmp(action_key, "hello") != 0) return 0;
  for (i = 0; kHello[i]; ++i) answer[i] = (PlnChar)kHello[i]; /* ASCII: one unit each */
  answer[i] = 0;
  *answer_bytes = (int32_t)(i * sizeof(PlnChar));
  return 0;
}

PLN_EXPORT int PLN_CALL PlnUnInitialize(void) { return 0; }
