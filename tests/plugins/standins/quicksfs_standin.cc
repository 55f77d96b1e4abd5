// Stands in for QuickSfs where a test needs it to misbehave. Built as
// "never": every call reports success but no package is ever written; built
// with WITHOUT_FOLDER_WORK: the library lacks its add and extract exports.
#if defined(_WIN32)
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
int g_handle = 0;
}  // namespace

STANDIN_EXPORT void* QSFS_Open(const char*, int) { return &g_handle; }
STANDIN_EXPORT int QSFS_Close(void*) { return 0; }

#ifndef WITHOUT_FOLDER_WORK
STANDIN_EXPORT int QSFS_AddAllFiles(void*, const char*) { return 0; }
STANDIN_EXPORT int QSFS_ExtractAllFiles(void*, const char*) { return 0; }
#endif
