#ifndef QOR_COMMON_PLN_INTERFACE_H_
#define QOR_COMMON_PLN_INTERFACE_H_

/* The contract between the host and a plug-in module (plugins/<key>.pln).
 * Valid C (C99) and C++; shared by the host and every module.
 *
 * A module exports four functions with C names and the C calling convention:
 *
 *   PlnInitiliaze        called once, when the module is first loaded
 *   PlnSetParam          then once for each host callback: "LOG", "WLOG",
 *                        "EXEC_CALLBACK" (the value is the function's address)
 *   PlnOnProcessMessage  then once per request, for the rest of the process
 *   PlnUnInitialize      exported for completeness; the host never calls it
 *
 * The host calls them in that order. A module is loaded once per process,
 * on the first request that names its key, and never unloaded. Requests run
 * on the host's pool threads, several at a time and also for the same action:
 * PlnOnProcessMessage must be thread-safe. Every export returns 0; the host
 * does not read the values. A request whose module cannot be loaded or lacks
 * an export is answered "OnTaskAction InteralErr。" by the host. An exception
 * must never leave a module (on Windows it ends the process): catch
 * everything at the exports. */

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#define PLN_EXTERN_C extern "C"
/* One UTF-16 code unit, on every platform. */
typedef char16_t PlnChar;
#else
#include <stddef.h>
#include <stdint.h>
#define PLN_EXTERN_C
typedef uint16_t PlnChar;
#endif

#if defined(_WIN32)
#define PLN_CALL __cdecl
#define PLN_EXPORT PLN_EXTERN_C __declspec(dllexport)
#else
#define PLN_CALL
#define PLN_EXPORT PLN_EXTERN_C __attribute__((visibility("default")))
#endif

/* The exports' names and types, in the order the host calls them. */
#define PLN_SYMBOL_INIT "PlnInitiliaze"
#define PLN_SYMBOL_SETPARAM "PlnSetParam"
#define PLN_SYMBOL_PROCMESSAGE "PlnOnProcessMessage"
#define PLN_SYMBOL_UNINIT "PlnUnInitialize"

typedef int(PLN_CALL* PlnInitiliazeFunc)(void);
typedef int(PLN_CALL* PlnSetParamFunc)(const char* key, intptr_t value);
/* `action_key` is the request's action (UTF-8), `args` its UTF-16 JSON text
 * (the page's text as given; usually an object). The module writes its
 * answer, UTF-16, and a NUL unit into `answer` and the answer's length in
 * BYTES of UTF-16 (two per unit), without the NUL, into `*answer_bytes`,
 * which the host sets to 0 before the call: the answer "ok" is 4 bytes. */
typedef int(PLN_CALL* PlnOnProcessMessageFunc)(const char* action_key, const PlnChar* args, PlnChar* answer,
                                               int32_t* answer_bytes);
typedef int(PLN_CALL* PlnUnInitializeFunc)(void);

/* Optional, beside the four: the byte channel (a page's
 * qorShell.callBytes). A module that exports it takes a request's bytes as
 * the page sent them, with no text conversion, and answers bytes. `data`
 * holds `size` bytes, valid for the call only. The module writes its answer
 * through `write(answer, bytes, size)`, as often as it likes (each call
 * appends); `write` returns 0, or -1 when the answer would pass
 * PLN_MAX_BYTES_ANSWER (that call's bytes are not kept). The export returns
 * 0 for an answer; anything else is a failure, and what the module wrote is
 * then its reason (UTF-8 text), with which the page's promise is rejected.
 * Thread-safe, as PlnOnProcessMessage. A module without it keeps its text
 * calls; its byte calls fail with the core's reason. */
#define PLN_SYMBOL_PROCBYTES "PlnOnProcessBytes"
typedef struct PlnBytesAnswer PlnBytesAnswer;
typedef int(PLN_CALL* PlnWriteBytesFunc)(PlnBytesAnswer* answer, const void* bytes, size_t size);
typedef int(PLN_CALL* PlnOnProcessBytesFunc)(const char* action_key, const void* data, size_t size,
                                             PlnBytesAnswer* answer, PlnWriteBytesFunc write);
/* The most a page may send in one byte call, and a module answer. */
#define PLN_MAX_BYTES_REQUEST (128u << 20)
#define PLN_MAX_BYTES_ANSWER (128u << 20)

/* PlnSetParam keys and the host callbacks they carry. */
#define PLN_PARAM_LOG "LOG"
#define PLN_PARAM_WLOG "WLOG"
#define PLN_PARAM_EXEC_CALLBACK "EXEC_CALLBACK"
/* A line in the host's daily log; level: 0 information, 1 warning, 2 error,
 * 3 fatal, anything else information. */
typedef void(PLN_CALL* HostLogFunc)(int level, const char* text);
typedef void(PLN_CALL* HostWLogFunc)(int level, const PlnChar* text);
/* Delivers `text` to the page as if it were an answer to request `uid`: the
 * page's callback for that uid receives it. Callable from any thread, at any
 * time, as often as needed (pushes). */
typedef void(PLN_CALL* HostExecCallbackFunc)(const char* uid, const PlnChar* text);

/* The host's answer buffer: a fresh one per call, contents not initialised.
 * An answer holds at most PLN_MAX_ANSWER_UNITS code units plus its NUL; a
 * longer length is cut to that. */
#define PLN_ANSWER_BUFFER_BYTES 0x1000000
#define PLN_MAX_ANSWER_UNITS (PLN_ANSWER_BUFFER_BYTES / 2 - 1)

#ifdef __cplusplus
constexpr char SYMBOL_INIT[] = PLN_SYMBOL_INIT;
constexpr char SYMBOL_SETPARAM[] = PLN_SYMBOL_SETPARAM;
constexpr char SYMBOL_PROCMESSAGE[] = PLN_SYMBOL_PROCMESSAGE;
constexpr char SYMBOL_UNINIT[] = PLN_SYMBOL_UNINIT;
constexpr char SYMBOL_PROCBYTES[] = PLN_SYMBOL_PROCBYTES;
constexpr char kParamLog[] = PLN_PARAM_LOG;
constexpr char kParamWLog[] = PLN_PARAM_WLOG;
constexpr char kParamExecCallback[] = PLN_PARAM_EXEC_CALLBACK;
constexpr size_t kAnswerBufferBytes = PLN_ANSWER_BUFFER_BYTES;
constexpr size_t kAnswerBufferUnits = kAnswerBufferBytes / sizeof(PlnChar);
constexpr size_t kMaxAnswerUnits = kAnswerBufferUnits - 1;
static_assert(sizeof(PlnChar) == 2, "a PlnChar is one UTF-16 code unit");
#endif

#endif /* QOR_COMMON_PLN_INTERFACE_H_ */
